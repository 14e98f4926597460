/*
 * Checks every real field kind, the 24-character number texts, the shortest reals, the integer
 * fields and digitWidth against fixed tables of expected texts. Two sweeps over float bit patterns
 * then compare the paths with each other: the field writer, the padded number text and its trimmed
 * form must agree for every kind, and the fast digit rounding must give the same digits and
 * exponent as the exact rounding. Each table case runs the pointer-based and the string-returning
 * form side by side, with sentinel bytes to catch any write past the field.
 */
#include "model/number_format.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "model/text_util.h"

namespace tav {
namespace {

using K = FieldKind;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Lists all six field kinds, so the loops that take every kind cover each one.
constexpr std::array<FieldKind, 6> kAllKinds = {K::G14_7,  K::PG14_6, K::F14_6,
                                                K::PE14_6, K::PE10_3, K::PE16_6};

// One expected result: `field` is the exact fieldWidth text and `text` is the trimmed number text
// before any padding.
struct FieldCase {
  float value;
  FieldKind kind;
  const char* field;
  const char* text;  // the trimmed number text
};

TEST(NumberFormatTest, FieldsAndNumberTexts) {
  // The tie cases show rounding on the exact binary value. 0.0078125 is exact, so six decimals
  // give the tie 0.0078125, which rounds to the even 0.007812. In the same way 1.0625 gives 1.062
  // and 1.1875 gives 1.188.
  const FieldCase cases[] = {
      {1.5f, K::G14_7, "  1.500000    ", "1.5"},
      {10.0f, K::G14_7, "  10.00000    ", "10."},
      {123.456f, K::G14_7, "  123.4560    ", "123.456"},
      {1234567.0f, K::G14_7, "  1234567.    ", "1234567."},
      {12345678.0f, K::G14_7, " 0.1234568E+08", "0.1234568E+08"},
      {0.05f, K::G14_7, " 0.5000000E-01", "0.5E-01"},
      {0.0f, K::G14_7, "  0.000000    ", "0."},
      {-0.5f, K::G14_7, "-0.5000000    ", "-0.5"},
      {-0.01f, K::G14_7, "-0.1000000E-01", "-0.1E-01"},
      {0.37f, K::PG14_6, "  0.370000    ", "0.37"},
      {12.25f, K::PG14_6, "   12.2500    ", "12.25"},
      {0.05f, K::PG14_6, "  5.000000E-02", "5.E-02"},
      {0.0f, K::PG14_6, "   0.00000    ", "0."},
      {999999.5f, K::PG14_6, "  9.999995E+05", "9.999995E+05"},
      {0.01f, K::F14_6, "      0.010000", "0.01"},
      {0.0078125f, K::F14_6, "      0.007812", "0.007812"},
      {12345678.0f, K::F14_6, "**************", "**************"},
      {0.0005f, K::PE14_6, "  5.000000E-04", "5.E-04"},
      {0.0f, K::PE14_6, "  0.000000E+00", "0.E+00"},
      {-0.000123f, K::PE14_6, " -1.230000E-04", "-1.23E-04"},
      {12.5f, K::PE10_3, " 1.250E+01", "1.25E+01"},
      {-3.0f, K::PE10_3, "-3.000E+00", "-3.E+00"},
      {10.0f, K::PE16_6, "    1.000000E+01", "1.E+01"},
      // Digits of the exact binary value, ties to even.
      {123.456f, K::F14_6, "    123.456001", "123.456001"},
      {1.0625f, K::PE10_3, " 1.062E+00", "1.062E+00"},
      {1.1875f, K::PE10_3, " 1.188E+00", "1.188E+00"},
      // The form follows the value rounded to the field's significant digits.
      {0.1f, K::G14_7, " 0.1000000    ", "0.1"},
      {0.099999994f, K::G14_7, " 0.9999999E-01", "0.9999999E-01"},
      {0.099999994f, K::PG14_6, "  0.100000    ", "0.1"},
      {9.999999f, K::PG14_6, "   10.0000    ", "10."},
      {9999999.0f, K::G14_7, "  9999999.    ", "9999999."},
      {-9999999.0f, K::G14_7, " -9999999.    ", "-9999999."},
      {10000000.0f, K::G14_7, " 0.1000000E+08", "0.1E+08"},
      {1234567.0f, K::PG14_6, "  1.234567E+06", "1.234567E+06"},
      // A mantissa that rounds up to the next power of ten.
      {9.99999975e-5f, K::G14_7, " 0.1000000E-03", "0.1E-03"},
      {0.099999994f, K::PE10_3, " 1.000E-01", "1.E-01"},
      {9999999.0f, K::PE10_3, " 1.000E+07", "1.E+07"},
      // Extremes of single precision.
      {3.4028235e38f, K::G14_7, " 0.3402823E+39", "0.3402823E+39"},
      {-1.4e-45f, K::G14_7, "-0.1401298E-44", "-0.1401298E-44"},
      {-1.4e-45f, K::PE16_6, "   -1.401298E-45", "-1.401298E-45"},
      // Negative values whose digits are all zero lose their sign.
      {-0.0000001f, K::F14_6, "      0.000000", "0."},
      {-1.4e-45f, K::F14_6, "      0.000000", "0."},
      // F14.6 capacity.
      {9999999.0f, K::F14_6, "9999999.000000", "9999999."},
      {-999999.0f, K::F14_6, "-999999.000000", "-999999."},
      {-9999999.0f, K::F14_6, "**************", "**************"},
      {3.4028235e38f, K::F14_6, "**************", "**************"},
      // Infinity and NaN.
      {kInf, K::G14_7, "      Infinity", "Infinity"},
      {-kInf, K::PG14_6, "     -Infinity", "-Infinity"},
      {-kInf, K::PE10_3, " -Infinity", "-Infinity"},
      {kNaN, K::F14_6, "           NaN", "NaN"},
      {-kNaN, K::PE16_6, "             NaN", "NaN"},
  };
  // Each case runs three paths. SCOPED_TRACE labels any failure with the expected field, because
  // the float value alone may print ambiguously.
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::string("field ") + c.field);
    EXPECT_EQ(formatReal(c.value, c.kind), c.field);
    const std::string text = numberText(c.value, c.kind);
    // numberText always has kNumberTextLength characters, so the expected trimmed text is padded
    // to that length before it is compared.
    EXPECT_EQ(text, padded(c.text, kNumberTextLength));
    EXPECT_EQ(trimmedNumber(c.value, c.kind), c.text);
  }
}

