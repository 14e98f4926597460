/*
 * Answers one step's storey drifts as JSON. It checks the step against the batch's window, then
 * runs the step loop over that single step with no selected nodes or elements and only the floor
 * nodes watched. It keeps the watched motion records the observer is handed, and each storey's
 * ratio compares the floor above with the floor below in each horizontal direction.
 */
#include "serve/drift_profile.h"

#include <algorithm>

#include "model/model_data.h"
#include "outputs/demands.h"
#include "outputs/json_text.h"
#include "outputs/value_table.h"
#include "results/step_loop.h"

namespace tav {

Expected<std::string> driftProfileJson(const CheckedBatch& run, std::optional<int64_t> step) {
  const StepWindow& window = run.window;
  // With no step given, the window's first step is used. The bounds check below refuses anything
  // outside the window with exit status 2, so the narrowing to 32 bits further down always fits.
  const int64_t at = step.value_or(window.firstStep);
  if (at < window.firstStep || at > window.lastStep) {
    return Error{"step must be a number from " + std::to_string(window.firstStep) + " to " +
                     std::to_string(window.lastStep),
                 2};
  }
  const FloorChoice& floors = run.outputs.choices.floors;
  // Only the floors' records of that one step are read.
  Selection none = run.selection;
  none.selectedNodes.clear();
  none.selectedElements.clear();
  // The loop wants watched nodes in ascending order and hands back their records in that order, so
  // floorMotion finds each floor's record by binary search in this sorted copy.
  std::vector<int32_t> ascending = floors.nodes;
  std::sort(ascending.begin(), ascending.end());
  StepOutputs outputs;
  outputs.watchedNodes = ascending;
  std::vector<NodeMotionRecord> motion;
  outputs.observe = [&motion](const StepValues& values) { motion = values.watchedMotion; };
  auto files = openResultFiles(*run.files.system, run.files.motion, run.files.acceleration,
                               run.files.element);
  if (!files) return files.error();
  const auto only = static_cast<int32_t>(at);
  Status read = runSteps(StepRun{run.model,
                                 none,
                                 StepWindow{only, only, false},
                                 *files,
                                 std::move(outputs),
                                 {},
                                 StepLoopTuning{1, 0, ResultReading::blocks}});
  closeResultFiles(*files);
  if (!read.ok()) return read.error;
  const auto floorMotion = [&](std::size_t floor) -> const NodeMotionRecord& {
    const auto place = std::lower_bound(ascending.begin(), ascending.end(), floors.nodes[floor]);
    return motion[static_cast<std::size_t>(place - ascending.begin())];
  };
  // There are two horizontal directions when three components are shown, otherwise only X.
  const std::size_t directions = shownComponents(run.model.dofPerNode) == 3 ? 2 : 1;
  std::string json =
      "{\"firstStep\":" + std::to_string(window.firstStep) +
      ",\"lastStep\":" + std::to_string(window.lastStep) + ",\"step\":" + std::to_string(at) +
      ",\"time\":" + jsonReal(stepTimeValue(at, run.model.DT)) +
      ",\"directions\":" + (directions == 2 ? "[\"X\",\"Y\"]" : "[\"X\"]") + ",\"ratios\":[";
  for (std::size_t d = 0; d < directions; ++d) {
    json += d == 0 ? "[" : ",[";
    // Storey s runs from floor s to floor s + 1, so floors.nodes must hold one more entry than
    // heights. For example, upper 0.03 and lower 0.01 over a height of 3 give about 0.0067, and
    // swapping them gives -0.0067.
    for (std::size_t storey = 0; storey < floors.heights.size(); ++storey) {
      const float upper = floorMotion(storey + 1).displacement[d];
      const float lower = floorMotion(storey).displacement[d];
      const float ratio = driftRatio(upper, lower, floors.heights[storey]);
      if (storey > 0) json += ',';
      json += jsonReal(upper < lower ? -ratio : ratio);
    }
    json += ']';
  }
  return json + "]}";
}

}  // namespace tav
