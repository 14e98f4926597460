#pragma once
// The engineering demands of one run, gathered step by step: the peak inter-storey drift ratio
// and the residual one of every storey, the peak floor acceleration, velocity and displacement
// of every floor, and the peak stress of every selected element.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/model_data.h"
#include "model/result_records.h"
#include "outputs/demand_file.h"
#include "outputs/output_unit.h"
#include "outputs/peaks.h"
#include "results/step_loop.h"

namespace tav {

/// The floors from the ground up (floor 0 is the ground or base) and the storey heights: storey
/// i lies between floors i - 1 and i.
struct FloorChoice {
  std::vector<int32_t> nodes;  ///< one node per floor
  std::vector<float> heights;  ///< one per storey: nodes.size() - 1 of them
};

/// One series of the demands: which of them (0 drift, 1 to 3 the floor motions, 4 the
/// residual drift, 5 stress) and its place there.
using DemandSeries = std::pair<int, std::size_t>;

/// The values of a series that were not finite numbers.
struct NotFinite {
  int64_t count = 0;
  int32_t firstStep = 0;
};

/// What the demands of a run gather; memory does not grow with the steps.
struct DemandTracker {
  int K = 3;
  int driftDirections = 2;  ///< the horizontal directions: X, and Y when K = 3
  FloorChoice floors;
  std::vector<int32_t> elements;        ///< the selected elements
  std::vector<Extreme> drift;           ///< storey by storey, direction by direction
  std::vector<float> lastDrift;         ///< the drift ratios of the last whole step
  std::vector<Extreme> floorMotion[3];  ///< displacement, velocity, acceleration: floor x K
  std::vector<Extreme> stress;          ///< peak |SIGMA| per element
  /// The values that were not finite numbers (NaN, an infinity, a ratio beyond float's range),
  /// left out of the peaks: by series, their count and first step.
  std::map<DemandSeries, NotFinite> notFinite;
  int64_t steps = 0;  ///< whole steps seen
  int32_t firstStep = 0;
  int32_t lastStep = 0;
  float firstTime = 0.0f;
  float lastTime = 0.0f;
};

/// An empty tracker for the floors and the selected elements.
DemandTracker makeDemandTracker(const ModelData& model, FloorChoice floors,
                                std::vector<int32_t> elements);

/// Takes in one step: the values of the selection (its element rows) and the records of the
/// floor nodes in floor order. A step that is not whole (a list shorter than its floors or
/// elements) is left out, so the demands hold whole steps only.
void observeDemands(DemandTracker& tracker, const StepValues& values,
                    std::span<const NodeMotionRecord> floorMotion,
                    std::span<const NodeAccelerationRecord> floorAcceleration);

/// The drift ratio |a - b| / height, in double precision and then rounded once to single.
float driftRatio(float upper, float lower, float height);

/// The run's demands under their names (PID, RID, PFA, PFV, PFD, PSE); a demand without any
/// finite number seen (no whole step, or NaN and infinities only) is left out.
std::vector<Demand> demandList(const DemandTracker& tracker, const ModelData& model);

/// The drift table: per storey and horizontal direction the peak drift ratio with its first
/// step and time, the residual ratio at the last whole step, and, with a limit, whether the
/// peak exceeds it; then a line per demand that met values that are not finite numbers, with
/// their count and first step, as the peak table counts NaN; lines end with CR LF, in the
/// language chosen.
std::string driftTableText(const DemandTracker& tracker, const ModelData& model, bool isRomanian,
                           std::optional<float> limit);

/// The floor nodes the drift table and the demand file read at every step.
std::vector<int32_t> floorNodes(const OutputChoices& choices);

/// The floors' tracker the run's outputs share, made by the first of them to start; only that
/// one observes the steps; `floorTracker` reads it once the pass is over.
OutputFeed floorFeed(const OutputRun& run, std::span<const int32_t> watched,
                     SharedGathering& shared);
const DemandTracker& floorTracker(const FloorGathering& floors);

OutputFeed startDrift(const OutputRun& run, std::span<const int32_t> watched,
                      SharedGathering& shared, OutputWriter& out);
OutputFeed startDemands(const OutputRun& run, std::span<const int32_t> watched,
                        SharedGathering& shared, OutputWriter& out);

/// The drift table as one of the outputs; it shares the floors' tracker with the demand file.
inline constexpr OutputUnit kDriftOutput{
    .name = {"the drift table", "the drift table file", 0},
    .option = "--drift",
    .closingLine = {.english = " * Storey drifts in file: ",
                    .romanian = " * Deplasarile relative de nivel in fisierul: "},
    .download = "drift.txt",
    .contentType = "text/plain",
    .needsSelection = false,
    .watches = floorNodes,
    .start = startDrift,
};

/// The demand file (JSON) as one of the outputs.
inline constexpr OutputUnit kDemandsOutput{
    .name = {"the demand file", "the demand file", 0},
    .option = "--demands",
    .closingLine = {.english = " * Demands in file: ", .romanian = " * Cerintele in fisierul: "},
    .download = "demands.json",
    .contentType = "application/json",
    .needsSelection = false,
    .watches = floorNodes,
    .start = startDemands,
};

}  // namespace tav
