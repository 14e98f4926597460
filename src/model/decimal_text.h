#pragma once
// The one scanner of decimal number texts: an optional sign, digits with an optional point and
// an optional exponent. The free-format reader, the typed times and the batch times all read
// numbers through it, each with its own exponent letters and its own rule for what may follow.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tav {

/// The layout of a number at the start of a text; `end` is 0 when the text starts with none.
struct DecimalNumber {
  bool negative = false;
  std::size_t mantissaBegin = 0;  ///< after the sign
  std::size_t intEnd = 0;         ///< end of the digits before the point
  std::size_t fracBegin = 0;      ///< first digit after the point
  std::size_t fracEnd = 0;
  std::size_t exponentLetter = std::string_view::npos;
  int64_t exponent = 0;  ///< saturated at +-10^12, enough to judge the magnitude
  std::size_t end = 0;   ///< one past the number's last character
};

/// True for the characters '0' to '9'.
inline bool isDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

/// The number of leading decimal digits of `text`.
std::size_t digitCount(std::string_view text);

/// The value of a text of decimal digits, saturated at `cap`.
int64_t digitsValue(std::string_view digits, int64_t cap);

/// The longest prefix of `text` that forms a number; an exponent letter (one of
/// `exponentLetters`) belongs to it only when digits follow it.
DecimalNumber scanDecimal(std::string_view text, std::string_view exponentLetters);

/// The value of a scanned number in the precision of T (float or double), correctly rounded;
/// beyond T's range it is infinity, below it zero, both with the number's sign.
template <class T>
T decimalValue(std::string_view text, const DecimalNumber& number);

}  // namespace tav
