#include "model/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace tav {
namespace {

// Room for the longest fixed-form text of a finite float (39 integer digits, point, 6 decimals).
constexpr std::size_t kBodyCapacity = 64;

// The number of a field without its alignment: sign, mantissa and exponent as one text, with
// what trimming needs to know. Built once, then laid out either as the field or trimmed.
// text[0] is kept for a minus sign; the number starts at `begin` (0 with the sign, else 1).
struct Body {
  char text[kBodyCapacity];
  std::size_t begin = 1;
  std::size_t length = 1;       // end of the number in text
  std::size_t mantissaEnd = 0;  // where the exponent part starts; `length` when there is none
  std::size_t point = 0;        // position of the decimal point; only valid when hasPoint
  bool hasPoint = false;
  bool hasExponent = false;
  std::size_t area = 0;      // characters the number is right-aligned in
  std::size_t trailing = 0;  // blanks after that area (the general fields' fixed form)

  void put(char c) { text[length++] = c; }
  void put(std::string_view s) {
    std::memcpy(text + length, s.data(), s.size());
    length += s.size();
  }
  std::size_t size() const { return length - begin; }
  std::string_view view() const { return std::string_view(text + begin, size()); }
};

// Powers of ten 10^-60 .. 10^60 as doubles: exact from 10^0 up to 10^22, correctly rounded
// elsewhere; kPowersOfTen[kLargestPower + k] is 10^k.
constexpr int kLargestPower = 60;
constexpr double kPowersOfTen[] = {
    1e-60, 1e-59, 1e-58, 1e-57, 1e-56, 1e-55, 1e-54, 1e-53, 1e-52, 1e-51, 1e-50, 1e-49, 1e-48,
    1e-47, 1e-46, 1e-45, 1e-44, 1e-43, 1e-42, 1e-41, 1e-40, 1e-39, 1e-38, 1e-37, 1e-36, 1e-35,
    1e-34, 1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22,
    1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,
    1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,
    1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,
    1e18,  1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,  1e26,  1e27,  1e28,  1e29,  1e30,
    1e31,  1e32,  1e33,  1e34,  1e35,  1e36,  1e37,  1e38,  1e39,  1e40,  1e41,  1e42,  1e43,
    1e44,  1e45,  1e46,  1e47,  1e48,  1e49,  1e50,  1e51,  1e52,  1e53,  1e54,  1e55,  1e56,
    1e57,  1e58,  1e59,  1e60};

double powerOfTen(int k) {
  return kPowersOfTen[kLargestPower + k];
}

// Scaled values whose fraction lies this close to one half are left to the exact path: one
// rounded power and one rounded product err by less than 3e-8 on values below 10^8.
constexpr double kTieMargin = 1e-6;

// "00" .. "99": the digits are written two at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the `count` decimal digits of `value`, leading zeros included, to digits[0..count).
void putDigits(char* digits, uint32_t value, int count) {
  while (count >= 2) {
    std::memcpy(digits + count - 2, kDigitPairs + 2 * (value % 100), 2);
    value /= 100;
    count -= 2;
  }
  if (count == 1) digits[0] = static_cast<char>('0' + value);
}

// The fast path of roundSignificant: |x| x 10^k in double precision, whose error is far below
// the margin kept around one half, so the rounding it gives is that of the exact value. Returns
// false when the value is too close to a tie to decide, or lies outside the powers at hand.
bool roundSignificantFast(double magnitude, int precision, char* digits, int& exponent) {
  uint64_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);
  if (biased == 0 || biased >= 0x7ff || precision > 7) return false;  // zero, tiny, sign, inf
  // floor(log10(2^e)) in integer arithmetic; the value's own exponent is this or one more.
  int decimalExponent = ((biased - 1023) * 78913) >> 18;
  const double low = powerOfTen(precision);
  const double high = powerOfTen(precision + 1);
  double scaled = 0.0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int k = precision - decimalExponent;
    if (k > kLargestPower || -k > kLargestPower) return false;
    scaled = magnitude * powerOfTen(k);
    if (scaled >= high) {
      ++decimalExponent;
    } else if (scaled < low) {
      --decimalExponent;
    } else {
      break;
    }
  }
  if (!(scaled >= low && scaled < high)) return false;
  auto whole = static_cast<uint32_t>(scaled);
  const double fraction = scaled - static_cast<double>(whole);
  if (std::fabs(fraction - 0.5) < kTieMargin) return false;
  if (fraction > 0.5) ++whole;
  if (static_cast<double>(whole) == high) {
    whole /= 10;
    ++decimalExponent;
  }
  putDigits(digits, whole, precision + 1);
  exponent = decimalExponent;
  return true;
}

}  // namespace

