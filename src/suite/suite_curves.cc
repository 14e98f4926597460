/*
 * Builds a suite's IDA curves and fragility functions from the runs' intensities and largest
 * demands. suiteCurves returns empty at once when neither is asked for. Otherwise curveRuns keeps
 * the complete and collapsed runs, checks that they share one intensity name and unit, and marks
 * which ones collapsed; addIda and addFragility then turn each kept run into points. A run that
 * lacks what a requested curve needs refuses the whole result with an error naming its path. A
 * fragility fit that fails is only listed in refused, and the other damage states go on.
 */
#include "suite/suite_curves.h"

#include <algorithm>

#include "suite/fragility.h"
#include "suite/ida.h"

namespace tav {

namespace {

// A run of the curves: its source, whether it collapsed, and its demand for the IDA.
struct CurveRun {
  // Points into the caller's sources, which must outlive the CurveRun values.
  const DemandSource* source;
  bool collapsed = false;
};

Error refusedRun(const DemandSource& source, const std::string& why) {
  return Error{"tav collect: " + source.path + ": " + why, 1};
}

// The unit of a demand type among the runs (the table has refused two units already).
std::string unitOf(const std::vector<CurveRun>& runs, std::string_view type) {
  // Returns the unit of the first demand of the type it finds, or an empty string when no run has
  // one.
  for (const CurveRun& run : runs) {
    for (const Demand& demand : run.source->run->demands) {
      DemandName parts;
      if (parseDemandName(demand.name, parts) && parts.type == type) return demand.unit;
    }
  }
  return "";
}

// The runs of the curves, each with an intensity of one name and unit.
Expected<std::vector<CurveRun>> curveRuns(const std::vector<DemandSource>& sources,
                                          const CurveChoices& choices) {
  std::vector<CurveRun> runs;
  const DemandSource* named = nullptr;
  for (const DemandSource& source : sources) {
    // Runs that gave nothing, or stopped early with no intensity, are failures the failed list
    // names: no points of the curves.
    if (!source.run || (!source.run->complete && !isCollapse(*source.run))) continue;
    const RunDemands& run = *source.run;
    if (!run.intensity) {
      return refusedRun(source,
                        "the run has no intensity, which the IDA curves and the fragility "
                        "functions need (run it with --intensity or --intensity-period)");
    }
    // named is the first kept run. Each later run is compared with it, so the error names the
    // first run and the first one that disagrees.
    if (named != nullptr && (run.intensity->name != named->run->intensity->name ||
                             run.intensity->unit != named->run->intensity->unit)) {
      return Error{"tav collect: the intensity is " + named->run->intensity->name + " (" +
                       named->run->intensity->unit + ") in " + named->path + " but " +
                       run.intensity->name + " (" + run.intensity->unit + ") in " + source.path,
                   1};
    }
    named = named != nullptr ? named : &source;
    // A run kept without being complete passed isCollapse, so it starts out collapsed.
    CurveRun curve{&source, !run.complete};
    // The collapse rule judges only complete runs, and only a largest demand strictly above the
    // value collapses. A largest demand exactly at the value still stands.
    if (run.complete && choices.collapse) {
      const auto largest = largestDemand(run, choices.collapse->type);
      // A run the rule cannot judge is refused, never taken as standing.
      if (!largest) {
        return refusedRun(source, "the run has no " + choices.collapse->type +
                                      " demand, which --collapse " + choices.collapse->type + "=" +
                                      statisticText(choices.collapse->value) + " needs");
      }
      curve.collapsed = *largest > choices.collapse->value;
    }
    runs.push_back(curve);
  }
  return runs;
}

// The largest demand of a complete run that did not collapse, refused when it has none.
Expected<std::optional<double>> runDemand(const CurveRun& run, const std::string& type,
                                          const std::string& option) {
  // A collapsed run may lack the demand and gets an empty optional. A standing run must have the
  // demand, or the run is refused.
  const auto largest = largestDemand(*run.source->run, type);
  if (!largest && !run.collapsed) {
    return refusedRun(*run.source,
                      "the run has no " + type + " demand, which " + option + " needs");
  }
  return largest;
}

Status addIda(const std::vector<CurveRun>& runs, const CurveChoices& choices, SuiteCurves& out) {
  std::vector<IdaRun> points;
  for (const CurveRun& run : runs) {
    auto demand = runDemand(run, choices.idaDemand, "--ida-demand " + choices.idaDemand);
    if (!demand) return demand.error();
    const RunDemands& r = *run.source->run;
    // For a collapsed run the demand may be empty, with collapsed set.
    points.push_back({recordOf(r), r.label, r.intensity->value, *demand, run.collapsed});
  }
  const IdaCurves curves = idaCurves(std::move(points));
  // runs is never empty here, since suiteCurves refuses an empty list, and all runs share the
  // first run's intensity name and unit.
  const RunIntensity& intensity = *runs.front().source->run->intensity;
  const IdaNames names{intensity.name, intensity.unit, choices.idaDemand + " max",
                       unitOf(runs, choices.idaDemand)};
  if (choices.ida) out.idaCsv = idaCsv(curves, names);
  if (choices.idaPlot) {
    // The plot gets the collapse value only when the rule judges the same demand type as the IDA
    // axis.
    out.idaSvg = idaSvg(curves, names,
                        choices.collapse && choices.collapse->type == choices.idaDemand
                            ? std::optional<double>(choices.collapse->value)
                            : std::nullopt);
  }
  return {};
}

Status addFragility(const std::vector<CurveRun>& runs, const CurveChoices& choices,
                    SuiteCurves& out) {
  for (const CurveRun& run : runs) {
    // Written as not-above rather than at-or-below, so a NaN intensity is refused too.
    if (!(run.source->run->intensity->value > 0.0)) {
      return refusedRun(*run.source,
                        "the intensity is not above zero, which a lognormal "
                        "fragility function needs");
    }
  }
  std::vector<FragilityResult> results;
  FragilityNames names;
  const RunIntensity& intensity = *runs.front().source->run->intensity;
  names.intensity = intensity.name;
  names.intensityUnit = intensity.unit;
  for (const DamageState& state : choices.states) {
    std::vector<std::pair<double, bool>> trials;
    for (const CurveRun& run : runs) {
      // A collapsed run exceeds every damage state. A collapse state looks only at this flag,
      // while any other state compares a standing run's largest demand strictly with the
      // threshold.
      bool exceeds = run.collapsed;
      if (!state.collapse && !run.collapsed) {
        auto demand = runDemand(run, state.type, "--fragility " + state.name);
        if (!demand) return demand.error();
        // The double dereference is sound because runDemand gives a value for every run that did
        // not collapse.
        exceeds = **demand > state.threshold;
      }
      trials.emplace_back(run.source->run->intensity->value, exceeds);
    }
    FragilityResult result{state, fragilityLevels(trials), std::nullopt, ""};
    auto fit = fitFragility(result.levels);
    const std::string what =
        state.name + " (" +
        (state.collapse ? "collapse" : state.type + " > " + statisticText(state.threshold)) + ")";
    // A failed fit is recorded as a refusal and does not stop the remaining states.
    if (fit) {
      result.fit = *fit;
      out.fitted.push_back("tav collect: fragility " + what + ": theta " +
                           statisticText(fit->theta) +
                           (intensity.unit.empty() ? "" : " " + intensity.unit) + ", beta " +
                           statisticText(fit->beta));
    } else {
      result.refusal = fit.error().message;
      out.refused.push_back("tav collect: no fragility function for " + what + ": " +
                            fit.error().message);
    }
    // thresholdUnits runs parallel to results, with an empty unit for a collapse state.
    names.thresholdUnits.push_back(state.collapse ? "" : unitOf(runs, state.type));
    results.push_back(std::move(result));
  }
  if (choices.fragility) out.fragilityCsv = fragilityCsv(results, names);
  if (choices.fragilityPlot) out.fragilitySvg = fragilitySvg(results, names);
  return {};
}

}  // namespace

// Takes the largest value, as shown, over all demands of the type, whatever their location or
// direction. The result is empty when the run has none.
std::optional<double> largestDemand(const RunDemands& run, std::string_view type) {
  std::optional<double> largest;
  for (const Demand& demand : run.demands) {
    DemandName parts;
    if (!parseDemandName(demand.name, parts) || parts.type != type) continue;
    const double value = shownValue(demand.value);
    largest = largest ? std::max(*largest, value) : value;
  }
  return largest;
}

Expected<SuiteCurves> suiteCurves(const std::vector<DemandSource>& sources,
                                  const CurveChoices& choices) {
  SuiteCurves out;
  const bool ida = choices.ida || choices.idaPlot;
  // When no curve is requested, nothing is checked and the runs are not even filtered.
  if (!ida && choices.states.empty()) return out;
  auto runs = curveRuns(sources, choices);
  if (!runs) return runs.error();
  // The sources may be non-empty and still leave no run here, when every one failed or stopped
  // without collapsing.
  if (runs->empty()) return Error{"tav collect: no run was read, so there are no curves", 1};
  if (ida) {
    Status status = addIda(*runs, choices, out);
    if (!status.ok()) return status.error;
  }
  if (!choices.states.empty()) {
    Status status = addFragility(*runs, choices, out);
    if (!status.ok()) return status.error;
  }
  return out;
}

}  // namespace tav
