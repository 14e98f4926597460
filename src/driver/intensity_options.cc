/*
 * Gives a run its intensity in one of two ways. parseIntensity reads a given NAME=VALUE with its
 * unit. Otherwise parseIntensityPeriod reads a period, intensityName names it, and groundIntensity
 * computes the value from the ground records through componentIntensity. Every refusal goes
 * through optionRefusal.
 */
#include "driver/intensity_options.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "driver/option_items.h"
#include "model/text_util.h"
#include "model/typed_numbers.h"
#include "outputs/json_text.h"
#include "spectra/oscillators.h"

namespace tav {

namespace {

// The peak of one component at the period: |a| itself at 0, else the oscillator's psa.
double componentIntensity(const std::vector<double>& record, double dt, double period) {
  // At period 0 no oscillator is run: the intensity is the largest |a|, so an empty record gives
  // 0.
  if (period == 0.0) {
    double peak = 0.0;
    for (double a : record) peak = std::max(peak, std::fabs(a));
    return peak;
  }
  const double periods[] = {period};
  const double dampings[] = {kIntensityDamping};
  // One oscillator of the given period and damping is fed one sample at a time and then settled,
  // and its peak displacement u becomes psa = omega^2 * u. For example, at T = 1 s, omega^2 =
  // (2*pi)^2 ≈ 39.48, so a peak u of 0.01 gives about 0.395.
  OscillatorBank bank = makeOscillatorBank(dt, periods, dampings, 1);
  for (double a : record) advanceOscillators(bank, std::span<const double>(&a, 1));
  settleOscillators(bank);
  const double omega = 2 * std::numbers::pi / period;
  return peakDisplacement(bank, 0, 0, 0) * omega * omega;
}

}  // namespace

Expected<RunIntensity> parseIntensity(std::string_view text, std::string_view unit) {
  // The text is split at the first '=', so "PGA=3=4" has the value text "3=4", which is refused as
  // a number.
  const std::size_t equals = text.find('=');
  const std::string_view name = trimBlanks(text.substr(0, equals));
  const std::optional<double> value =
      equals == std::string_view::npos ? std::nullopt : realFromWholeText(text.substr(equals + 1));
  if (equals == std::string_view::npos || name.empty()) {
    return optionRefusal("--intensity: '" + std::string(text) +
                         "' is not NAME=VALUE such as PGA=3.5");
  }
  // The negated comparison also refuses NaN, which fails both bounds.
  if (!value || !(*value >= 0.0 && *value <= kLargestIntensity)) {
    return optionRefusal("--intensity: '" + std::string(text.substr(equals + 1)) +
                         "' is not a finite number from 0 up to " + jsonNumber(kLargestIntensity));
  }
  if (auto fault = labelFault(name)) return optionRefusal("--intensity's name " + *fault);
  if (auto fault = labelFault(unit)) return optionRefusal("--intensity-unit " + *fault);
  // A value of -0 is written as 0.
  return RunIntensity{std::string(name), *value + 0.0, std::string(unit)};
}

Expected<double> parseIntensityPeriod(std::string_view text) {
  const std::optional<double> value = realFromWholeText(text);
  // Infinity and NaN are refused explicitly; adding 0.0 on return turns -0 into 0.
  if (!value || !std::isfinite(*value) || *value < 0.0) {
    return optionRefusal("--intensity-period: '" + std::string(text) +
                         "' is not a period in seconds from 0 up, such as 1 (0 gives PGA)");
  }
  return *value + 0.0;
}

std::string intensityName(double period) {
  // to_chars with no format gives the shortest text that reads back exactly: period 1.0 gives
  // "SA(1)" and 0.5 gives "SA(0.5)".
  if (period == 0.0) return "PGA";
  char text[32];
  return "SA(" + std::string(text, std::to_chars(text, text + sizeof text, period).ptr) + ")";
}

Expected<double> groundIntensity(const std::array<std::vector<double>, 3>& ground, double dt,
                                 double period) {
  // When X and Y are both given, the result is their geometric mean; for example, PGAs of 4 and 1
  // give sqrt(4) * sqrt(1) = 2. When only one horizontal component is given, it is used alone.
  // When neither is given, index 2 (Z) is used.
  const bool x = !ground[0].empty();
  const bool y = !ground[1].empty();
  // The geometric mean as the root of each, so that a product of two large values cannot pass
  // the largest number.
  const double value = x && y ? std::sqrt(componentIntensity(ground[0], dt, period)) *
                                    std::sqrt(componentIntensity(ground[1], dt, period))
                              : componentIntensity(ground[x   ? 0
                                                          : y ? 1
                                                              : 2],
                                                   dt, period);
  // The negated test also refuses infinity and NaN, whose message says "no finite number".
  if (!(value <= kLargestIntensity)) {
    return optionRefusal("--intensity-period: the " + intensityName(period) +
                         " of the ground records is " +
                         (std::isfinite(value) ? "above " + jsonNumber(kLargestIntensity)
                                               : std::string("no finite number")) +
                         ", which no ground motion has");
  }
  return value;
}

}  // namespace tav
