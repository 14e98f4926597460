#include "baseline_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tav::bench {
namespace {

constexpr std::size_t kFieldWidth = 14;

// glibc's snprintf takes its digits from the exact binary value and rounds ties to even, which
// is the rounding every field asks for.
std::string printed(const char* format, int precision, double value) {
  char buffer[64];
  const int length = std::snprintf(buffer, sizeof buffer, format, precision, value);
  return std::string(buffer, static_cast<std::size_t>(length));
}

int exponentOf(const std::string& exponentForm) {
  return std::atoi(exponentForm.c_str() + exponentForm.find_first_of("eE") + 1);
}

// A result whose digits are all zero carries no minus sign.
std::string withoutNegativeZero(std::string text) {
  const std::size_t end = text.find_first_of("eE");
  if (!text.empty() && text[0] == '-' &&
      text.substr(0, end).find_first_of("123456789") == std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

std::string fitted(std::string text) {
  return text.size() > kFieldWidth ? std::string(kFieldWidth, '*') : text;
}

std::string nonFinite(float x) {
  if (std::isnan(x)) return "NaN";
  return x < 0 ? "-Infinity" : "Infinity";
}

// The general field of d significant digits: the value rounded to d digits chooses between the
// fixed form and the exponent form, 0.ddddddd for G14.7 and d.dddddd for 1PG14.6.
std::string generalText(float x, int d, bool scaled) {
  if (!std::isfinite(x)) return nonFinite(x);
  const double magnitude = std::fabs(static_cast<double>(x));
  if (magnitude == 0.0) return printed("%.*f", d - 1, 0.0);
  const std::string sign = x < 0 ? "-" : "";
  const int before = exponentOf(printed("%.*e", d - 1, magnitude)) + 1;
  // The # flag keeps the point when no decimals are left: 1234567.
  if (before >= 0 && before <= d) return sign + printed("%#.*f", d - before, magnitude);
  if (scaled) return sign + printed("%.*E", 6, magnitude);
  const std::string digits = printed("%.*e", 6, magnitude);  // d.dddddde+pp, 7 digits
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%+03d", exponentOf(digits) + 1);
  return sign + "0." + digits[0] + digits.substr(2, 6) + exponent;
}

// Drops the zeros at the end of the decimals; the point and any exponent part stay.
std::string trimmed(const std::string& text) {
  const std::size_t exponent = std::min(text.find_first_of("EeDd"), text.size());
  std::string mantissa = text.substr(0, exponent);
  if (mantissa.find('.') != std::string::npos) {
    while (mantissa.back() == '0') mantissa.pop_back();
  }
  return mantissa + text.substr(exponent);
}

}  // namespace

std::string baselineNumberText(float x, BaselineField kind) {
  switch (kind) {
    case BaselineField::G14_7:
      return trimmed(generalText(x, 7, false));
    case BaselineField::PG14_6:
      return trimmed(generalText(x, 6, true));
    case BaselineField::F14_6:
      if (!std::isfinite(x)) return nonFinite(x);
      return trimmed(fitted(withoutNegativeZero(printed("%.*f", 6, x))));
    case BaselineField::PE14_6:
      if (!std::isfinite(x)) return nonFinite(x);
      return trimmed(fitted(withoutNegativeZero(printed("%.*E", 6, x))));
  }
  return {};
}

}  // namespace tav::bench
