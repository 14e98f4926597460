#pragma once
// The storey drifts as one SVG picture, as it is handed in beside the drift table: a panel per
// horizontal direction, the storeys up the side and the drift ratio across, the peak ratio of
// each storey as a stepped profile, the residual one dashed and the limit as a vertical line.

#include <optional>
#include <string>

#include "model/model_data.h"
#include "outputs/demands.h"
#include "outputs/output_unit.h"

namespace tav {

/// The picture of the tracker's drifts, with the limit when one is given, titles in the
/// language chosen.
std::string driftPlotSvg(const DemandTracker& tracker, std::optional<float> limit, bool isRomanian);

OutputFeed startDriftPlot(const OutputRun& run, std::span<const int32_t> watched,
                          SharedGathering& shared, OutputWriter& out);

/// The drift picture is SVG, named so.
std::optional<std::string> driftPlotNameFault(const std::string& given);

/// The picture of the drifts as one of the outputs; it shares the floors' tracker with the
/// drift table and the demand file.
inline constexpr OutputUnit kDriftPlotOutput{
    .name = {"the picture of the drifts", "the file of the picture of the drifts", 0},
    .option = "--drift-plot",
    .closingLine = {.english = " * Drift plot in file: ",
                    .romanian = " * Graficul deplasarilor relative de nivel in fisierul: "},
    .download = "drift.svg",
    .contentType = "image/svg+xml",
    .needsSelection = false,
    .nameFault = driftPlotNameFault,
    .watches = floorNodes,
    .start = startDriftPlot,
};

}  // namespace tav
