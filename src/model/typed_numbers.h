#pragma once
// Turning typed texts into numbers: the longest prefix that forms one (timeFromText,
// integerFromText), or only a text that is wholly one number (timeFromWholeText).

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace tav {

/// The time of a text: leading white space, then an optional sign, digits with "." as decimal
/// point and an optional exponent; converted in double precision, then rounded to single.
float timeFromText(std::string_view text);

/// The time of a text that is wholly one number as timeFromText reads it, blanks around it
/// aside; nothing for an empty text or one with anything else in it.
std::optional<float> timeFromWholeText(std::string_view text);

/// The same number in double precision, as the options of the response spectra read it.
std::optional<double> realFromWholeText(std::string_view text);

/// A number above 0 and finite in `Real`, read whole as realFromWholeText reads it.
template <class Real>
std::optional<Real> positiveWholeNumber(std::string_view text) {
  const std::optional<double> value = realFromWholeText(text);
  if (!value || !(*value > 0.0) || !(*value <= std::numeric_limits<Real>::max())) return {};
  const auto real = static_cast<Real>(*value);
  if (!(real > 0)) return {};
  return real;
}

/// The integer of a text: leading white space, an optional sign and decimal digits (0 when none;
/// the nearest 32-bit value when out of range).
int32_t integerFromText(std::string_view text);

}  // namespace tav
