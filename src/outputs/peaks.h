#pragma once
// The peak table: for every selected node component and element, the maximum, the minimum and
// the largest absolute value over the reported steps, with the step and time of each.

#include <array>
#include <cstdint>
#include <vector>

#include "model/model_data.h"
#include "model/selection.h"
#include "outputs/output_unit.h"
#include "outputs/series.h"
#include "platform/output_writer.h"
#include "results/step_loop.h"

namespace tav {

/// One extreme of a series: its value and the first step where it occurs.
struct Extreme {
  float value = 0.0f;
  int32_t step = 0;
  float time = 0.0f;
  bool found = false;  ///< false while no number (NaN is none) has been seen
};

/// The three extremes of one series of values, and its values that are not a number.
struct SeriesPeaks {
  Extreme maximum;
  Extreme minimum;
  Extreme largestAbsolute;
  int64_t notNumbers = 0;
  int32_t firstNotNumberStep = 0;
};

/// Peaks of every series of a selection, filled step by step in step order. Node series are
/// stored node by node, component by component (K per node).
struct PeakTable {
  int K = 3;
  std::array<std::vector<SeriesPeaks>, kQuantityCount> series;  ///< by Quantity
  int64_t steps = 0;                                            ///< steps that brought values
  int32_t firstStep = 0;
  int32_t lastStep = 0;
  float firstTime = 0.0f;
  float lastTime = 0.0f;
};

/// An empty table sized for the selection.
PeakTable makePeakTable(const ModelData& model, const Selection& selection);

/// Takes one step's values in, when it brought any (a step that the end of a result file cut
/// before its first record is no reported step); a later step replaces an extreme only when it
/// is strictly beyond it, so ties keep their first occurrence. A value that is not a number is
/// counted.
void observePeaks(PeakTable& table, const StepValues& values);

/// Writes the table as text lines (CR LF) in the selection's language, with units.
void writePeakTable(OutputWriter& out, const PeakTable& table, const ModelData& model,
                    const Selection& selection);

OutputFeed startPeaks(const OutputRun& run, std::span<const int32_t> watched,
                      SharedGathering& shared, OutputWriter& out);

/// The peak table as one of the outputs, written once the pass is over.
inline constexpr OutputUnit kPeaksOutput{
    .name = {"the peak table", "the peak table file", 0},
    .option = "--peaks",
    .closingLine = {.english = " * Peak values in file: ",
                    .romanian = " * Valorile extreme in fisierul: "},
    .download = "peaks.txt",
    .contentType = "text/plain",
    .start = startPeaks,
};

}  // namespace tav
