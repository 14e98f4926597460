#pragma once
// The values of one step as the step loop offers them to every output.

#include <cstdint>
#include <vector>

#include "model/result_records.h"

namespace tav {

/// The values of one element row as the report shows them.
struct ElementValues {
  float SIGMA = 0.0f;
  int32_t IND = 0;
  int32_t SLOPE = 0;
};

/// How far a step was read: the pass a missing record or an element without a group stopped it
/// in (the passes of the records read before it are whole), or all of them.
enum class StepReach : uint8_t { motion, acceleration, elements, whole };

/// The values read at one step, in the order of the selection's lists. A list is shorter than
/// its selection only at the step where a missing record or an element without a group stopped
/// the loop (`reached` then names the pass it stopped in).
struct StepValues {
  int32_t step = 0;
  float time = 0.0f;
  StepReach reached = StepReach::whole;
  std::vector<NodeMotionRecord> motion;
  std::vector<NodeAccelerationRecord> acceleration;
  std::vector<ElementValues> elements;
  /// The records of the watched nodes (nodes read beside the selection for some outputs),
  /// ascending. A step whose lists are shorter than their nodes is the one where a missing
  /// record stopped the loop.
  std::vector<NodeMotionRecord> watchedMotion;
  std::vector<NodeAccelerationRecord> watchedAcceleration;
};

/// False for a step that the end of a result file cut before the first record of the selection.
inline bool broughtValues(const StepValues& values) {
  return !values.motion.empty() || !values.acceleration.empty() || !values.elements.empty();
}

}  // namespace tav
