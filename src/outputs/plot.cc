/*
 * Draws the selection's time histories as one SVG picture, with one panel per quantity stacked
 * vertically. makePlot sizes each panel's cells as columns times curves. observePlot maps each
 * step of the window to a column and keeps, per cell, the lowest and highest finite value with
 * their steps, plus a gap flag. writePlotSvg measures every non-empty panel first, then draws each
 * one: ticks, frame, curves, extreme marks and legend. svgNameFault checks that an output name
 * ends in .svg, and startPlot wires the picture into an OutputFeed.
 */
#include "outputs/plot.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "model/text_util.h"
#include "model/texts.h"
#include "outputs/svg_picture.h"
#include "report/step_tables.h"

namespace tav {

namespace {

// Geometry of the picture, in pixels.
constexpr int kPlotColumns = 640;
constexpr SvgPanelLayout kLayout{.width = 1000, .plotWidth = kPlotColumns, .plotHeight = 200};
// writeExtremes writes two lines for each extreme, and the legend starts below these four lines.
constexpr std::size_t kExtremeLines = 4;  // the highest and lowest value, each over two lines

// The lowest and highest value of the panel's columns; none when no column holds a value.
struct Extreme {
  // Value, step and curve index within the panel of one panel extreme.
  float value = 0;
  int32_t step = 0;
  std::size_t curve = 0;
};
struct Extremes {
  Extreme lowest;
  Extreme highest;
  bool found = false;
};

// Because cells lie as cells[column x curves + curve], cell % curves gives the curve; strict
// comparisons let the earliest column, then the lowest curve, win ties, and cells with a gap still
// count if they hold a value.
Extremes extremesOf(const PlotPanel& panel) {
  Extremes extremes;
  const std::size_t curves = panel.curves.size();
  for (std::size_t cell = 0; cell < panel.cells.size(); ++cell) {
    const PlotColumn& column = panel.cells[cell];
    if (!column.found) continue;
    if (!extremes.found || column.low < extremes.lowest.value) {
      extremes.lowest = {column.low, column.lowStep, cell % curves};
    }
    if (!extremes.found || column.high > extremes.highest.value) {
      extremes.highest = {column.high, column.highStep, cell % curves};
    }
    extremes.found = true;
  }
  return extremes;
}

// Every cell starts not found, so a column that no step reaches stays empty.
void addPanel(Plot& plot, Quantity quantity, std::string title, std::size_t curves) {
  PlotPanel& panel = plot.panels[static_cast<std::size_t>(quantity)];
  panel.title = std::move(title);
  panel.curves.resize(curves);
  panel.cells.resize(curves * static_cast<std::size_t>(plot.columns));
}

// Curve i is node i / K, component i % K; with K 3, curve 4 is the second selected node's Y.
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
  SvgValueAxis values;
};

// Time counts from step 0 as step times DT in float precision, not from the window's first step.
double timeOf(const Plot& plot, int32_t step) {
  return static_cast<double>(static_cast<float>(step) * plot.DT);
}

double xOf(const Frame& frame, double time) {
  // A window of one time point has no span, so every x falls on the middle of the plot rather than
  // dividing by zero.
  if (frame.timeHigh <= frame.timeLow) return kLayout.left + kLayout.plotWidth / 2;
  return kLayout.left +
         (time - frame.timeLow) / (frame.timeHigh - frame.timeLow) * kLayout.plotWidth;
}

double yOf(const Frame& frame, double value) {
  // Values outside the axis are drawn on its edge; y grows downward, so the axis low sits at the
  // plot bottom.
  const double clamped = std::clamp(value, frame.values.low, frame.values.high);
  return frame.top + kLayout.plotTop + kLayout.plotHeight -
         (clamped - frame.values.low) / (frame.values.high - frame.values.low) * kLayout.plotHeight;
}

void writeTicks(std::string& svg, const Frame& frame) {
  const double top = frame.top + kLayout.plotTop;
  const double bottom = top + kLayout.plotHeight;
  svgWriteValueAxis(svg, frame.values, {kLayout.left, top, kLayout.plotWidth, kLayout.plotHeight},
                    frame.top + 20);
  const double timeHigh = frame.timeHigh > frame.timeLow ? frame.timeHigh : frame.timeLow + 1;
  const double timeStep = svgTickStep(frame.timeLow, timeHigh);
  // The tolerance of a millionth of a step keeps an end tick that rounding pushed just past the
  // high; a span of 0 to 2 with step 0.5 yields ticks 0, 0.5, 1, 1.5 and 2.
  for (double tick = std::ceil(frame.timeLow / timeStep) * timeStep;
       tick <= frame.timeHigh + timeStep * 1e-6; tick += timeStep) {
    const double x = xOf(frame, tick);
    svgWriteGridLine(svg, x, x, top, bottom);
    svgWriteText(svg, x, bottom + 16, "middle", svgPlainTickText(tick, timeStep));
  }
}

// The pixel points of one curve in step order, per column its low and high value, the earlier
// step first, cut into pieces where a column met a value that is not a number.
std::vector<std::vector<SvgPoint>> curvePieces(const Plot& plot, const PlotPanel& panel,
                                               std::size_t curve, const Frame& frame) {
  std::vector<std::vector<SvgPoint>> pieces(1);
  auto add = [&](int32_t step, float value) {
    pieces.back().push_back({xOf(frame, timeOf(plot, step)), yOf(frame, value)});
  };
  auto cut = [&pieces] {
    // Only a non-empty piece is closed, so consecutive gaps create no empty pieces.
    if (!pieces.back().empty()) pieces.emplace_back();
  };
  // One curve's cells lie curves apart, one per column.
  for (std::size_t cell = curve; cell < panel.cells.size(); cell += panel.curves.size()) {
    const PlotColumn& column = panel.cells[cell];
    // Cutting before and after a gap column leaves its own values as a piece of their own, joined
    // to neither neighbour.
    if (column.gap) cut();
    if (column.found) {
      // The earlier step's value goes first so the line follows time; a low and high from one step
      // give one point.
      const bool lowFirst = column.lowStep <= column.highStep;
      add(lowFirst ? column.lowStep : column.highStep, lowFirst ? column.low : column.high);
      if (column.lowStep != column.highStep) {
        add(lowFirst ? column.highStep : column.lowStep, lowFirst ? column.high : column.low);
      }
    }
    if (column.gap) cut();
  }
  // The last piece is dropped when a trailing cut left it empty.
  if (pieces.back().empty()) pieces.pop_back();
  return pieces;
}

// Components of one node share its colour and marker and differ in their dashes.
std::vector<SvgLegendEntry> legendOf(const Plot& plot, const PlotPanel& panel,
                                     std::size_t quantity) {
  const bool nodeCurves = quantity != static_cast<std::size_t>(Quantity::sigma);
  const auto k = static_cast<std::size_t>(plot.K);
  std::vector<SvgLegendEntry> entries;
  for (std::size_t i = 0; i < panel.curves.size(); ++i) {
    // Node curves take style index node x kSvgDashes + component, so with K 3 curve 4 takes
    // kSvgDashes + 1; element curves take their own index.
    const SvgCurveStyle style =
        nodeCurves ? svgCurveStyle(i / k * kSvgDashes + i % k) : svgColourFirstStyle(i);
    entries.push_back({style, svgEscaped(panel.curves[i].label)});
  }
  return entries;
}

// A panel is as tall as the taller of its plot and its text column, the four extreme lines plus
// the legend, plus the gap between panels.
double panelHeight(std::size_t legendLines) {
  const double legend =
      kLayout.plotTop + kSvgLegendLine * static_cast<double>(kExtremeLines + legendLines);
  return std::max(kLayout.plotTop + kLayout.plotHeight, legend) + kLayout.panelGap;
}

// The panel's highest and lowest value, ringed on the plot and named above the legend.
void writeExtremes(std::string& svg, const Plot& plot, const PlotPanel& panel, const Frame& frame,
                   const Extremes& extremes) {
  if (!extremes.found) return;
  const LanguageTexts& texts = textsFor(plot.isRomanian);
  // The first extreme line starts at the same offset, plotTop + 8, from which the legend below is
  // placed.
  double y = frame.top + kLayout.plotTop + 8 + 4;
  // The highest value is named first, then the lowest, each over two lines.
  for (const auto& [word, extreme] : {std::pair{texts.maximumWord, extremes.highest},
                                      std::pair{texts.minimumWord, extremes.lowest}}) {
    svgWriteExtremeMark(svg, xOf(frame, timeOf(plot, extreme.step)), yOf(frame, extreme.value));
    svgWriteText(svg, kLayout.legendLeft(), y, "start",
                 svgEscaped(std::string(word) + " " + svgNumber(extreme.value)));
    svgWriteText(svg, kLayout.legendLeft() + 10, y + kSvgLegendLine, "start",
                 svgEscaped(panel.curves[extreme.curve].label + ", " +
                            svgSeconds(timeOf(plot, extreme.step)) + " sec"));
    y += 2 * kSvgLegendLine;
  }
}

void writePanel(std::string& svg, const Plot& plot, const PlotPanel& panel, std::size_t quantity,
                double top) {
  const Extremes extremes = extremesOf(panel);
  // The time span comes from the window's first and last steps; a panel without any value gets an
  // axis from -1 to 1.
  const Frame frame{top, timeOf(plot, plot.firstStep), timeOf(plot, plot.lastStep),
                    extremes.found ? svgValueAxis(extremes.lowest.value, extremes.highest.value)
                                   : svgValueAxis(-1, 1)};
  svg += "<g id=\"panel-" + std::to_string(quantity) + "\">\n";
  svg += "<text " + std::string(svgLook(SvgLook::title)) + " x=\"" + svgPixel(kLayout.left) +
         "\" y=\"" + svgPixel(top + 20) + "\">" + svgEscaped(panel.title) + "</text>\n";
  writeTicks(svg, frame);
  svg += "<rect " + std::string(svgLook(SvgLook::frame)) + " x=\"" + svgPixel(kLayout.left) +
         "\" y=\"" + svgPixel(top + kLayout.plotTop) + "\" width=\"" + svgPixel(kLayout.plotWidth) +
         "\" height=\"" + svgPixel(kLayout.plotHeight) + "\"/>\n";
  svgWriteText(svg, kLayout.left + kLayout.plotWidth / 2,
               top + kLayout.plotTop + kLayout.plotHeight + 36, "middle",
               svgEscaped(plot.timeLabel));
  const std::vector<SvgLegendEntry> legend = legendOf(plot, panel, quantity);
  // The curves that are not told apart first, so every distinct one is drawn over them.
  for (bool distinct : {false, true}) {
    for (std::size_t i = 0; i < panel.curves.size(); ++i) {
      if (legend[i].style.distinct != distinct) continue;
      for (const auto& piece : curvePieces(plot, panel, i, frame)) {
        // Each piece of a curve is written with the curve's style, index and legend name.
        svgWriteCurve(svg, piece, legend[i].style, i, legend[i].name);
      }
    }
  }
  writeExtremes(svg, plot, panel, frame, extremes);
  // The legend starts below the four extreme lines written just before.
  svgWriteLegend(svg, kLayout.legendLeft(),
                 top + kLayout.plotTop + 8 + kSvgLegendLine * kExtremeLines, legend,
                 textsFor(plot.isRomanian));
  svg += "</g>\n";
}

}  // namespace

