#pragma once
// The storey drifts over the height at one step, for the page's slider: read from that step's
// records of the floor nodes alone.

#include <cstdint>
#include <optional>
#include <string>

#include "driver/batch.h"
#include "model/error.h"

namespace tav {

/// The JSON of the drift ratios at `step` (the window's first when none) of the run's floors
/// and storey heights: per horizontal direction, storey by storey from the ground, the ratio the
/// drift table takes (|upper - lower| / height, rounded once to single precision) with the sign
/// of upper - lower. A step outside the window is refused (exit status 2); a missing record ends
/// it as it ends the batch command.
Expected<std::string> driftProfileJson(const CheckedBatch& run, std::optional<int64_t> step);

}  // namespace tav
