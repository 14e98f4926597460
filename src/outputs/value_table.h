#pragma once
// The values of the reported steps in long form, one value per line, for spreadsheets and
// scripts: step,time,quantity,id,component,value,unit.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model_data.h"
#include "model/selection.h"
#include "outputs/output_unit.h"
#include "platform/output_writer.h"
#include "results/step_loop.h"

namespace tav {

/// The fixed parts of every line of one step, prepared once for the selection.
struct ValueTableLayout {
  std::vector<std::string> middles;   ///< ",quantity,id,component," of each value, in line order
  std::vector<std::string> suffixes;  ///< ",unit" and the line end of each value
  int K = 3;
  std::size_t nodes = 0;  ///< selected nodes
  float DT = 0.0f;        ///< the time step, for each step's time text
};

/// The header line of the table.
inline constexpr std::string_view kValueTableHeader = "step,time,quantity,id,component,value,unit";

/// Prepares the lines' fixed parts; quantities and components are named in English always.
ValueTableLayout makeValueTableLayout(const ModelData& model, const Selection& selection);

/// The text of a step's time in every output that writes the shortest texts: the shortest text
/// of the time the step stands for, the step times DT as DT's own shortest text says (step 582
/// of DT 0.01 is 5.82, not the float product's 5.8199997); returns its length (at most 16).
std::size_t stepTimeTo(char* out, int64_t step, float DT);

/// The time a step stands for, as stepTimeTo writes it.
float stepTimeValue(int64_t step, float DT);

/// A field as a spreadsheet reads it: quoted when it holds a comma, a quote or a line end; a
/// text a spreadsheet would run as a formula (one that begins with =, +, -, @, a tab or a
/// carriage return and is not a number) gets a quote mark before it, so it stays text.
std::string csvField(std::string_view text);

/// Appends the lines of one step's values (as many as the step holds).
void writeValueTableStep(OutputWriter& out, const ValueTableLayout& layout,
                         const StepValues& values);

OutputFeed startValues(const OutputRun& run, std::span<const int32_t> watched,
                       SharedGathering& shared, OutputWriter& out);

/// The table of values as one of the outputs: a text per step, formatted with the report's chunks.
inline constexpr OutputUnit kValuesOutput{
    .name = {"the table of values", "the file of the table of values", 0},
    .option = "--csv",
    .closingLine = {.english = " * Values in file: ", .romanian = " * Valorile in fisierul: "},
    .download = "values.csv",
    .contentType = "text/csv",
    .start = startValues,
};

}  // namespace tav
