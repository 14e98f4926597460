#pragma once
// The panels of the suite's pictures (profiles, IDA curves, fragility functions), drawn with
// the pieces of the SVG writer: a frame with ticks on both axes, a title and axis names, and
// lines of a chosen width and dash.

#include <string>
#include <string_view>
#include <vector>

#include "outputs/svg_picture.h"

namespace tav {

/// The size of a picture of one panel (IDA curves, fragility functions) and its panel's area,
/// with room above for the legend.
inline constexpr double kOnePanelWidth = 720;
inline constexpr double kOnePanelHeight = 540;
inline constexpr SvgArea kOnePanelArea{90, 80, 580, 390};

/// An axis's name: the quantity, its unit in brackets and the labels' scale ("PID (rad) ×1e-3").
std::string axisName(const std::string& quantity, const std::string& unit,
                     const SvgValueAxis& axis);

/// A tick of an axis: where it lies and its label.
struct PanelTick {
  double value = 0;
  std::string label;
};

/// The ticks of a value axis, labelled as the writer labels them.
std::vector<PanelTick> valueTicks(const SvgValueAxis& axis);

/// A panel: its area in pixels and the values at its edges.
struct Panel {
  SvgArea area;
  double xLow = 0, xHigh = 1;
  double yLow = 0, yHigh = 1;
};

/// The panel over the axes' ranges.
Panel panelOver(const SvgArea& area, const SvgValueAxis& x, double yLow, double yHigh);

/// The pixel of a value on the horizontal and the vertical axis.
double panelX(const Panel& panel, double value);
double panelY(const Panel& panel, double value);

/// The names of a panel: a title above it, the horizontal axis's below it, the vertical
/// axis's along its left side; all plain texts (escaped here).
struct PanelNames {
  std::string title;
  std::string x;
  std::string y;
};

/// Grid lines and labels at the ticks, the frame and the names.
void writePanel(std::string& svg, const Panel& panel, const std::vector<PanelTick>& xTicks,
                const std::vector<PanelTick>& yTicks, const PanelNames& names);

/// A line through the points (pixels) of a colour, width and dash ("" solid), with a tooltip
/// (plain text, escaped here).
void writeLine(std::string& svg, const std::vector<SvgPoint>& points, std::string_view colour,
               double width, std::string_view dash, const std::string& tooltip);

/// One legend line: a short line of a colour, width and dash, and its name (plain text).
void writeLegendLine(std::string& svg, double left, double y, std::string_view colour, double width,
                     std::string_view dash, const std::string& name);

}  // namespace tav
