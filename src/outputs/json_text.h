#pragma once
// JSON texts the outputs write: strings and reals, one rule for every JSON document of tav.

#include <string>
#include <string_view>

namespace tav {

/// A JSON string literal of `text`: quotes, backslashes and control characters escaped; bytes
/// from 0x80 (the model's single-byte texts) taken as Latin-1 and written as UTF-8.
std::string jsonString(std::string_view text);

/// The shortest text that reads back to the same single-precision number; null when it is not a
/// finite number.
std::string jsonReal(float value);

}  // namespace tav
