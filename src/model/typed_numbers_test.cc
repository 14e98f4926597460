/*
 * Checks the readers of typed numbers against tables of texts: timeFromText takes the longest
 * numeric prefix and gives 0 when there is none, timeFromWholeText refuses a text with anything
 * besides one number and blanks, and integerFromText keeps to the 32-bit range. The cases fix
 * rounding through double then single, overflow to infinity, underflow to zero and exponents too
 * long for a 32-bit integer.
 */
#include "model/typed_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace tav {
namespace {

TEST(TimeFromText, TakesTheLongestPrefixThatFormsANumber) {
  const float infinity = std::numeric_limits<float>::infinity();
  const std::pair<const char*, float> cases[] = {
      {"0.0", 0.0f},
      {"", 0.0f},
      {"abc", 0.0f},
      {"  2.5 s", 2.5f},
      {"1,5", 1.0f},
      {"1e-3", 0.001f},
      {"-2", -2.0f},
      {"+.5", 0.5f},
      {"5.", 5.0f},
      {".", 0.0f},
      {"3e", 3.0f},
      {"3e+", 3.0f},
      {"2E1x", 20.0f},
      {"0.1", 0.1f},  // double first, then single: the float nearest 0.1
      {"16777217", 16777216.0f},
      {"1e39", infinity},
      {"-1e999", -infinity},
      {"1e-999", 0.0f},
      {"0.000000000000000000000000000000000000000000000000000000000001e-300", 0.0f},
      {"10.                     ", 10.0f},
      // Exponents of ten digits and more, beyond a 32-bit integer.
      {"1e9999999999", infinity},
      {"-2.5E+12345678901234567890", -infinity},
      {"1e-9999999999", 0.0f},
      {"0.0001e-2147483648", 0.0f},
      {"12345e4294967296", infinity},
  };
  // EXPECT_EQ asks for exact equality, so each expected value is the float the reader must land
  // on; 16777217 lies halfway between 16777216 and 16777218 and rounds to the even one.
  for (const auto& [text, value] : cases) EXPECT_EQ(timeFromText(text), value) << text;
  // -0 compares equal to 0.0f, so only signbit shows that the sign survives.
  EXPECT_TRUE(std::signbit(timeFromText("-0")));
}

TEST(TimeFromWholeText, TakesOnlyATextThatIsOneNumber) {
  const std::pair<const char*, std::optional<float>> cases[] = {
      {" 2.5\t", 2.5f}, {"-2", -2.0f}, {"+.5", 0.5f}, {"1e-3", 0.001f}, {"1e39", INFINITY},
      {"", {}},         {"   ", {}},   {"abc", {}},   {"1,5", {}},      {"0.0x", {}},
      {"3e", {}},       {"2.5 s", {}}, {"- 2", {}},   {".", {}},        {"1e+", {}},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(timeFromWholeText(text), value) << text;
}

TEST(IntegerFromText, ReadsDigitsAfterBlanksAndASign) {
  const std::pair<const char*, int32_t> cases[] = {
      {"1234 ", 1234},
      {"  7", 7},
      {"", 0},
      {"x", 0},
      {"-12", -12},
      {"99999", 99999},
      {"123456", 123456},
      {"12a3", 12},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
  };
  // 99999999999 is beyond both 32-bit limits, so its two signs land on INT32_MAX and INT32_MIN,
  // not on a wrapped value.
  for (const auto& [text, value] : cases) EXPECT_EQ(integerFromText(text), value) << text;
}

}  // namespace
}  // namespace tav
