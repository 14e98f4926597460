#pragma once
// The response spectra as one SVG picture: a panel per component, psa against the period on a
// logarithmic axis, a curve per node and damping (the broadened one dashed beside it).

#include <optional>
#include <string>

#include "model/model_data.h"
#include "outputs/output_unit.h"
#include "outputs/spectra_table.h"

namespace tav {

/// The picture of the tracker's spectra, titles in the language chosen.
std::string spectraPlotSvg(const SpectraTracker& tracker, const ModelData& model, bool isRomanian);

/// A name that does not end in .svg, which a viewer would not open as a picture.
std::optional<std::string> spectraPlotNameFault(const std::string& given);

OutputFeed startSpectraPlot(const OutputRun& run, std::span<const int32_t> watched,
                            SharedGathering& shared, OutputWriter& out);

/// The picture of the spectra as one of the outputs; it shares the bank with the table.
inline constexpr OutputUnit kSpectraPlotOutput{
    .name = {"the picture of the spectra", "the file of the picture of the spectra", 0},
    .option = "--spectra-plot",
    .closingLine = {.english = " * Spectra plot in file: ",
                    .romanian = " * Graficul spectrelor in fisierul: "},
    .download = "spectra.svg",
    .contentType = "image/svg+xml",
    .nameFault = spectraPlotNameFault,
    .start = startSpectraPlot,
};

}  // namespace tav