// |x| rounded to precision + 1 significant digits (exact value, ties to even): the digits go to
// `digits`, the decimal exponent of the leading digit is returned.
int roundSignificantExact(double magnitude, int precision, char* digits) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                    std::chars_format::scientific, precision);
  const char* p = buffer;
  digits[0] = *p++;
  if (precision > 0) {
    ++p;  // the point
    std::memcpy(digits + 1, p, static_cast<std::size_t>(precision));
    p += precision;
  }
  ++p;                 // the letter e
  if (*p == '+') ++p;  // from_chars takes a minus sign but no plus sign
  int exponent = 0;
  std::from_chars(p, result.ptr, exponent);
  return exponent;
}

int roundSignificant(double magnitude, int precision, char* digits) {
  int exponent = 0;
  if (roundSignificantFast(magnitude, precision, digits, exponent)) return exponent;
  return roundSignificantExact(magnitude, precision, digits);
}

namespace {

// E, the sign and two digits; beyond two digits the sign and three digits without the letter.
void putExponent(Body& body, int exponent) {
  body.mantissaEnd = body.length;
  body.hasExponent = true;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude <= 99) body.put('E');
  body.put(exponent < 0 ? '-' : '+');
  if (magnitude > 99) body.put(static_cast<char>('0' + magnitude / 100));
  body.put(static_cast<char>('0' + magnitude / 10 % 10));
  body.put(static_cast<char>('0' + magnitude % 10));
}

void putMantissa(Body& body, std::string_view integerDigits, std::string_view decimals) {
  body.put(integerDigits);
  body.point = body.length;
  body.hasPoint = true;
  body.put('.');
  body.put(decimals);
}

// A negative value gets its minus sign unless every digit of the result is zero.
void putSign(Body& body, bool negative) {
  if (!body.hasExponent) body.mantissaEnd = body.length;
  if (!negative) return;
  for (std::size_t i = 1; i < body.mantissaEnd; ++i) {
    if (body.text[i] >= '1' && body.text[i] <= '9') {
      body.text[0] = '-';
      body.begin = 0;
      return;
    }
  }
}

void fixedForm(Body& body, double magnitude, int decimals) {
  char* start = body.text + body.length;
  const auto result = std::to_chars(start, body.text + kBodyCapacity, magnitude,
                                    std::chars_format::fixed, decimals);
  body.length = static_cast<std::size_t>(result.ptr - body.text);
  if (decimals == 0) {
    body.point = body.length;
    body.put('.');
  } else {
    body.point = body.length - static_cast<std::size_t>(decimals) - 1;
  }
  body.hasPoint = true;
}

// One digit before the point, `decimals` after it, then the exponent.
void scaledExponentForm(Body& body, double magnitude, int decimals) {
  char digits[16];
  const int exponent = roundSignificant(magnitude, decimals, digits);  // zero gives E+00
  putMantissa(body, std::string_view(digits, 1),
              std::string_view(digits + 1, static_cast<std::size_t>(decimals)));
  putExponent(body, exponent);
}

