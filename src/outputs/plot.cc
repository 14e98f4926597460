#include "outputs/plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/texts.h"
#include "model/utf8_text.h"
#include "report/step_tables.h"

namespace tav {

namespace {

// Geometry of the picture, in pixels.
constexpr int kPlotColumns = 640;
constexpr double kWidth = 1000;
constexpr double kPlotLeft = 90;
constexpr double kPlotWidth = kPlotColumns;
constexpr double kLegendLeft = kPlotLeft + kPlotWidth + 30;
constexpr double kPlotTop = 34;  // from the top of the panel
constexpr double kPlotHeight = 200;
constexpr double kPanelGap = 54;  // below the plot: tick labels and the time axis label
constexpr double kLegendLine = 16;

constexpr std::string_view kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                         "#8c564b", "#e377c2", "#17becf", "#7f7f7f", "#bcbd22"};
// The look of each kind of element, as presentation attributes on the element itself, so that a
// viewer without style sheets draws the same picture.
constexpr std::string_view kTextLook = "font-family=\"sans-serif\" font-size=\"12\" fill=\"#222\"";
constexpr std::string_view kTitleLook =
    "font-family=\"sans-serif\" font-size=\"13\" font-weight=\"bold\" fill=\"#222\"";
constexpr std::string_view kGridLook = "fill=\"none\" stroke=\"#ddd\" stroke-width=\"1\"";
constexpr std::string_view kFrameLook = "fill=\"none\" stroke=\"#444\" stroke-width=\"1\"";
constexpr std::string_view kLineLook = "fill=\"none\" stroke-width=\"1.2\"";

// Components of one node share its colour and differ in their dashes.
constexpr std::string_view kDashes[] = {"", "6 3", "2 2"};

std::string numberText(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, static_cast<float>(value));
  return std::string(text, result.ptr);
}

// Pixel coordinates with one decimal.
std::string pixel(double value) {
  return numberText(std::round(value * 10.0) / 10.0);
}

// XML text in UTF-8: the model's bytes by the one rule for them, markup characters escaped and
// control characters, which XML does not allow, shown as U+FFFD.
std::string escaped(std::string_view bytes) {
  std::string out;
  for (char c : utf8FromModelText(bytes)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\t':
      case '\n':
      case '\r':
        out += c;
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\xEF\xBF\xBD";
        } else {
          out += c;
        }
    }
  }
  return out;
}

struct Range {
  double low = 0;
  double high = 0;
};

// A tick spacing of 1, 2 or 5 times a power of ten giving about five ticks over the range.
double tickStep(const Range& range) {
  const double span = range.high - range.low;
  const double rough = span / 5;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= rough) return factor * power;
  }
  return 10 * power;
}

// The tick labels of one axis in one style: plain decimals, as many as the tick spacing needs,
// or, for numbers from a million up or below a thousandth, all in exponent form with as many
// digits as the spacing needs.
struct AxisStyle {
  std::chars_format format = std::chars_format::fixed;
  int precision = 0;
};

AxisStyle axisStyle(const Range& range, double step) {
  const int stepPower = static_cast<int>(std::floor(std::log10(step) + 1e-9));
  const double largest = std::max(std::fabs(range.low), std::fabs(range.high));
  const int largestPower =
      largest > 0 ? static_cast<int>(std::floor(std::log10(largest) + 1e-9)) : stepPower;
  if (largestPower >= 6 || largestPower < -3) {
    return {std::chars_format::scientific, std::max(0, largestPower - stepPower)};
  }
  return {std::chars_format::fixed, std::max(0, -stepPower)};
}

std::string tickText(double value, const AxisStyle& style) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, style.format, style.precision);
  return std::string(text, result.ptr);
}

Range valueRange(const PlotPanel& panel) {
  Range range{HUGE_VAL, -HUGE_VAL};
  for (const PlotColumn& column : panel.cells) {
    if (!column.found) continue;
    for (float value : {column.low, column.high}) {
      if (!std::isfinite(value)) continue;
      range.low = std::min(range.low, static_cast<double>(value));
      range.high = std::max(range.high, static_cast<double>(value));
    }
  }
  if (range.low > range.high) return {-1, 1};
  if (range.low == range.high) {
    const double margin = range.low == 0 ? 1 : std::fabs(range.low) * 0.1;
    return {range.low - margin, range.high + margin};
  }
  return range;
}

