#pragma once
// JSON texts the outputs write: strings and reals, one rule for every JSON document of tav.

#include <string>
#include <string_view>

namespace tav {

/// A JSON string literal of `bytes`: made UTF-8 by the one rule for the model's texts
/// (model/utf8_text.h), quotes, backslashes and control characters escaped.
std::string jsonString(std::string_view bytes);

/// The shortest text that reads back to the same single-precision number; null when it is not a
/// finite number.
std::string jsonReal(float value);

/// The shortest text that reads back to the same double-precision number; null when it is not a
/// finite number.
std::string jsonNumber(double value);

}  // namespace tav
