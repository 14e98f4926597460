/*
 * Tracks a run's peak engineering demands step by step and turns them into the drift table and the
 * demand file. makeDemandTracker sizes one Extreme per series: drift per storey and direction,
 * displacement, velocity and acceleration per floor and component, and stress per selected
 * element. observeDemands then folds each whole step into the peaks and the last drifts, and
 * demandList and driftTableText read the result afterwards. The second part shares one
 * FloorGathering between the drift and demand outputs, so a run choosing both feeds each step to
 * one tracker.
 */
#include "outputs/demands.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "model/number_format.h"
#include "model/text_util.h"
#include "model/texts.h"
#include "model/utf8_path.h"
#include "outputs/output_choices.h"
#include "outputs/series.h"
#include "report/line_builder.h"
#include "report/step_tables.h"

namespace tav {

namespace {

// Peaks are of absolute values and replace the held one only when strictly larger, so on a tie the
// earlier step and time stay. For values that are not finite, only the first step is remembered
// besides the count.
void takeLargest(DemandTracker& tracker, DemandSeries series, Extreme& extreme, float value,
                 int32_t step, float time) {
  // NaN and infinities are no peak: counted and named, as the peak table counts NaN.
  if (!std::isfinite(value)) {
    NotFinite& seen = tracker.notFinite[series];
    if (seen.count++ == 0) seen.firstStep = step;
    return;
  }
  const float size = std::fabs(value);
  if (!extreme.found || size > extreme.value) extreme = Extreme{size, step, time, true};
}

// The event is always 1: PID at location 2, direction 1 gives 1-PID-2-1.
std::string demandName(std::string_view type, std::size_t location, std::size_t direction) {
  return "1-" + std::string(type) + "-" + std::to_string(location) + "-" +
         std::to_string(direction);
}

// The name of the demand a series gives.
std::string seriesName(const DemandTracker& tracker, DemandSeries series) {
  static constexpr std::string_view kMotionTypes[3] = {"PFD", "PFV", "PFA"};
  // Kinds follow observeDemands: 0 drift, 1 to 3 displacement, velocity and acceleration, 5
  // stress; the names must match those demandList gives.
  const auto [kind, index] = series;
  const auto directions = static_cast<std::size_t>(tracker.driftDirections);
  const auto K = static_cast<std::size_t>(tracker.K);
  // A drift index is storey * directions + direction, so with two directions index 3 is storey 2,
  // direction 2.
  if (kind == 0) return demandName("PID", index / directions + 1, index % directions + 1);
  if (kind == 5) return demandName("PSE", static_cast<std::size_t>(tracker.elements[index]), 0);
  // Floors count from 0 here as in demandList; with K of 3, index 4 is floor 1, component 2.
  return demandName(kMotionTypes[kind - 1], index / K, index % K + 1);
}

}  // namespace

// The difference is taken in double before dividing and rounding to float. A zero height gives
// infinity, or NaN when the floors did not move, and takeLargest counts those instead of taking
// them as peaks.
float driftRatio(float upper, float lower, float height) {
  return static_cast<float>(std::fabs(static_cast<double>(upper) - static_cast<double>(lower)) /
                            static_cast<double>(height));
}

DemandTracker makeDemandTracker(const ModelData& model, FloorChoice floors,
                                std::vector<int32_t> elements) {
  DemandTracker tracker;
  tracker.K = shownComponents(model.dofPerNode);
  // Drift is measured in the first two of three components, otherwise in the first one only.
  tracker.driftDirections = tracker.K == 3 ? 2 : 1;
  tracker.floors = std::move(floors);
  tracker.elements = std::move(elements);
  // Each height is one storey; driftTableText reads nodes[s + 1] for every height, so there must
  // be at least one more floor node than heights.
  const std::size_t storeys = tracker.floors.heights.size();
  tracker.drift.resize(storeys * static_cast<std::size_t>(tracker.driftDirections));
  tracker.lastDrift.resize(tracker.drift.size());
  // Three motion series per floor and component, indexed floor * K + component, in the order
  // displacement, velocity, acceleration that observeDemands fills.
  for (std::vector<Extreme>& series : tracker.floorMotion) {
    series.resize(tracker.floors.nodes.size() * static_cast<std::size_t>(tracker.K));
  }
  tracker.stress.resize(tracker.elements.size());
  return tracker;
}

void observeDemands(DemandTracker& tracker, const StepValues& values,
                    std::span<const NodeMotionRecord> floorMotion,
                    std::span<const NodeAccelerationRecord> floorAcceleration) {
  const std::size_t floors = tracker.floors.nodes.size();
  // A step lacking records for some floor or selected element is skipped whole and not counted, so
  // every counted step updates every series.
  if (floorMotion.size() < floors || floorAcceleration.size() < floors ||
      values.elements.size() < tracker.elements.size()) {
    return;
  }
  // The first counted step fixes the start of the range the drift table reports.
  if (tracker.steps++ == 0) {
    tracker.firstStep = values.step;
    tracker.firstTime = values.time;
  }
  tracker.lastStep = values.step;
  tracker.lastTime = values.time;
  const auto K = static_cast<std::size_t>(tracker.K);
  const auto directions = static_cast<std::size_t>(tracker.driftDirections);
  // Storey s lies between floors s and s + 1, so there are floors - 1 storeys.
  for (std::size_t storey = 0; storey + 1 < floors; ++storey) {
    for (std::size_t d = 0; d < directions; ++d) {
      const float ratio =
          driftRatio(floorMotion[storey + 1].displacement[d], floorMotion[storey].displacement[d],
                     tracker.floors.heights[storey]);
      takeLargest(tracker, {0, storey * directions + d}, tracker.drift[storey * directions + d],
                  ratio, values.step, values.time);
      // Overwritten each step, so after the last step it holds the residual drift, NaN or infinity
      // included.
      tracker.lastDrift[storey * directions + d] = ratio;
    }
  }
  for (std::size_t floor = 0; floor < floors; ++floor) {
    for (std::size_t c = 0; c < K; ++c) {
      const float motion[3] = {floorMotion[floor].displacement[c], floorMotion[floor].velocity[c],
                               floorAcceleration[floor].acceleration[c]};
      // q is 0 displacement, 1 velocity, 2 acceleration; kind 1 + q names the series for
      // seriesName.
      for (std::size_t q = 0; q < 3; ++q) {
        takeLargest(tracker, {1 + static_cast<int>(q), floor * K + c},
                    tracker.floorMotion[q][floor * K + c], motion[q], values.step, values.time);
      }
    }
  }
  // values.elements is read by position, so its first entries must be those of tracker.elements in
  // the same order.
  for (std::size_t e = 0; e < tracker.elements.size(); ++e) {
    takeLargest(tracker, {5, e}, tracker.stress[e], values.elements[e].SIGMA, values.step,
                values.time);
  }
}

std::vector<Demand> demandList(const DemandTracker& tracker, const ModelData& model) {
  std::vector<Demand> demands;
  const auto add = [&demands](std::string name, const Extreme& extreme, const std::string& unit) {
    // A series that never took a finite value gives no demand.
    if (extreme.found)
      demands.push_back({std::move(name), extreme.value, unit, extreme.step, extreme.time});
  };
  const auto directions = static_cast<std::size_t>(tracker.driftDirections);
  const std::size_t storeys = tracker.floors.heights.size();
  for (std::size_t s = 0; s < storeys; ++s) {
    for (std::size_t d = 0; d < directions; ++d) {
      add(demandName("PID", s + 1, d + 1), tracker.drift[s * directions + d], "rad");
    }
  }
  // Residual drift is the drift of the last counted step, at that step's time; it needs one step
  // at least and is left out when not finite.
  for (std::size_t s = 0; s < storeys && tracker.steps > 0; ++s) {
    for (std::size_t d = 0; d < directions; ++d) {
      const float residual = tracker.lastDrift[s * directions + d];
      if (!std::isfinite(residual)) continue;
      add(demandName("RID", s + 1, d + 1),
          Extreme{residual, tracker.lastStep, tracker.lastTime, true}, "rad");
    }
  }
  const HeadingUnits units = buildHeadingUnits(model);
  // In the order of kMotionTypes below: acceleration, velocity, then the length unit also used for
  // heights.
  const std::string motionUnits[3] = {units.accelerationUnit, units.velocityUnit,
                                      std::string(trimTrailing(model.unitNames[0]))};
  static constexpr std::string_view kMotionTypes[3] = {"PFA", "PFV", "PFD"};
  // Maps each output type to the tracker's q index, so PFA reads floorMotion[2] and PFD
  // floorMotion[0].
  static constexpr std::size_t kMotionSeries[3] = {2, 1,
                                                   0};  // acceleration, velocity, displacement
  const auto K = static_cast<std::size_t>(tracker.K);
  // The list runs PID, RID, PFA, PFV, PFD, PSE, each by location then direction.
  for (std::size_t q = 0; q < 3; ++q) {
    for (std::size_t floor = 0; floor < tracker.floors.nodes.size(); ++floor) {
      for (std::size_t c = 0; c < K; ++c) {
        add(demandName(kMotionTypes[q], floor, c + 1),
            tracker.floorMotion[kMotionSeries[q]][floor * K + c], motionUnits[q]);
      }
    }
  }
  // A stress has no direction: 0, as loss-assessment tables write a demand without one.
  for (std::size_t e = 0; e < tracker.elements.size(); ++e) {
    add(demandName("PSE", static_cast<std::size_t>(tracker.elements[e]), 0), tracker.stress[e],
        units.stressUnit);
  }
  return demands;
}

std::string driftTableText(const DemandTracker& tracker, const ModelData& model, bool isRomanian,
                           std::optional<float> limit) {
  const LanguageTexts& texts = textsFor(isRomanian);
  std::string out;
  const auto line = [&out](std::string_view text) {
    out += text;
    // Every line ends in CR LF.
    out += "\r\n";
  };
  // With no whole step there is no range nor peak to show, only the one notice.
  if (tracker.steps == 0) {
    line(texts.peaksNoStep);
    return out;
  }
  line(std::string(texts.driftTitle) + std::to_string(tracker.firstStep) +
       std::string(texts.peaksTo) + std::to_string(tracker.lastStep) + " (" +
       trimmedNumber(tracker.firstTime, FieldKind::PG14_6) + std::string(texts.peaksTo) +
       trimmedNumber(tracker.lastTime, FieldKind::PG14_6) + " sec)");
  if (limit) line(std::string(texts.driftLimit) + trimmedNumber(*limit, FieldKind::G14_7));
  line("");
  const int nodeWidth = digitWidth(model.nodeCount);
  // Wide enough for both step numbers and for the column's heading.
  const int stepWidth = std::max({digitWidth(tracker.firstStep), digitWidth(tracker.lastStep),
                                  static_cast<int>(texts.stepColumn.size())});
  const std::size_t nodesColumn = 9;
  // Room for two node numbers joined by a dash, or the heading when longer, plus two blanks: when
  // digitWidth gives 4 and the heading has at most 9 bytes, heights start at 9 + 9 + 2 = 20.
  const std::size_t heightColumn =
      nodesColumn +
      std::max<std::size_t>(2 * static_cast<std::size_t>(nodeWidth) + 1, texts.nodesWord.size()) +
      2;
  // Heights, peaks, times and residuals each take 15 columns, the direction 5.
  const std::size_t directionColumn = heightColumn + 15;
  const std::size_t peakColumn = directionColumn + 5;
  const std::size_t stepColumn = peakColumn + 15;
  const std::size_t timeColumn = stepColumn + static_cast<std::size_t>(stepWidth) + 2;
  const std::size_t residualColumn = timeColumn + 15;
  const std::size_t exceededColumn = residualColumn + 15;
  LineBuilder row;
  clearLine(row);
  placeAt(row, 1, texts.storeyWord);
  placeAt(row, nodesColumn, texts.nodesWord);
  placeAt(row, heightColumn, headingWithUnit(texts.heightWord, model.unitNames[0]));
  placeAt(row, directionColumn, texts.directionWord);
  placeAt(row, peakColumn, texts.peakRatioWord);
  placeAt(row, stepColumn, texts.stepColumn);
  placeAt(row, timeColumn, texts.timeColumn);
  placeAt(row, residualColumn, texts.residualWord);
  if (limit) placeAt(row, exceededColumn, texts.exceededWord);
  line(finishedLine(row));
  const auto directions = static_cast<std::size_t>(tracker.driftDirections);
  for (std::size_t s = 0; s < tracker.floors.heights.size(); ++s) {
    for (std::size_t d = 0; d < directions; ++d) {
      const Extreme& peak = tracker.drift[s * directions + d];
      clearLine(row);
      placeAt(row, 1, formatInt(static_cast<int32_t>(s + 1), 6));
      placeAt(row, nodesColumn,
              std::to_string(tracker.floors.nodes[s]) + "-" +
                  std::to_string(tracker.floors.nodes[s + 1]));
      placeAt(row, heightColumn, trimmedNumber(tracker.floors.heights[s], FieldKind::G14_7));
      placeAt(row, directionColumn, kComponentNames[d]);
      // Peak cells stay blank for a series with no finite value; the residual is written either
      // way.
      if (peak.found) {
        placeAt(row, peakColumn, trimmedNumber(peak.value, FieldKind::G14_7));
        placeAt(row, stepColumn, formatInt(peak.step, stepWidth));
        placeAt(row, timeColumn, trimmedNumber(peak.time, FieldKind::PG14_6));
      }
      placeAt(row, residualColumn,
              trimmedNumber(tracker.lastDrift[s * directions + d], FieldKind::G14_7));
      if (limit && peak.found) {
        // Only a peak strictly above the limit counts as exceeded; one equal to it does not.
        placeAt(row, exceededColumn, peak.value > *limit ? texts.yesWord : texts.noWord);
      }
      line(finishedLine(row));
    }
  }
  // After the rows, one note per series that met NaN or infinity: its count and first step.
  for (const auto& [series, seen] : tracker.notFinite) {
    line(" * " + seriesName(tracker, series) + "  " + std::string(texts.notNumberColumn) + ": " +
         std::to_string(seen.count) + ", " + std::to_string(seen.firstStep));
  }
  return out;
}

}  // namespace tav

