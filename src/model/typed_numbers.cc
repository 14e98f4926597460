#include "model/typed_numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/decimal_text.h"

namespace tav {

namespace {

// Typed times know only the letters e and E for an exponent.
constexpr std::string_view kExponentLetters = "eE";

bool isWhiteSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

std::size_t skipWhiteSpace(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isWhiteSpace(text[i])) ++i;
  return i;
}

float toSingle(double value) {
  // Values from half an ulp above the largest float on round to infinity; below it, to the float.
  constexpr double kOverflow = 3.4028235677973366e38;  // FLT_MAX + 2^103
  if (std::fabs(value) >= kOverflow) {
    return std::signbit(value) ? -std::numeric_limits<float>::infinity()
                               : std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(value);
}

// The number at the start of a text, converted in double precision and then rounded to single.
float timeOf(std::string_view text, const DecimalNumber& number) {
  return toSingle(decimalValue<double>(text, number));
}

}  // namespace

float timeFromText(std::string_view text) {
  text.remove_prefix(skipWhiteSpace(text));
  const DecimalNumber number = scanDecimal(text, kExponentLetters);
  return number.end == 0 ? 0.0f : timeOf(text, number);
}

std::optional<float> timeFromWholeText(std::string_view text) {
  const std::optional<double> value = realFromWholeText(text);
  if (!value) return std::nullopt;
  return toSingle(*value);
}

std::optional<double> realFromWholeText(std::string_view text) {
  text.remove_prefix(skipWhiteSpace(text));
  while (!text.empty() && isWhiteSpace(text.back())) text.remove_suffix(1);
  const DecimalNumber number = scanDecimal(text, kExponentLetters);
  if (number.end == 0 || number.end != text.size()) return std::nullopt;
  return decimalValue<double>(text, number);
}

int32_t integerFromText(std::string_view text) {
  std::size_t i = skipWhiteSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::string_view digits = text.substr(i);
  int64_t value = digitsValue(digits.substr(0, digitCount(digits)), int64_t{1} << 32);
  value = negative ? -value : value;
  value = std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(value);
}

}  // namespace tav
