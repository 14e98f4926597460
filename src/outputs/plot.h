#pragma once
// The time histories of a selection as one SVG picture: a panel per quantity, a curve per node
// component or element. Each curve keeps, per pixel column, the lowest and the highest value of
// the steps that fall in it, so thousands of steps draw as a few hundred points and no peak is
// lost; memory does not grow with the number of steps.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_data.h"
#include "model/selection.h"
#include "outputs/output_unit.h"
#include "outputs/series.h"
#include "platform/output_writer.h"
#include "results/step_loop.h"

namespace tav {

/// The lowest and highest value of one pixel column of a curve, each with its step.
struct PlotColumn {
  float low = 0.0f;
  float high = 0.0f;
  int32_t lowStep = 0;
  int32_t highStep = 0;
  bool found = false;
  bool gap = false;  ///< a value that is not a number (or is infinite) fell in the column
};

/// One curve: its legend text.
struct PlotCurve {
  std::string label;
};

/// One panel: a quantity with its unit, its curves and their columns. The cells of one column
/// lie together (cells[column x curves + curve]), so one step's values land side by side.
struct PlotPanel {
  std::string title;
  std::vector<PlotCurve> curves;
  std::vector<PlotColumn> cells;
};

/// The picture being filled, step by step.
struct Plot {
  std::array<PlotPanel, kQuantityCount> panels;  ///< by Quantity; empty ones are not drawn
  int K = 3;
  int32_t firstStep = 0;
  int32_t lastStep = -1;
  float DT = 0.0f;
  int columns = 0;
  std::string timeLabel;
  bool isRomanian = false;  ///< the language of the legend's words
};

/// An empty picture for the selection and the steps of the window.
Plot makePlot(const ModelData& model, const Selection& selection, const StepWindow& window);

/// Takes one step's values in.
void observePlot(Plot& plot, const StepValues& values);

/// Writes the picture as an SVG document.
void writePlotSvg(OutputWriter& out, const Plot& plot);

OutputFeed startPlot(const OutputRun& run, std::span<const int32_t> watched,
                     SharedGathering& shared, OutputWriter& out);

/// A picture is always SVG: a name that promises another format would mislead whoever opens it.
/// `option` and `what` name the picture in the refusal.
std::optional<std::string> svgNameFault(std::string_view option, std::string_view what,
                                        const std::string& given);
std::optional<std::string> plotNameFault(const std::string& plot);

/// The plot as one of the outputs, drawn once the pass is over.
inline constexpr OutputUnit kPlotOutput{
    .name = {"the plot", "the plot file", 0},
    .option = "--plot",
    .closingLine = {.english = " * Plot in file: ", .romanian = " * Graficul in fisierul: "},
    .download = "plot.svg",
    .contentType = "image/svg+xml",
    .nameFault = plotNameFault,
    .start = startPlot,
};

}  // namespace tav
