#pragma once
// The pieces of tav's small SVG writer that every picture draws with: texts and numbers, the value
// axis with its headroom and scale, the styles of the curves, their markers and their legend.
// Every look is given as attributes on the element itself and no element carries a class, so
// renderers without style sheets (ImageMagick's own) draw the same picture as a browser.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/texts.h"

namespace tav {

/// A text with the characters that markup reserves escaped, the model's bytes made UTF-8.
std::string svgEscaped(std::string_view text);
/// A pixel coordinate with one decimal.
std::string svgPixel(double value);
/// A number as its shortest single-precision text.
std::string svgNumber(double value);
/// A time or period in seconds to six significant digits, without a step's rounding noise.
std::string svgSeconds(double value);

/// A tick spacing of 1, 2 or 5 times a power of ten giving about five ticks over low..high.
double svgTickStep(double low, double high);
/// A tick label in plain decimals, as many as ticks `step` apart need.
std::string svgPlainTickText(double value, double step);

/// A value axis: the values' range with headroom, ending on ticks `step` apart, its labels
/// divided by 10^scale (a multiple of three; 0 leaves them as they are).
struct SvgValueAxis {
  double low = 0;
  double high = 1;
  double step = 1;
  int scale = 0;
};
/// The axis over values low..high: a twentieth of their span beyond each end, rounded out to the
/// next tick, so no peak lies on the frame; values from 10^4 up or below 10^-2 are scaled.
SvgValueAxis svgValueAxis(double low, double high);
/// The label of the tick at `value`.
std::string svgValueText(const SvgValueAxis& axis, double value);
/// The factor the labels are to be multiplied by ("×1e3"), or nothing.
std::string svgScaleText(const SvgValueAxis& axis);

/// The grid lines and labels of a value axis over a plot area (left, top, width, height), and
/// the scale's factor above the labels at `scaleY`.
struct SvgArea {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};
void svgWriteValueAxis(std::string& svg, const SvgValueAxis& axis, const SvgArea& area,
                       double scaleY);

/// The presentation attributes of the writer's kinds of element.
enum class SvgLook { text, title, grid, frame, extreme };
/// The attributes of one kind, as `name="value"` pairs.
std::string_view svgLook(SvgLook look);

/// A text of the writer's text look at x, y; anchor "start", "middle" or "end".
void svgWriteText(std::string& svg, double x, double y, std::string_view anchor,
                  const std::string& escapedText);
/// A line of the grid from x1, y1 to x2, y2.
void svgWriteGridLine(std::string& svg, double x1, double x2, double y1, double y2);

/// Where a picture of panels stacked one above another puts things, in pixels: each panel's plot
/// area and, to its right, the panel's legend.
struct SvgPanelLayout {
  double width = 1060;  ///< of the whole picture
  double left = 90;     ///< of the plot area: room for the value labels
  double plotWidth = 640;
  double plotTop = 34;  ///< from the top of the panel: room for its title
  double plotHeight = 220;
  double panelGap = 54;  ///< below the plot: tick labels and the axis label
  constexpr double legendLeft() const { return left + plotWidth + 30; }
};

/// The document's start: the XML declaration, the svg element and a white ground.
std::string svgDocumentStart(double width, double height);

/// One curve's style: a colour, a dash and a marker. Styles 0 .. kSvgDistinctStyles - 1 differ
/// pairwise; every later one is the one grey style of the curves that are not told apart.
struct SvgCurveStyle {
  std::string_view colour;
  std::string_view dash;  ///< empty for a solid line
  int marker = 0;         ///< 0 none, else a filled square, triangle or diamond
  bool distinct = true;
};
/// Dashes of the styles: style i has dash i % kSvgDashes, so curves 3n, 3n+1, 3n+2 share colour
/// and marker and differ in their dash.
inline constexpr std::size_t kSvgDashes = 3;
inline constexpr std::size_t kSvgDistinctStyles = 120;
SvgCurveStyle svgCurveStyle(std::size_t index);
/// The same styles in another order, the colour changing first: for curves that stand alone
/// (elements), so that the first ten differ in colour.
SvgCurveStyle svgColourFirstStyle(std::size_t index);

/// A point of a curve, in pixels.
struct SvgPoint {
  double x = 0;
  double y = 0;
};

/// Draws one piece of a curve (a dot when it has one point), its markers among the points, with
/// the curve's name as the tooltip. `index` staggers the markers of the curves.
void svgWriteCurve(std::string& svg, const std::vector<SvgPoint>& points,
                   const SvgCurveStyle& style, std::size_t index, const std::string& name);

/// One line of a legend: a style and the curve's name, as written by svgEscaped.
struct SvgLegendEntry {
  SvgCurveStyle style;
  std::string name;
};
/// The lines the legend of these entries takes.
std::size_t svgLegendLines(const std::vector<SvgLegendEntry>& entries);
/// Writes a legend at left, top: an entry per distinct curve, then, when there are more, one
/// grey key naming the first and last of the rest and how many are not told apart.
void svgWriteLegend(std::string& svg, double left, double top,
                    const std::vector<SvgLegendEntry>& entries, const LanguageTexts& texts);
/// The height of a legend line.
inline constexpr double kSvgLegendLine = 16;

/// Marks an extreme value of a panel at x, y with a ring.
void svgWriteExtremeMark(std::string& svg, double x, double y);

}  // namespace tav
