#pragma once
// Floor response spectra of the selected nodes' accelerations: the oscillators advance as the
// steps pass (nothing of the histories is kept), and at the end the table of spectra is written
// line by line in long form: damping,period,quantity,id,component,value,unit.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_data.h"
#include "model/selection.h"
#include "outputs/output_unit.h"
#include "results/step_loop.h"
#include "spectra/oscillators.h"

namespace tav {

struct OutputWriter;

/// What the spectra are computed for.
struct SpectraChoice {
  std::vector<double> dampings = {0.05};
  std::vector<double> periods;                ///< ascending, each once
  std::optional<double> broadening;           ///< --broaden: the relative widening in period
  std::array<std::vector<double>, 3> ground;  ///< by component: a value per analysis step, or none
};

/// The oscillators of every selected node component, fed step by step.
struct SpectraTracker {
  SpectraChoice choice;
  int K = 3;
  std::vector<int32_t> nodes;
  OscillatorBank bank;
  std::vector<double> inputs;   ///< one step's inputs, node by node, component by component
  std::vector<bool> nonFinite;  ///< channels that met a value that is not a number
  int64_t steps = 0;            ///< whole steps taken in
};

/// The header line of the table.
inline constexpr std::string_view kSpectraTableHeader =
    "damping,period,quantity,id,component,value,unit";

/// Oscillators at rest for the selected nodes.
SpectraTracker makeSpectraTracker(const ModelData& model, const Selection& selection,
                                  SpectraChoice choice);

/// Takes one step in; a step without all the selected nodes' accelerations is left out.
void observeSpectra(SpectraTracker& tracker, const StepValues& values);

/// Writes the table of spectra (with its header), CR LF line ends, line by line from the peaks; a
/// channel that met a value that is not a number has nan throughout.
void writeSpectraTable(OutputWriter& writer, const SpectraTracker& tracker, const ModelData& model);

/// What the spectra and their picture gather together: one bank of oscillators.
OutputFeed spectraFeed(const OutputRun& run, SharedGathering& shared);

/// The bank stepped over its last part block, once, whichever output is written first.
const SpectraTracker& settledSpectra(SpectraGathering& spectra);

OutputFeed startSpectra(const OutputRun& run, std::span<const int32_t> watched,
                        SharedGathering& shared, OutputWriter& out);

/// The table of response spectra as one of the outputs.
inline constexpr OutputUnit kSpectraOutput{
    .name = {"the table of spectra", "the file of the table of spectra", 0},
    .option = "--spectra",
    .closingLine = {.english = " * Response spectra in file: ",
                    .romanian = " * Spectrele de raspuns in fisierul: "},
    .download = "spectra.csv",
    .contentType = "text/csv",
    .start = startSpectra,
};

}  // namespace tav
