/*
 * Turns value axes into pixel panels and writes their SVG pieces onto the end of a caller's
 * string. panelOver copies an axis's range and an area into a Panel. panelX and panelY map values
 * linearly to pixels, with y growing upward. writePanel draws grid lines and labels at the given
 * ticks, then the frame, the title and the axis names. writeLine and writeLegendLine append
 * polylines. No state is kept between calls.
 */
#include "suite/suite_picture.h"

#include <cmath>

namespace tav {

std::string axisName(const std::string& quantity, const std::string& unit,
                     const SvgValueAxis& axis) {
  // The scale text follows after a blank only when the writer gives one, and empty units drop
  // their brackets: "PID", "rad" and "×1e-3" give "PID (rad) ×1e-3".
  const std::string scale = svgScaleText(axis);
  return quantity + (unit.empty() ? "" : " (" + unit + ")") + (scale.empty() ? "" : " " + scale);
}

std::vector<PanelTick> valueTicks(const SvgValueAxis& axis) {
  std::vector<PanelTick> ticks;
  // A millionth of a step is added to the bound so that a last tick whose repeated sum lands just
  // above high is kept; low 0, step 0.1, high 0.3 reaches 0.30000000000000004 and still ticks. The
  // step must be above zero for the loop to end.
  for (double tick = axis.low; tick <= axis.high + axis.step * 1e-6; tick += axis.step) {
    ticks.push_back({tick, svgValueText(axis, tick)});
  }
  return ticks;
}

Panel panelOver(const SvgArea& area, const SvgValueAxis& x, double yLow, double yHigh) {
  Panel panel;
  panel.area = area;
  panel.xLow = x.low;
  panel.xHigh = x.high;
  panel.yLow = yLow;
  panel.yHigh = yHigh;
  return panel;
}

double panelX(const Panel& panel, double value) {
  // Linear map: with left 90, width 580 and x over 0..2, the value 0.5 lands at 90 + 0.25 × 580 =
  // 235. xLow equal to xHigh divides by zero.
  return panel.area.left + (value - panel.xLow) / (panel.xHigh - panel.xLow) * panel.area.width;
}

double panelY(const Panel& panel, double value) {
  // Pixel rows grow downward, so the offset is taken from the bottom edge: top 80, height 390, y
  // over 0..1 and 0.25 give 80 + 390 − 97.5 = 372.5.
  return panel.area.top + panel.area.height -
         (value - panel.yLow) / (panel.yHigh - panel.yLow) * panel.area.height;
}

void writePanel(std::string& svg, const Panel& panel, const std::vector<PanelTick>& xTicks,
                const std::vector<PanelTick>& yTicks, const PanelNames& names) {
  const SvgArea& a = panel.area;
  for (const PanelTick& tick : xTicks) {
    const double x = panelX(panel, tick.value);
    svgWriteGridLine(svg, x, x, a.top, a.top + a.height);
    // Labels sit centred 15 pixels below the frame's bottom edge.
    svgWriteText(svg, x, a.top + a.height + 15, "middle", svgEscaped(tick.label));
  }
  for (const PanelTick& tick : yTicks) {
    const double y = panelY(panel, tick.value);
    svgWriteGridLine(svg, a.left, a.left + a.width, y, y);
    // Right-aligned 6 pixels left of the frame; the 4 pixels lower the baseline toward the grid
    // line.
    svgWriteText(svg, a.left - 6, y + 4, "end", svgEscaped(tick.label));
  }
  // Drawn after the grid lines, so the frame paints over their ends.
  svg += "<rect " + std::string(svgLook(SvgLook::frame)) + " x=\"" + svgPixel(a.left) + "\" y=\"" +
         svgPixel(a.top) + "\" width=\"" + svgPixel(a.width) + "\" height=\"" + svgPixel(a.height) +
         "\"/>\n";
  svg += "<text " + std::string(svgLook(SvgLook::title)) + " x=\"" +
         svgPixel(a.left + a.width / 2) + "\" y=\"" + svgPixel(a.top - 10) +
         "\" text-anchor=\"middle\">" + svgEscaped(names.title) + "</text>\n";
  svgWriteText(svg, a.left + a.width / 2, a.top + a.height + 32, "middle", svgEscaped(names.x));
  const double yMiddle = a.top + a.height / 2;
  // Rotated by −90° about its own anchor, 44 pixels left of the frame, so the name reads upward,
  // centred on the panel's height.
  svg += "<text " + std::string(svgLook(SvgLook::text)) + " x=\"" + svgPixel(a.left - 44) +
         "\" y=\"" + svgPixel(yMiddle) + "\" text-anchor=\"middle\" transform=\"rotate(-90 " +
         svgPixel(a.left - 44) + " " + svgPixel(yMiddle) + ")\">" + svgEscaped(names.y) +
         "</text>\n";
}

void writeLine(std::string& svg, const std::vector<SvgPoint>& points, std::string_view colour,
               double width, std::string_view dash, const std::string& tooltip) {
  // An empty list writes nothing, not even the tooltip.
  if (points.empty()) return;
  svg += "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" stroke-width=\"" +
         svgNumber(width) + "\"";
  if (!dash.empty()) svg += " stroke-dasharray=\"" + std::string(dash) + "\"";
  svg += " points=\"";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) svg += ' ';
    svg += svgPixel(points[i].x) + "," + svgPixel(points[i].y);
  }
  svg += "\"><title>" + svgEscaped(tooltip) + "</title></polyline>\n";
}

void writeLegendLine(std::string& svg, double left, double y, std::string_view colour, double width,
                     std::string_view dash, const std::string& name) {
  // The swatch is 28 pixels long and its name starts 6 pixels past its end; the name also serves
  // as its tooltip.
  writeLine(svg, {{left, y}, {left + 28, y}}, colour, width, dash, name);
  svgWriteText(svg, left + 34, y + 4, "start", svgEscaped(name));
}

}  // namespace tav