// The shortest texts of the outputs read by programs: they read back to the same float, with a
// dot and no padding.
TEST(NumberFormatTest, ShortestRealTexts) {
  const std::pair<float, std::string_view> cases[] = {
      {0.1f, "0.1"},
      {100.0f, "100"},
      {-2.5f, "-2.5"},
      {-0.0f, "-0"},
      {1e10f, "1e+10"},
      {5.8199997f, "5.8199997"},
      {1.4e-45f, "1e-45"},
      {3.4028235e38f, "3.4028235e+38"},
      {-1.17549435e-38f, "-1.1754944e-38"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(shortestReal(value), text);
    // Sixteen characters is the most shortestRealTo writes, so this buffer is exactly large
    // enough.
    char out[16];
    EXPECT_EQ(std::string_view(out, shortestRealTo(out, value)), text);
  }
}

TEST(NumberFormatTest, NegativeZeroReadsAsZero) {
  for (FieldKind kind : kAllKinds) {
    EXPECT_EQ(formatReal(-0.0f, kind), formatReal(0.0f, kind));
    EXPECT_EQ(trimmedNumber(-0.0f, kind), trimmedNumber(0.0f, kind));
  }
}

TEST(NumberFormatTest, IntegerFields) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    int32_t n;
    int w;
    const char* field;
  };
  const Case cases[] = {
      {42, 4, "  42"},
      {123, 2, "**"},
      {-5, 2, "-5"},
      {-5, 1, "*"},
      {0, 1, "0"},
      {0, 3, "  0"},
      {7, 0, ""},
      {7, -3, ""},
      {kMin, 11, "-2147483648"},
      {kMax, 11, " 2147483647"},
      {kMin, 10, "**********"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(formatInt(c.n, c.w), c.field);
    char out[16];
    // The '#' fill lets the check below see any byte written past the field. A width of zero or
    // less must write nothing and return 0.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(formatIntTo(out, c.n, c.w), std::strlen(c.field));
    EXPECT_EQ(out[std::strlen(c.field)], '#');  // nothing written past the field
  }
}