void addPanel(Plot& plot, Quantity quantity, std::string title, std::size_t curves) {
  PlotPanel& panel = plot.panels[static_cast<std::size_t>(quantity)];
  panel.title = std::move(title);
  panel.curves.resize(curves);
  panel.cells.resize(curves * static_cast<std::size_t>(plot.columns));
}

void labelNodeCurves(PlotPanel& panel, const Selection& selection, std::string_view word, int K) {
  const auto k = static_cast<std::size_t>(K);
  for (std::size_t i = 0; i < panel.curves.size(); ++i) {
    panel.curves[i].label = std::string(word) + " " +
                            std::to_string(selection.selectedNodes[i / k]) + " " +
                            std::string(kComponentNames[i % k]);
  }
}

struct Frame {
  double top;
  double timeLow;
  double timeHigh;
  Range values;
};

double xOf(const Frame& frame, double time) {
  if (frame.timeHigh <= frame.timeLow) return kPlotLeft + kPlotWidth / 2;
  return kPlotLeft + (time - frame.timeLow) / (frame.timeHigh - frame.timeLow) * kPlotWidth;
}

double yOf(const Frame& frame, double value) {
  const double clamped = std::clamp(value, frame.values.low, frame.values.high);
  return frame.top + kPlotTop + kPlotHeight -
         (clamped - frame.values.low) / (frame.values.high - frame.values.low) * kPlotHeight;
}

void writeTicks(std::string& svg, const Frame& frame) {
  const double top = frame.top + kPlotTop;
  const double bottom = top + kPlotHeight;
  const double valueStep = tickStep(frame.values);
  const AxisStyle valueStyle = axisStyle(frame.values, valueStep);
  for (double tick = std::ceil(frame.values.low / valueStep) * valueStep;
       tick <= frame.values.high + valueStep * 1e-6; tick += valueStep) {
    const double shown = std::fabs(tick) < valueStep * 1e-6 ? 0 : tick;
    const std::string y = pixel(yOf(frame, shown));
    svg += "<line class=\"grid\" " + std::string(kGridLook) + " x1=\"" + pixel(kPlotLeft) +
           "\" x2=\"" + pixel(kPlotLeft + kPlotWidth) + "\" y1=\"" + y + "\" y2=\"" + y + "\"/>\n";
    svg += "<text " + std::string(kTextLook) + " x=\"" + pixel(kPlotLeft - 6) + "\" y=\"" +
           pixel(yOf(frame, shown) + 4) + "\" text-anchor=\"end\">" + tickText(shown, valueStyle) +
           "</text>\n";
  }
  const Range times{frame.timeLow,
                    frame.timeHigh > frame.timeLow ? frame.timeHigh : frame.timeLow + 1};
  const double timeStep = tickStep(times);
  const AxisStyle timeStyle = axisStyle(times, timeStep);
  for (double tick = std::ceil(times.low / timeStep) * timeStep;
       tick <= frame.timeHigh + timeStep * 1e-6; tick += timeStep) {
    const std::string x = pixel(xOf(frame, tick));
    svg += "<line class=\"grid\" " + std::string(kGridLook) + " x1=\"" + x + "\" x2=\"" + x +
           "\" y1=\"" + pixel(top) + "\" y2=\"" + pixel(bottom) + "\"/>\n";
    svg += "<text " + std::string(kTextLook) + " x=\"" + x + "\" y=\"" + pixel(bottom + 16) +
           "\" text-anchor=\"middle\">" +
           tickText(std::fabs(tick) < timeStep * 1e-6 ? 0 : tick, timeStyle) + "</text>\n";
  }
}

// The pixel points of one unbroken piece of a curve, as the text of a points attribute.
struct CurvePiece {
  std::string points;
  std::size_t count = 0;
  std::string x, y;  ///< the last point
};

// The curve's points in step order, per column its low and high value, the earlier step first;
// a column that met a value that is not a number stands apart, so the curve has a gap there.
std::vector<CurvePiece> curvePieces(const Plot& plot, const PlotPanel& panel, std::size_t curve,
                                    const Frame& frame) {
  std::vector<CurvePiece> pieces(1);
  auto add = [&](int32_t step, float value) {
    CurvePiece& piece = pieces.back();
    piece.x = pixel(xOf(frame, static_cast<double>(static_cast<float>(step) * plot.DT)));
    piece.y = pixel(yOf(frame, value));
    if (piece.count++ > 0) piece.points += ' ';
    piece.points += piece.x + "," + piece.y;
  };
  auto cut = [&pieces] {
    if (pieces.back().count > 0) pieces.emplace_back();
  };
  for (std::size_t cell = curve; cell < panel.cells.size(); cell += panel.curves.size()) {
    const PlotColumn& column = panel.cells[cell];
    if (column.gap) cut();
    if (column.found) {
      const bool lowFirst = column.lowStep <= column.highStep;
      add(lowFirst ? column.lowStep : column.highStep, lowFirst ? column.low : column.high);
      if (column.lowStep != column.highStep) {
        add(lowFirst ? column.highStep : column.lowStep, lowFirst ? column.high : column.low);
      }
    }
    if (column.gap) cut();
  }
  if (pieces.back().count == 0) pieces.pop_back();
  return pieces;
}