void generalForm(Body& body, double magnitude, int significant, bool scaled) {
  const auto width = static_cast<std::size_t>(significant);
  if (magnitude == 0.0) {
    putMantissa(body, "0", std::string_view("000000000", width - 1));
    body.trailing = 4;
    return;
  }
  char digits[16];
  const int exponent = roundSignificant(magnitude, significant - 1, digits);
  const int before = exponent + 1;  // digits before the point of the rounded value
  if (before >= 0 && before <= significant) {
    // Rounding to significant - before decimals keeps exactly these digits: when the rounding
    // carried into a new leading digit, the remaining digits are zeros either way.
    const auto split = static_cast<std::size_t>(before);
    putMantissa(body, before == 0 ? std::string_view("0") : std::string_view(digits, split),
                std::string_view(digits + split, width - split));
    body.trailing = 4;
  } else if (scaled) {
    scaledExponentForm(body, magnitude, 6);
  } else {
    putMantissa(body, "0", std::string_view(digits, width));
    putExponent(body, exponent + 1);
  }
}

void makeBody(Body& body, float x, FieldKind kind) {
  const auto width = static_cast<std::size_t>(fieldWidth(kind));
  if (!std::isfinite(x)) {
    body.put(std::isnan(x)
                 ? std::string_view("NaN")
                 : (x < 0 ? std::string_view("-Infinity") : std::string_view("Infinity")));
    body.mantissaEnd = body.length;
    body.area = width;
    return;
  }
  const double magnitude = std::fabs(static_cast<double>(x));
  switch (kind) {
    case FieldKind::G14_7:
      generalForm(body, magnitude, 7, false);
      break;
    case FieldKind::PG14_6:
      generalForm(body, magnitude, 6, true);
      break;
    case FieldKind::F14_6:
      fixedForm(body, magnitude, 6);
      break;
    case FieldKind::PE14_6:
    case FieldKind::PE16_6:
      scaledExponentForm(body, magnitude, 6);
      break;
    case FieldKind::PE10_3:
      scaledExponentForm(body, magnitude, 3);
      break;
  }
  putSign(body, std::signbit(x));
  body.area = width - body.trailing;
}

// Right-aligns text in w characters; w asterisks when it is longer.
void rightAlign(char* out, std::size_t w, std::string_view text) {
  if (text.size() > w) {
    std::memset(out, '*', w);
    return;
  }
  const std::size_t pad = w - text.size();
  std::memset(out, ' ', pad);
  std::memcpy(out + pad, text.data(), text.size());
}

bool isExponentLetter(char c) {
  return c == 'E' || c == 'D' || c == 'e' || c == 'd';
}

}  // namespace

int fieldWidth(FieldKind kind) {
  switch (kind) {
    case FieldKind::PE10_3:
      return 10;
    case FieldKind::PE16_6:
      return 16;
    default:
      return 14;
  }
}

std::size_t formatRealTo(char* out, float x, FieldKind kind) {
  Body body;
  makeBody(body, x, kind);
  rightAlign(out, body.area, body.view());
  std::memset(out + body.area, ' ', body.trailing);
  return body.area + body.trailing;
}

std::string formatReal(float x, FieldKind kind) {
  std::string field(static_cast<std::size_t>(fieldWidth(kind)), ' ');
  formatRealTo(field.data(), x, kind);
  return field;
}

// Written from the right, a character at a time: the fields are a few characters wide, and
// the report writes several per row.
std::size_t formatIntTo(char* out, int32_t n, int w) {
  if (w <= 0) return 0;
  const auto width = static_cast<std::size_t>(w);
  uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  char digits[12];
  char* first = digits + sizeof digits;
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (n < 0) *--first = '-';
  const auto length = static_cast<std::size_t>(digits + sizeof digits - first);
  if (length > width) {
    std::memset(out, '*', width);
    return width;
  }
  std::size_t at = 0;
  for (; at < width - length; ++at) out[at] = ' ';
  for (std::size_t i = 0; i < length; ++i) out[at + i] = first[i];
  return width;
}

std::string formatInt(int32_t n, int w) {
  std::string field(w > 0 ? static_cast<std::size_t>(w) : 0, ' ');
  formatIntTo(field.data(), n, w);
  return field;
}

int digitWidth(int32_t n) {
  // Unsigned magnitude: -2147483648 has no positive int32_t counterpart.
  uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  int width = n < 0 ? 2 : 1;
  while (magnitude >= 10) {
    magnitude /= 10;
    ++width;
  }
  return width;
}