// --- the drift table and the demand file as outputs: one tracker of the floors and elements ---

namespace tav {

// Shared by the drift and demand outputs of a run: one tracker, each floor's slot among the
// watched nodes, and record buffers refilled each step.
struct FloorGathering {
  DemandTracker tracker;
  std::vector<std::size_t> floorSlots;  ///< each floor's place among the watched nodes
  std::vector<NodeMotionRecord> floorMotion;
  std::vector<NodeAccelerationRecord> floorAcceleration;
};

std::vector<int32_t> floorNodes(const OutputChoices& choices) {
  return choices.floors.nodes;
}

namespace {

// Hands one step to the demands with the floor records in floor order; a step whose watched
// records are not all there hands fewer, and the tracker leaves it out.
void observeFloors(FloorGathering& gathered, const StepValues& values) {
  gathered.floorMotion.clear();
  gathered.floorAcceleration.clear();
  // Stops at the first slot this step lacks, so observeDemands gets fewer records than floors and
  // skips the step.
  for (std::size_t slot : gathered.floorSlots) {
    if (slot >= values.watchedMotion.size() || slot >= values.watchedAcceleration.size()) break;
    gathered.floorMotion.push_back(values.watchedMotion[slot]);
    gathered.floorAcceleration.push_back(values.watchedAcceleration[slot]);
  }
  observeDemands(gathered.tracker, values, gathered.floorMotion, gathered.floorAcceleration);
}

}  // namespace

OutputFeed floorFeed(const OutputRun& run, std::span<const int32_t> watched,
                     SharedGathering& shared) {
  OutputFeed feed;
  // Only the first output to ask builds the gathering and gets observe; a later one shares it
  // without observe, so each step reaches the tracker once.
  if (!shared.floors) {
    shared.floors = std::make_shared<FloorGathering>();
    FloorGathering& gathered = *shared.floors;
    gathered.tracker =
        makeDemandTracker(run.model, run.choices.floors, run.selection.selectedElements);
    for (int32_t node : gathered.tracker.floors.nodes) {
      // Slots are found once, by binary search, so watched must be sorted ascending.
      gathered.floorSlots.push_back(static_cast<std::size_t>(
          std::lower_bound(watched.begin(), watched.end(), node) - watched.begin()));
    }
    // The lambdas hold the shared pointer, so the gathering lives as long as any feed does.
    feed.observe = [floors = shared.floors](const StepValues& values) {
      observeFloors(*floors, values);
    };
  }
  // The tracker keeps whole steps only.
  feed.held = [floors = shared.floors] {
    const DemandTracker& tracker = floors->tracker;
    // kNoStep until a step is counted, then the last counted step.
    return OutputHeld{tracker.steps == 0 ? kNoStep : int64_t{tracker.lastStep}, true};
  };
  return feed;
}

const DemandTracker& floorTracker(const FloorGathering& floors) {
  return floors.tracker;
}

namespace {

// The work directory's folder name, the label of a run without --label.
std::string folderName(const std::string& dir) {
  std::filesystem::path path = utf8Path(dir);
  while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path.filename().string();
}

// The facts of the run that the demand file gives beside its demands.
RunDemands runDemands(const DemandTracker& tracker, const OutputRun& run, bool complete) {
  const ModelData& model = run.model;
  const OutputChoices& choices = run.choices;
  RunDemands demands;
  // An empty label falls back to the folder name, and an empty record name to the label.
  demands.label = choices.label.empty() ? folderName(run.workDir) : choices.label;
  demands.record = choices.record.empty() ? demands.label : choices.record;
  demands.intensity = choices.intensity;
  demands.complete = complete;
  demands.workDir = run.workDir;
  demands.nodeCount = model.nodeCount;
  demands.elementCount = model.elementCount;
  // K here is the model's degrees of freedom per node, not the tracker's shown components.
  demands.K = model.dofPerNode;
  demands.DT = model.DT;
  demands.TT = model.TT;
  demands.start = run.selection.tStart;
  demands.end = run.selection.tEnd;
  demands.firstStep = run.window.firstStep;
  demands.lastStep = run.window.lastStep;
  // stepsRead is the count of whole steps the tracker took.
  demands.stepsRead = tracker.steps;
  demands.demands = demandList(tracker, model);
  return demands;
}

}  // namespace

OutputFeed startDrift(const OutputRun& run, std::span<const int32_t> watched,
                      SharedGathering& shared, OutputWriter&) {
  OutputFeed feed = floorFeed(run, watched, shared);
  // run is captured by reference, so it must outlive the feed; the table ignores the complete
  // flag.
  feed.finish = [&run, floors = shared.floors](OutputWriter& out, bool) {
    appendText(out, driftTableText(floors->tracker, run.model, run.selection.isRomanian,
                                   run.choices.driftLimit));
  };
  return feed;
}

OutputFeed startDemands(const OutputRun& run, std::span<const int32_t> watched,
                        SharedGathering& shared, OutputWriter&) {
  OutputFeed feed = floorFeed(run, watched, shared);
  // The complete flag goes into the file's complete member.
  feed.finish = [&run, floors = shared.floors](OutputWriter& out, bool complete) {
    appendText(out, demandFileJson(runDemands(floors->tracker, run, complete)));
  };
  return feed;
}

}  // namespace tav