// A piece of one point draws as a dot, which every viewer shows; a line of one point shows as
// nothing.
void writeCurve(std::string& svg, const std::vector<CurvePiece>& pieces, const std::string& look,
                std::string_view colour, const std::string& title) {
  for (const CurvePiece& piece : pieces) {
    if (piece.count == 1) {
      svg += "<circle class=\"marker\" fill=\"" + std::string(colour) + "\" stroke=\"none\" cx=\"" +
             piece.x + "\" cy=\"" + piece.y + "\" r=\"2.5\"><title>" + title +
             "</title></circle>\n";
    } else {
      svg += "<polyline class=\"curve\" " + look + " points=\"" + piece.points + "\"><title>" +
             title + "</title></polyline>\n";
    }
  }
}

double panelHeight(const PlotPanel& panel) {
  const double legend = kPlotTop + kLegendLine * static_cast<double>(panel.curves.size());
  return std::max(kPlotTop + kPlotHeight, legend) + kPanelGap;
}

void writePanel(std::string& svg, const Plot& plot, const PlotPanel& panel, std::size_t quantity,
                double top) {
  const Frame frame{top, static_cast<double>(static_cast<float>(plot.firstStep) * plot.DT),
                    static_cast<double>(static_cast<float>(plot.lastStep) * plot.DT),
                    valueRange(panel)};
  svg += "<g class=\"panel\" id=\"panel-" + std::to_string(quantity) + "\">\n";
  svg += "<text class=\"title\" " + std::string(kTitleLook) + " x=\"" + pixel(kPlotLeft) +
         "\" y=\"" + pixel(top + 20) + "\">" + escaped(panel.title) + "</text>\n";
  writeTicks(svg, frame);
  svg += "<rect class=\"frame\" " + std::string(kFrameLook) + " x=\"" + pixel(kPlotLeft) +
         "\" y=\"" + pixel(top + kPlotTop) + "\" width=\"" + pixel(kPlotWidth) + "\" height=\"" +
         pixel(kPlotHeight) + "\"/>\n";
  svg += "<text " + std::string(kTextLook) + " x=\"" + pixel(kPlotLeft + kPlotWidth / 2) +
         "\" y=\"" + pixel(top + kPlotTop + kPlotHeight + 36) + "\" text-anchor=\"middle\">" +
         escaped(plot.timeLabel) + "</text>\n";
  const bool nodeCurves = quantity != static_cast<std::size_t>(Quantity::sigma);
  const auto k = static_cast<std::size_t>(plot.K);
  for (std::size_t i = 0; i < panel.curves.size(); ++i) {
    const std::size_t colour = (nodeCurves ? i / k : i) % std::size(kColours);
    const std::string_view dash = nodeCurves ? kDashes[i % k] : "";
    std::string style =
        std::string(kLineLook) + " stroke=\"" + std::string(kColours[colour]) + "\"";
    if (!dash.empty()) style += " stroke-dasharray=\"" + std::string(dash) + "\"";
    const std::string label = escaped(panel.curves[i].label);
    writeCurve(svg, curvePieces(plot, panel, i, frame), style, kColours[colour], label);
    const double y = top + kPlotTop + 8 + kLegendLine * static_cast<double>(i);
    svg += "<line class=\"key\" " + style + " x1=\"" + pixel(kLegendLeft) + "\" x2=\"" +
           pixel(kLegendLeft + 28) + "\" y1=\"" + pixel(y) + "\" y2=\"" + pixel(y) + "\"/>\n";
    svg += "<text class=\"legend\" " + std::string(kTextLook) + " x=\"" + pixel(kLegendLeft + 34) +
           "\" y=\"" + pixel(y + 4) + "\">" + label + "</text>\n";
  }
  svg += "</g>\n";
}

}  // namespace

std::string svgEscaped(std::string_view text) {
  return escaped(text);
}

std::string svgPixel(double value) {
  return pixel(value);
}

std::string svgNumber(double value) {
  return numberText(value);
}