void trimNumberText(std::string& text) {
  const std::size_t length = text.size();
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return;
  text.erase(0, first);
  const std::size_t end = text.find_last_not_of(' ') + 1;
  std::size_t mantissaEnd = end;
  for (std::size_t i = 0; i < end; ++i) {
    if (isExponentLetter(text[i])) {
      mantissaEnd = i;
      break;
    }
  }
  const std::size_t point = text.find('.');
  if (point < mantissaEnd) {
    std::size_t kept = mantissaEnd;
    while (kept > point + 1 && text[kept - 1] == '0') --kept;
    text.erase(kept, mantissaEnd - kept);
  }
  text.resize(length, ' ');
}

std::string numberText(float x, FieldKind kind) {
  std::string text(kNumberTextLength, ' ');
  formatRealTo(text.data(), x, kind);
  trimNumberText(text);
  return text;
}

namespace {

// Writes `count` (at most 8) digits and drops the trailing zeros; returns the end. The copy is
// always 8 characters, which the callers' buffers hold, so it needs no call of its own.
char* putTrimmedDecimals(char* out, const char* digits, int count) {
  while (count > 0 && digits[count - 1] == '0') --count;
  std::memcpy(out, digits, 8);
  return out + count;
}

char* putExponentText(char* out, int exponent) {
  *out++ = 'E';
  *out++ = exponent < 0 ? '-' : '+';
  const int magnitude = exponent < 0 ? -exponent : exponent;
  *out++ = static_cast<char>('0' + magnitude / 10);
  *out++ = static_cast<char>('0' + magnitude % 10);
  return out;
}

// The trimmed text of a general field for a finite, non-zero x, straight from its digits: the
// hot path of the report. A float never needs a three-digit exponent here.
std::size_t trimmedGeneral(char* out, float x, int significant, bool scaled) {
  const double magnitude = std::fabs(static_cast<double>(x));
  char digits[16] = {};
  const int exponent = roundSignificant(magnitude, significant - 1, digits);
  char* p = out;
  // Rounded to its significant digits a non-zero value keeps a non-zero digit: the sign stays.
  if (x < 0) *p++ = '-';
  const int before = exponent + 1;
  if (before >= 0 && before <= significant) {
    if (before == 0) *p++ = '0';
    std::memcpy(p, digits, 8);
    p += before;
    *p++ = '.';
    p = putTrimmedDecimals(p, digits + before, significant - before);
  } else if (scaled) {
    const int scaledExponent = roundSignificant(magnitude, 6, digits);
    *p++ = digits[0];
    *p++ = '.';
    p = putExponentText(putTrimmedDecimals(p, digits + 1, 6), scaledExponent);
  } else {
    *p++ = '0';
    *p++ = '.';
    p = putExponentText(putTrimmedDecimals(p, digits, significant), exponent + 1);
  }
  return static_cast<std::size_t>(p - out);
}

}  // namespace

std::size_t trimmedNumberTo(char* out, float x, FieldKind kind) {
  const bool general = kind == FieldKind::G14_7 || kind == FieldKind::PG14_6;
  if (general && x != 0.0f && std::isfinite(x)) {
    return trimmedGeneral(out, x, kind == FieldKind::G14_7 ? 7 : 6, kind == FieldKind::PG14_6);
  }
  Body body;
  makeBody(body, x, kind);
  if (body.size() > body.area) {
    std::memset(out, '*', body.area);
    return body.area;
  }
  std::size_t kept = body.mantissaEnd;
  if (body.hasPoint) {
    while (kept > body.point + 1 && body.text[kept - 1] == '0') --kept;
  }
  const std::size_t mantissaLength = kept - body.begin;
  std::memcpy(out, body.text + body.begin, mantissaLength);
  const std::size_t exponentLength = body.length - body.mantissaEnd;
  std::memcpy(out + mantissaLength, body.text + body.mantissaEnd, exponentLength);
  return mantissaLength + exponentLength;
}

std::string trimmedNumber(float x, FieldKind kind) {
  char text[kNumberTextLength];
  return std::string(text, trimmedNumberTo(text, x, kind));
}

std::string shortestReal(float x) {
  char text[16];
  return std::string(text, shortestRealTo(text, x));
}

}  // namespace tav