Plot makePlot(const ModelData& model, const Selection& selection, const StepWindow& window) {
  Plot plot;
  plot.K = shownComponents(model.dofPerNode);
  plot.firstStep = window.firstStep;
  plot.lastStep = window.lastStep;
  plot.DT = model.DT;
  // Counting in 64 bits keeps lastStep - firstStep from overflowing int32.
  const int64_t steps = int64_t{window.lastStep} - window.firstStep + 1;
  // One column per step up to 640: 100 steps give 100 columns, 2000 give 640, and an empty or
  // reversed window gives 0 columns and no cells.
  plot.columns = static_cast<int>(std::clamp<int64_t>(steps, 0, kPlotColumns));
  const LanguageTexts& texts = textsFor(selection.isRomanian);
  plot.timeLabel = std::string(texts.timeColumn);
  plot.isRomanian = selection.isRomanian;
  const HeadingUnits units = buildHeadingUnits(model);
  const std::size_t nodeCurves = selection.selectedNodes.size() * static_cast<std::size_t>(plot.K);
  if (nodeCurves > 0) {
    addPanel(plot, Quantity::displacement, headingWithUnit(texts.displacements, model.unitNames[0]),
             nodeCurves);
    addPanel(plot, Quantity::velocity, headingWithUnit(texts.velocities, units.velocityUnit),
             nodeCurves);
    addPanel(plot, Quantity::acceleration,
             headingWithUnit(texts.accelerations, units.accelerationUnit), nodeCurves);
    // Panels 0 to 2 are the three node quantities in Quantity order.
    for (std::size_t q = 0; q < 3; ++q) {
      labelNodeCurves(plot.panels[q], selection, texts.nodeWord, plot.K);
    }
  }
  if (!selection.selectedElements.empty()) {
    // The reference into the fixed array stays valid while addPanel resizes that same panel's
    // curves.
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
  // Steps outside the window are ignored; the default lastStep of -1 makes every step fall
  // outside.
  if (steps <= 0 || offset < 0 || offset >= steps) return;
  // With 2000 steps and 640 columns, offset 3 lands in column 0 and offset 1999 in column 639,
  // since 1999 x 640 / 2000 = 639.68 rounds down; the product is taken in 64 bits.
  const auto column = static_cast<std::size_t>(offset * plot.columns / steps);
  forEachSeriesValue(values, plot.K, [&](Quantity quantity, std::size_t series, float value) {
    PlotPanel& panel = plot.panels[static_cast<std::size_t>(quantity)];
    PlotColumn& cell = panel.cells[column * panel.curves.size() + series];
    // A value that is not finite only marks the gap and leaves the cell's low and high untouched.
    if (!std::isfinite(value)) {
      cell.gap = true;
      return;
    }
    if (!cell.found) {
      cell = PlotColumn{value, value, values.step, values.step, true};
      return;
    }
    // Strict comparisons keep the earlier step when a value repeats the low or high.
    if (value < cell.low) cell.low = value, cell.lowStep = values.step;
    if (value > cell.high) cell.high = value, cell.highStep = values.step;
  });
}

// Heights are summed first because the document start needs the total height before any panel is
// drawn; each panel then starts where the previous one ended, below a 10-pixel margin.
void writePlotSvg(OutputWriter& out, const Plot& plot) {
  std::array<double, kQuantityCount> heights{};
  double height = 10;
  for (std::size_t q = 0; q < plot.panels.size(); ++q) {
    const PlotPanel& panel = plot.panels[q];
    if (panel.curves.empty()) continue;
    heights[q] = panelHeight(svgLegendLines(legendOf(plot, panel, q)));
    height += heights[q];
  }
  std::string svg = svgDocumentStart(kLayout.width, height);
  double top = 10;
  for (std::size_t q = 0; q < plot.panels.size(); ++q) {
    const PlotPanel& panel = plot.panels[q];
    if (panel.curves.empty()) continue;
    writePanel(svg, plot, panel, q, top);
    top += heights[q];
  }
  svg += "</svg>\n";
  appendBlock(out, svg.data(), svg.size());
}

}  // namespace tav