double svgTickStep(double low, double high) {
  return tickStep(Range{low, high});
}

std::string svgTickText(double value, double low, double high, double step) {
  return tickText(value, axisStyle(Range{low, high}, step));
}

std::string_view svgColour(std::size_t index) {
  return kColours[index % std::size(kColours)];
}

std::string_view svgLook(SvgLook look) {
  switch (look) {
    case SvgLook::title:
      return kTitleLook;
    case SvgLook::grid:
      return kGridLook;
    case SvgLook::frame:
      return kFrameLook;
    case SvgLook::line:
      return kLineLook;
    case SvgLook::text:
      break;
  }
  return kTextLook;
}

std::string svgDocumentStart(double width, double height) {
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + pixel(width) + "\" height=\"" +
         pixel(height) + "\" viewBox=\"0 0 " + pixel(width) + " " + pixel(height) + "\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\" stroke=\"none\"/>\n";
  return svg;
}

Plot makePlot(const ModelData& model, const Selection& selection, const StepWindow& window) {
  Plot plot;
  plot.K = shownComponents(model.dofPerNode);
  plot.firstStep = window.firstStep;
  plot.lastStep = window.lastStep;
  plot.DT = model.DT;
  const int64_t steps = int64_t{window.lastStep} - window.firstStep + 1;
  plot.columns = static_cast<int>(std::clamp<int64_t>(steps, 0, kPlotColumns));
  const LanguageTexts& texts = textsFor(selection.isRomanian);
  plot.timeLabel = std::string(texts.timeColumn);
  const HeadingUnits units = buildHeadingUnits(model);
  const std::size_t nodeCurves = selection.selectedNodes.size() * static_cast<std::size_t>(plot.K);
  if (nodeCurves > 0) {
    addPanel(plot, Quantity::displacement, headingWithUnit(texts.displacements, model.unitNames[0]),
             nodeCurves);
    addPanel(plot, Quantity::velocity, headingWithUnit(texts.velocities, units.velocityUnit),
             nodeCurves);
    addPanel(plot, Quantity::acceleration,
             headingWithUnit(texts.accelerations, units.accelerationUnit), nodeCurves);
    for (std::size_t q = 0; q < 3; ++q) {
      labelNodeCurves(plot.panels[q], selection, texts.nodeWord, plot.K);
    }
  }
  if (!selection.selectedElements.empty()) {
    PlotPanel& panel = plot.panels[static_cast<std::size_t>(Quantity::sigma)];
    addPanel(plot, Quantity::sigma, headingWithUnit(kSigmaWord, units.stressUnit),
             selection.selectedElements.size());
    for (std::size_t i = 0; i < panel.curves.size(); ++i) {
      panel.curves[i].label =
          std::string(kElementWord) + " " + std::to_string(selection.selectedElements[i]);
    }
  }
  return plot;
}

void observePlot(Plot& plot, const StepValues& values) {
  const int64_t steps = int64_t{plot.lastStep} - plot.firstStep + 1;
  const int64_t offset = int64_t{values.step} - plot.firstStep;
  if (steps <= 0 || offset < 0 || offset >= steps) return;
  const auto column = static_cast<std::size_t>(offset * plot.columns / steps);
  forEachSeriesValue(values, plot.K, [&](Quantity quantity, std::size_t series, float value) {
    PlotPanel& panel = plot.panels[static_cast<std::size_t>(quantity)];
    PlotColumn& cell = panel.cells[column * panel.curves.size() + series];
    if (!std::isfinite(value)) {
      cell.gap = true;
      return;
    }
    if (!cell.found) {
      cell = PlotColumn{value, value, values.step, values.step, true};
      return;
    }
    if (value < cell.low) cell.low = value, cell.lowStep = values.step;
    if (value > cell.high) cell.high = value, cell.highStep = values.step;
  });
}

void writePlotSvg(OutputWriter& out, const Plot& plot) {
  double height = 10;
  for (const PlotPanel& panel : plot.panels) {
    if (!panel.curves.empty()) height += panelHeight(panel);
  }
  std::string svg = svgDocumentStart(kWidth, height);
  double top = 10;
  for (std::size_t q = 0; q < plot.panels.size(); ++q) {
    const PlotPanel& panel = plot.panels[q];
    if (panel.curves.empty()) continue;
    writePanel(svg, plot, panel, q, top);
    top += panelHeight(panel);
  }
  svg += "</svg>\n";
  appendBlock(out, svg.data(), svg.size());
}

}  // namespace tav
