#pragma once
// The command-line choices of the drift table and the demand file: the floors, the storey
// heights and the drift limit, checked against the model.

#include <cstdint>
#include <optional>
#include <string_view>

#include "model/error.h"
#include "outputs/demands.h"

namespace tav {

/// Reads --floors (node numbers from the ground up, each in 1..nodeCount and once, at least
/// two) and --storey-heights (one height for every storey, or one per storey, each above 0);
/// refusals have exit status 2.
Expected<FloorChoice> parseFloorChoice(std::string_view floors, std::string_view heights,
                                       int32_t nodeCount);

/// Reads --drift-limit: a ratio above 0; nothing when the text is empty.
Expected<std::optional<float>> parseDriftLimit(std::string_view text);

}  // namespace tav