TEST(NumberFormatTest, DigitWidthFitsTheNumberExactly) {
  struct Case {
    int32_t n;
    int width;
  };
  const Case cases[] = {
      {0, 1},
      {7, 1},
      {10, 2},
      {999, 3},
      {1000, 4},
      {-5, 2},
      {-10, 3},
      {9999999, 7},
      {-2147483647, 11},
      {2147483647, 10},
      {std::numeric_limits<int32_t>::min(), 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(digitWidth(c.n), c.width);
    // A field exactly digitWidth wide must hold the number with no padding blank and no overflow
    // asterisks. This holds even for the minimum int32, which needs 11 characters.
    const std::string field = formatInt(c.n, digitWidth(c.n));
    EXPECT_EQ(field.find_first_of(" *"), std::string::npos) << field;
  }
}

TEST(NumberFormatTest, TrimNumberText) {
  struct Case {
    const char* input;
    const char* result;
  };
  const Case cases[] = {
      {"   1.500000", "1.5"},
      {"0.1000000E+02", "0.1E+02"},
      {"1.000000E-02", "1.E-02"},
      {"10.00000", "10."},
      {"0.000000", "0."},
      {"-0.5000000", "-0.5"},
      {"123.456001", "123.456001"},
      {"  1234", "1234"},
      {"**************", "**************"},
      {"      Infinity", "Infinity"},
      {" -0.1000000E-01", "-0.1E-01"},
      {"  2.500d+03", "2.5d+03"},
      {"7.000e-01", "7.e-01"},
      {"  0.100000    ", "0.1"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    // The input is padded to the full length because trimNumberText keeps the length and only
    // moves and blanks characters. The cases also cover 'd' and lowercase 'e' exponents, an
    // asterisk overflow and Infinity, which stay as they are, and an empty text, which stays
    // blank.
    std::string text = padded(c.input, kNumberTextLength);
    trimNumberText(text);
    EXPECT_EQ(text, padded(c.result, kNumberTextLength));
  }
}

// Value of a number text, for checking its digits against the value it shows.
double parse(const std::string& text) {
  // When from_chars cannot read the text, the value stays 0.
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Sweeps a deterministic sample of all float bit patterns: every field has its width, the
// allocation-free trimmed text equals the trimmed number text, and the general fields show the
// value to within half a unit of their last significant digit.
TEST(NumberFormatTest, SampledBitPatternsAgreeAcrossPaths) {
  int failures = 0;
  // The counter is 64-bit so that it can pass 0xffffffff and end the loop; a 32-bit counter would
  // wrap around and never stop. A step of 4099 samples about 1,047,815 patterns. Sampling stops
  // once ten failures are counted.
  for (uint64_t bits = 0; bits <= 0xffffffffu && failures < 10; bits += 4099) {
    const auto pattern = static_cast<uint32_t>(bits);
    float x;
    std::memcpy(&x, &pattern, sizeof x);
    for (FieldKind kind : kAllKinds) {
      // There are 20 bytes for a field of at most 16 characters. With the '#' fill, field[width]
      // shows an overrun and memchr shows a position that was left unwritten.
      char field[20];
      std::memset(field, '#', sizeof field);
      const auto width = static_cast<std::size_t>(fieldWidth(kind));
      const std::size_t written = formatRealTo(field, x, kind);
      const std::string text = numberText(x, kind);
      const std::string trimmed = trimmedNumber(x, kind);
      bool ok = written == width && field[width] == '#' &&
                std::memchr(field, '#', width) == nullptr && text.size() == kNumberTextLength &&
                trimmed == trimTrailing(text);
      // Only finite values of the general kinds are checked for accuracy. Infinity and NaN have no
      // digits to compare.
      if (ok && std::isfinite(x) && (kind == K::G14_7 || kind == K::PG14_6)) {
        const double shown = parse(trimmed);
        // Half a unit of the last of 7 (or 6) significant digits is at most 5e-7 (or 5e-6) of the
        // shown magnitude. The factor 1.000001 leaves room for the double parsing. A zero must
        // read back exactly.
        const double tolerance = (kind == K::G14_7 ? 5e-7 : 5e-6) * std::fabs(shown) * 1.000001;
        ok = std::fabs(shown - static_cast<double>(x)) <= tolerance;
      }
      if (!ok) {
        ++failures;
        ADD_FAILURE() << "bits " << pattern << " kind " << static_cast<int>(kind) << " field ["
                      << std::string(field, width) << "] text [" << text << "] trimmed [" << trimmed
                      << "]";
      }
    }
  }
}

// The fast digit path must give the digits of the exact path, ties and near-ties included.
TEST(NumberFormatTest, FastDigitsMatchTheExactDigits) {
  std::vector<float> values = {0.0078125f,    1234567.5f,      2.5f,         0.5f,
                               999999.5f,     9999999.0f,      0.099999994f, 1e-45f,
                               3.4028235e38f, 1.17549435e-38f, 8388607.5f};
  // These bit patterns are the positive finite floats, from the smallest subnormal up to just
  // below the pattern of infinity, taken in steps of 4099.
  for (uint64_t bits = 1; bits < 0x7f800000u; bits += 4099) {
    const auto pattern = static_cast<uint32_t>(bits);
    float x;
    std::memcpy(&x, &pattern, sizeof x);
    values.push_back(x);
  }
  for (float x : values) {
    for (int precision : {3, 5, 6}) {
      // The buffers start as zeros, so each std::string reads the digits up to the first zero
      // byte. Precisions 3, 5 and 6 give 4, 6 and 7 significant digits.
      char fast[16] = {};
      char exact[16] = {};
      const int fastExponent = roundSignificant(x, precision, fast);
      const int exactExponent = roundSignificantExact(x, precision, exact);
      // ASSERT stops at the first mismatch, so one bad value does not flood the output.
      ASSERT_EQ(fastExponent, exactExponent) << x << " precision " << precision;
      ASSERT_EQ(std::string(fast), std::string(exact)) << x << " precision " << precision;
    }
  }
}

}  // namespace
}  // namespace tav
