/*
 * Scans the layout of a decimal number (sign, integer digits, fraction digits, exponent) into a
 * DecimalNumber of offsets, then converts that layout to float or double. decimalValue copies the
 * scanned span into a scratch string, adjusts the sign and exponent letter for from_chars, and
 * settles range errors with the exponent of the leading non-zero digit.
 */
#include "model/decimal_text.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace tav {

namespace {

std::size_t skipDigits(std::string_view text, std::size_t i) {
  while (i < text.size() && isDecimalDigit(text[i])) ++i;
  return i;
}

// The exponent after its letter at `i`: its end, or `i` itself when no digits follow.
std::size_t scanExponent(std::string_view text, std::size_t i, int64_t& exponent) {
  std::size_t j = i;
  const bool negative = j < text.size() && text[j] == '-';
  if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
  const std::size_t end = skipDigits(text, j);
  if (end == j) return i;
  // The cap keeps the value within int64 however many digits are written; "e99999999999999" reads
  // as 10^12.
  const int64_t value = digitsValue(text.substr(j, end - j), 1'000'000'000'000);
  exponent = negative ? -value : value;
  return end;
}

// Decimal exponent of the leading non-zero digit (the value lies in [10^e, 10^(e+1))), or the
// lowest value when every digit is zero.
int64_t leadingExponent(std::string_view text, const DecimalNumber& s) {
  for (std::size_t i = s.mantissaBegin; i < s.intEnd; ++i) {
    // For "0045.6e2": the first non-zero digit is at 2 and intEnd is 4, so 4 - 2 - 1 + 2 = 3, and
    // 4560 lies in [10^3, 10^4).
    if (text[i] != '0') return static_cast<int64_t>(s.intEnd - i) - 1 + s.exponent;
  }
  for (std::size_t i = s.fracBegin; i < s.fracEnd; ++i) {
    // For "0.005": i - fracBegin is 2, so the exponent is -3.
    if (text[i] != '0') return -static_cast<int64_t>(i - s.fracBegin) - 1 + s.exponent;
  }
  return std::numeric_limits<int64_t>::min();
}

}  // namespace

std::size_t digitCount(std::string_view text) {
  return skipDigits(text, 0);
}

int64_t digitsValue(std::string_view digits, int64_t cap) {
  int64_t value = 0;
  // The cap is applied at each digit, so a long run of digits stays at cap and never overflows.
  for (const char c : digits) value = std::min<int64_t>(value * 10 + (c - '0'), cap);
  return value;
}

DecimalNumber scanDecimal(std::string_view text, std::string_view exponentLetters) {
  DecimalNumber s;
  std::size_t i = 0;
  // A sign counts only at the start; i moves past either sign, and only '-' sets negative.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) s.negative = text[i++] == '-';
  s.mantissaBegin = i;
  s.intEnd = i = skipDigits(text, i);
  s.fracBegin = s.fracEnd = i;
  if (i < text.size() && text[i] == '.') {
    s.fracBegin = i + 1;
    s.fracEnd = i = skipDigits(text, i + 1);
  }
  // A sign or point with no digit on either side, such as "-." or "+", gives the empty layout with
  // end 0.
  if (s.intEnd == s.mantissaBegin && s.fracEnd == s.fracBegin) return DecimalNumber{};
  if (i < text.size() && exponentLetters.find(text[i]) != std::string_view::npos) {
    int64_t exponent = 0;
    const std::size_t end = scanExponent(text, i + 1, exponent);
    // A letter followed by nothing or by a sign alone, as in "1.5e", leaves the number ending
    // before the letter.
    if (end > i + 1) {
      s.exponentLetter = i;
      s.exponent = exponent;
      i = end;
    }
  }
  s.end = i;
  return s;
}

template <class T>
T decimalValue(std::string_view text, const DecimalNumber& number) {
  // from_chars wants no plus sign and the exponent letter e.
  const std::size_t from = number.negative ? 0 : number.mantissaBegin;
  // A negative number's span starts at its minus sign; a plus sign is left out by starting at
  // mantissaBegin.
  std::string scratch(text.substr(from, number.end - from));
  if (number.exponentLetter != std::string_view::npos) scratch[number.exponentLetter - from] = 'e';
  T value = 0;
  const auto result = std::from_chars(scratch.data(), scratch.data() + scratch.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // The leading digit's exponent tells overflow from underflow: 1e50 has exponent 50 and becomes
    // infinity, 1e-50 has -50 and becomes zero.
    value = leadingExponent(text, number) >= 0 ? std::numeric_limits<T>::infinity() : T{0};
    return number.negative ? -value : value;
  }
  return value;
}

// The template is defined only in this file, so these two types are instantiated here.
template float decimalValue<float>(std::string_view, const DecimalNumber&);
template double decimalValue<double>(std::string_view, const DecimalNumber&);

}  // namespace tav
