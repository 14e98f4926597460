#pragma once
// The time histories of a selection as one SVG picture: a panel per quantity, a curve per node
// component or element. Each curve keeps, per pixel column, the lowest and the highest value of
// the steps that fall in it, so thousands of steps draw as a few hundred points and no peak is
// lost; memory does not grow with the number of steps.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/model_data.h"
#include "model/selection.h"
#include "outputs/series.h"
#include "report/report_file.h"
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
};

/// An empty picture for the selection and the steps of the window.
Plot makePlot(const ModelData& model, const Selection& selection, const StepWindow& window);

/// Takes one step's values in.
void observePlot(Plot& plot, const StepValues& values);

/// Writes the picture as an SVG document.
void writePlotSvg(ReportFile& out, const Plot& plot);

// Pieces of the SVG writer that the spectra's picture draws with too.

/// A text with the characters that markup reserves escaped.
std::string svgEscaped(std::string_view text);
/// A pixel coordinate with one decimal.
std::string svgPixel(double value);
/// A number as the axes label it.
std::string svgNumber(double value);
/// A tick spacing of 1, 2 or 5 times a power of ten giving about five ticks over low..high.
double svgTickStep(double low, double high);
/// A tick label in the one style of an axis over low..high with ticks `step` apart.
std::string svgTickText(double value, double low, double high, double step);
/// The presentation attributes of the writer's kinds of element.
enum class SvgLook { text, title, grid, frame, line };
/// The attributes of one kind, as `name="value"` pairs.
std::string_view svgLook(SvgLook look);
/// The colour of curve `index`, from the writer's palette.
std::string_view svgColour(std::size_t index);
/// The document's start: the XML declaration, the svg element and a white ground.
std::string svgDocumentStart(double width, double height);

}  // namespace tav
