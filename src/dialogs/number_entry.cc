#include "dialogs/number_entry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tav {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::size_t skipWhiteSpace(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isWhiteSpace(text[i])) ++i;
  return i;
}

std::size_t skipDigits(std::string_view text, std::size_t i) {
  while (i < text.size() && isDigit(text[i])) ++i;
  return i;
}

// Length of the longest prefix of text that forms an unsigned decimal number (0 when none).
std::size_t numberPrefix(std::string_view text) {
  std::size_t i = skipDigits(text, 0);
  bool digits = i > 0;
  if (i < text.size() && text[i] == '.') {
    const std::size_t after = skipDigits(text, i + 1);
    digits = digits || after > i + 1;
    i = after;
  }
  if (!digits) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t end = skipDigits(text, j);
    if (end > j) i = end;
  }
  return i;
}

// For a number out of double range: infinity when it is large, zero when it is tiny; the
// position of its first significant digit and its exponent tell which.
double outOfRange(std::string_view number) {
  const std::string_view mantissa = number.substr(0, number.find_first_of("eE"));
  const std::size_t first = mantissa.find_first_not_of("0.");
  if (first == std::string_view::npos) return 0.0;
  std::size_t point = mantissa.find('.');
  if (point == std::string_view::npos) point = mantissa.size();
  // 64 bits, never `long`: it has 32 on Windows, where a long exponent would overflow it.
  int64_t magnitude = first < point ? static_cast<int64_t>(point - first)
                                    : -static_cast<int64_t>(first - point - 1);
  if (mantissa.size() < number.size()) {
    std::string_view digits = number.substr(mantissa.size() + 1);
    const bool negative = digits[0] == '-';
    if (digits[0] == '-' || digits[0] == '+') digits.remove_prefix(1);
    // Capped far beyond any double's exponent, so that the sum with the mantissa's stays small.
    constexpr int64_t kExponentCap = int64_t{1} << 40;
    int64_t exponent = 0;
    for (char c : digits) exponent = std::min<int64_t>(exponent * 10 + (c - '0'), kExponentCap);
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0 ? HUGE_VAL : 0.0;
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

}  // namespace

float timeFromText(std::string_view text) {
  std::size_t i = skipWhiteSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::string_view rest = text.substr(i);
  const std::size_t length = numberPrefix(rest);
  if (length == 0) return 0.0f;
  const std::string_view number = rest.substr(0, length);
  double value = 0.0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) value = outOfRange(number);
  return toSingle(negative ? -value : value);
}

int32_t integerFromText(std::string_view text) {
  std::size_t i = skipWhiteSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{1} << 32);
  }
  value = negative ? -value : value;
  value = std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(value);
}

}  // namespace tav
