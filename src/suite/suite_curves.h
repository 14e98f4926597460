#pragma once
// The curves of a suite's runs by intensity, for `tav collect`: each run's intensity, its
// largest demand of a type and whether it collapsed, taken to the IDA curves and the fragility
// functions with their texts.

#include <optional>
#include <string>
#include <vector>

#include "model/error.h"
#include "suite/collect_specs.h"
#include "suite/demand_table.h"

namespace tav {

/// What the curves are made of and which texts are asked.
struct CurveChoices {
  std::string idaDemand = "PID";            ///< the type whose largest value is a run's demand
  std::optional<DemandThreshold> collapse;  ///< a run whose largest demand passes it collapsed
  std::vector<DamageState> states;
  bool ida = false, idaPlot = false;
  bool fragility = false, fragilityPlot = false;
};

/// The texts asked, the console lines of the fitted states and the refusals of the others.
struct SuiteCurves {
  std::string idaCsv, idaSvg, fragilityCsv, fragilitySvg;
  std::vector<std::string> fitted;
  std::vector<std::string> refused;
};

/// The largest value of a demand type among a run's demands, or nothing when it has none.
std::optional<double> largestDemand(const RunDemands& run, std::string_view type);

/// The curves of the runs that are complete or collapsed (an incomplete run with an
/// intensity). Refused (status 1, the file named) when such a run has no intensity, a complete
/// one lacks a demand the curves need, the runs name different intensities, or a fragility
/// meets an intensity not above zero.
Expected<SuiteCurves> suiteCurves(const std::vector<DemandSource>& sources,
                                  const CurveChoices& choices);

}  // namespace tav