namespace tav {

OutputFeed startPlot(const OutputRun& run, std::span<const int32_t>, SharedGathering&,
                     OutputWriter&) {
  return gatheredFeed(std::make_shared<Plot>(makePlot(run.model, run.selection, run.window)),
                      observePlot, writePlotSvg);
}

// The name is the part after the last slash or backslash, the whole string when there is none,
// since npos + 1 wraps to 0. An empty name passes. Otherwise the name must be longer than ".svg"
// and end in it in any case, so "out/Plot.SVG" passes while ".svg" and "a.svg/" are refused.
std::optional<std::string> svgNameFault(std::string_view option, std::string_view what,
                                        const std::string& given) {
  constexpr std::string_view kExtension = ".svg";
  const std::string_view name =
      std::string_view(given).substr(std::min(given.size(), given.find_last_of("/\\") + 1));
  if (given.empty() ||
      (name.size() > kExtension.size() &&
       equalIgnoringAsciiCase(name.substr(name.size() - kExtension.size()), kExtension))) {
    return std::nullopt;
  }
  return std::string(option) + ": " + std::string(what) +
         " is written as SVG and wants a name ending in .svg, not '" + given + "'";
}

std::optional<std::string> plotNameFault(const std::string& plot) {
  return svgNameFault("--plot", "the plot", plot);
}

}  // namespace tav
