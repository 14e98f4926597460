#pragma once
// The response spectra as one SVG picture: a panel per component, psa against the period on a
// logarithmic axis, a curve per node and damping (the broadened one dashed beside it).

#include <string>

#include "model/model_data.h"
#include "outputs/spectra_table.h"

namespace tav {

/// The picture of the tracker's spectra, titles in the language chosen.
std::string spectraPlotSvg(const SpectraTracker& tracker, const ModelData& model, bool isRomanian);

}  // namespace tav
