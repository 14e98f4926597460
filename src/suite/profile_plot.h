#pragma once
// The picture of the profiles: a panel per demand type and direction, the storey or floor up
// the side, a thin line per run, the median bold, the 84th percentile dashed, the mean, and
// the limit as a vertical line.

#include <string>
#include <vector>

#include "suite/collect_specs.h"
#include "suite/profiles.h"

namespace tav {

/// The SVG document; `labels` name the runs of the profiles' `runs`, in their order.
std::string profilesSvg(const std::vector<Profile>& profiles,
                        const std::vector<std::string>& labels,
                        const std::vector<DemandThreshold>& limits);

}  // namespace tav
