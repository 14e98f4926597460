#pragma once
// The intensity of a run for the demand file: given (--intensity NAME=VALUE, --intensity-unit),
// or computed from the ground records (--intensity-period T: SA(T) at 5 % damping, PGA at 0).
// Refusals have exit status 2.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "model/error.h"
#include "outputs/demand_file.h"

namespace tav {

/// The damping ratio of the oscillator that gives SA(T).
inline constexpr double kIntensityDamping = 0.05;

/// Reads --intensity NAME=VALUE (split at the first '=') and its unit: the name not empty, the
/// value a number from 0 up to kLargestIntensity, name and unit without control characters and at
/// most kLongestLabel bytes.
Expected<RunIntensity> parseIntensity(std::string_view text, std::string_view unit);

/// Reads --intensity-period: a period in seconds, 0 (the peak ground acceleration) or above.
Expected<double> parseIntensityPeriod(std::string_view text);

/// The intensity's name at a period: PGA at 0, else SA(T) with T's shortest exact text.
std::string intensityName(double period);

/// The intensity of the ground records (by component X, Y, Z; an empty one is not given), their
/// samples dt apart: the peak |a| at period 0, else the pseudo-spectral acceleration
/// omega^2 * peak |u| of the oscillator of that period at kIntensityDamping, from rest at the
/// first sample. Of the horizontal components (X, Y) given, their geometric mean; Z alone when
/// no horizontal one is given. Refused (exit status 2) when it passes kLargestIntensity (a record
/// of values near the largest number, whose psa is no number at all).
Expected<double> groundIntensity(const std::array<std::vector<double>, 3>& ground, double dt,
                                 double period);

}  // namespace tav
