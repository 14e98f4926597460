#pragma once
// Lognormal fragility functions fitted by maximum likelihood: the probability that a run at
// intensity im exceeds a damage state is Phi(ln(im / theta) / beta), each run counting as one
// trial that exceeds or not.

#include <optional>
#include <string>
#include <vector>

#include "model/error.h"
#include "suite/collect_specs.h"

namespace tav {

/// The runs at one intensity and how many of them exceed.
struct FragilityLevel {
  double intensity = 0.0;  ///< above zero
  int64_t runs = 0;
  int64_t exceedances = 0;
};

/// The levels of (intensity, exceeds) pairs in any order: one per distinct intensity, ascending.
std::vector<FragilityLevel> fragilityLevels(const std::vector<std::pair<double, bool>>& runs);

/// A fitted function: median theta (an intensity) and dispersion beta.
struct FragilityFit {
  double theta = 0.0;
  double beta = 0.0;
};

/// The standard normal distribution function.
double normalCdf(double z);

/// The fit of maximum likelihood (Newton's method on the probit line a + b ln(im), whose
/// log-likelihood is concave). Refused, with the reason as the message, when the data define
/// no maximum: no run exceeds, or every one does; all runs at one intensity; the runs separate
/// (no run exceeds below some intensity and every run exceeds above it, so the likelihood grows
/// without end as beta shrinks to zero); or the exceedances fall as the intensity rises, or
/// neither rise nor fall.
Expected<FragilityFit> fitFragility(const std::vector<FragilityLevel>& levels);

/// One damage state's result: its levels, and its fit or why there is none.
struct FragilityResult {
  DamageState state;
  std::vector<FragilityLevel> levels;
  std::optional<FragilityFit> fit;
  std::string refusal;
};

/// The names of the intensity and the threshold's unit of each state.
struct FragilityNames {
  std::string intensity;
  std::string intensityUnit;
  std::vector<std::string> thresholdUnits;  ///< per state, "" for collapse
};

/// The table: a row per state with its definition, theta, beta, runs, exceedances, and the
/// reason of a refused fit.
std::string fragilityCsv(const std::vector<FragilityResult>& results, const FragilityNames& names);

/// The picture: the fitted curves and, per state, the observed fraction at each intensity.
std::string fragilitySvg(const std::vector<FragilityResult>& results, const FragilityNames& names);

}  // namespace tav
