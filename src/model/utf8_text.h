#pragma once
// The model's texts (title, unit names, language) are bytes as the analysis program wrote them.
// Outputs that declare UTF-8 (the plot, the JSON of tav info) take them through this one rule.

#include <string>
#include <string_view>

namespace tav {

/// The bytes as UTF-8: every valid UTF-8 sequence is kept; every other byte is read as
/// ISO-8859-1 (Latin-1), the byte's value being its code point, so 0xB2 becomes U+00B2 "²".
std::string utf8FromModelText(std::string_view bytes);

}  // namespace tav
