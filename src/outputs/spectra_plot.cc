/*
 * Draws the response spectra held by a SpectraTracker as one SVG document, with one panel per
 * shown component stacked down the page. For each component, curvesOf turns every node and
 * damping's peak displacements into pseudo-accelerations, adding a broadened curve after each one
 * when broadening is chosen. peakOf finds the panel's largest finite value, which sets the top of
 * the value axis and is circled and written above the legend. Every panel shares one logarithmic
 * period axis running from the first period to the last. startSpectraPlot joins the feed it shares
 * with the table and writes the picture at finish from the settled bank.
 */
#include "outputs/spectra_plot.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/texts.h"
#include "outputs/plot.h"
#include "outputs/svg_picture.h"
#include "report/step_tables.h"

namespace tav {

namespace {

constexpr SvgPanelLayout kLayout{};
constexpr std::size_t kExtremeLines = 2;  // the highest value and where it is

// One panel's placement: top is the panel's offset down the document, logLow and logHigh are the
// base-ten logarithms of the first and last periods, and values is the value axis.
struct Axes {
  double top = 0;
  double logLow = 0;
  double logHigh = 1;
  SvgValueAxis values;
};

// Periods are placed linearly in their logarithm, so with logLow -1 and logHigh 1 a period of 1 s
// lands halfway across. logHigh must exceed logLow, which spectraPlotSvg ensures.
double xOf(const Axes& axes, double period) {
  return kLayout.left +
         (std::log10(period) - axes.logLow) / (axes.logHigh - axes.logLow) * kLayout.plotWidth;
}

// The value is clamped to the axis range before mapping, so an out-of-range value lies on the
// frame. y grows downward, so v.low maps to the plot's bottom edge.
double yOf(const Axes& axes, double value) {
  const SvgValueAxis& v = axes.values;
  return axes.top + kLayout.plotTop + kLayout.plotHeight -
         std::clamp((value - v.low) / (v.high - v.low), 0.0, 1.0) * kLayout.plotHeight;
}

// The value axis gets its ticks from svgWriteValueAxis, and the period axis gets a grid line and
// label at each 1, 2 and 5 tick. With periods from 0.1 s to 4 s, smallest is 0.1, so the labels
// read 0.1, 0.2, 0.5, 1.0 and 2.0.
void writeAxes(std::string& svg, const Axes& axes) {
  const double top = axes.top + kLayout.plotTop;
  const double bottom = top + kLayout.plotHeight;
  svgWriteValueAxis(svg, axes.values, {kLayout.left, top, kLayout.plotWidth, kLayout.plotHeight},
                    axes.top + 20);
  // The period labels in one style, with the decimals of the smallest.
  const double smallest = std::pow(10.0, std::floor(axes.logLow + 1e-9));
  // 1, 2 and 5 times the powers of ten inside the periods' range.
  for (int decade = static_cast<int>(std::floor(axes.logLow));
       decade <= static_cast<int>(std::ceil(axes.logHigh)); ++decade) {
    for (double factor : {1.0, 2.0, 5.0}) {
      const double period = factor * std::pow(10.0, decade);
      const double logPeriod = std::log10(period);
      // The decade loop runs past both ends of the range, so ticks outside it are dropped here.
      // The small tolerance keeps a tick that falls exactly on the first or last period.
      if (logPeriod < axes.logLow - 1e-9 || logPeriod > axes.logHigh + 1e-9) continue;
      const double x = xOf(axes, period);
      svgWriteGridLine(svg, x, x, top, bottom);
      svgWriteText(svg, x, bottom + 16, "middle", svgPlainTickText(period, smallest));
    }
  }
}

// Writes a ratio as a percentage: a damping of 0.05 is written as the number 5 followed by " %".
std::string percentText(double ratio) {
  return svgNumber(ratio * 100) + " %";
}

// The curves of one panel: each node and damping, its broadened curve beside it.
struct SpectraCurves {
  // One vector per curve, holding values by period index. legend holds that curve's style and
  // escaped name at the same index.
  std::vector<std::vector<double>> psa;
  std::vector<SvgLegendEntry> legend;
};

// The channel of node n in this component is n * K + component, the same order the tracker's
// inputs use. A channel that met a non-finite value gives nan at every period. Curves run by node,
// then by damping, and each broadened curve directly follows its own curve.
SpectraCurves curvesOf(const SpectraTracker& tracker, std::size_t component,
                       const LanguageTexts& texts) {
  const std::vector<double>& periods = tracker.choice.periods;
  const std::size_t dampings = tracker.choice.dampings.size();
  const auto K = static_cast<std::size_t>(tracker.K);
  const auto& broadening = tracker.choice.broadening;
  SpectraCurves curves;
  for (std::size_t n = 0; n < tracker.nodes.size(); ++n) {
    for (std::size_t d = 0; d < dampings; ++d) {
      std::vector<double> psa;
      for (std::size_t p = 0; p < periods.size(); ++p) {
        // psa is the peak displacement times omega squared. At a period of 0.5 s, omega is about
        // 12.57, so a peak of 0.01 gives about 1.58.
        const double omega = 2 * std::numbers::pi / periods[p];
        psa.push_back(tracker.nonFinite[n * K + component]
                          ? std::nan("")
                          : peakDisplacement(tracker.bank, n * K + component, d, p) * omega *
                                omega);
      }
      // A node and damping keeps its colour and marker; the broadened curve takes a dash.
      const std::size_t style = (n * dampings + d) * kSvgDashes;
      const std::string name = std::string(texts.nodeWord) + " " +
                               std::to_string(tracker.nodes[n]) + ", " +
                               percentText(tracker.choice.dampings[d]);
      // The broadened curve is built here because psa is moved into curves on the next line.
      std::vector<double> broadened;
      if (broadening) broadened = broadenSpectrum(periods, psa, *broadening);
      curves.psa.push_back(std::move(psa));
      curves.legend.push_back({svgCurveStyle(style), svgEscaped(name)});
      if (!broadening) continue;
      curves.psa.push_back(std::move(broadened));
      curves.legend.push_back(
          {svgCurveStyle(style + 1), svgEscaped(name + ", " + std::string(texts.broadenedWord) +
                                                " " + percentText(*broadening))});
    }
  }
  return curves;
}

// The largest value of the panel: which curve, at which period.
struct Peak {
  // value is meaningful only when found is true. curve indexes curves.psa and period indexes
  // periods.
  double value = 0;
  std::size_t curve = 0;
  std::size_t period = 0;
  bool found = false;
};

Peak peakOf(const SpectraCurves& curves) {
  Peak peak;
  for (std::size_t i = 0; i < curves.psa.size(); ++i) {
    for (std::size_t p = 0; p < curves.psa[i].size(); ++p) {
      const double value = curves.psa[i][p];
      // The comparison is strict, so on a tie the first curve and the earliest period keep the
      // peak. Nan values, from channels that met non-finite input, are skipped.
      if (std::isfinite(value) && (!peak.found || value > peak.value)) peak = {value, i, p, true};
    }
  }
  return peak;
}

}  // namespace

std::string spectraPlotSvg(const SpectraTracker& tracker, const ModelData& model, bool isRomanian) {
  const LanguageTexts& texts = textsFor(isRomanian);
  const HeadingUnits units = buildHeadingUnits(model);
  const std::vector<double>& periods = tracker.choice.periods;
  const auto K = static_cast<std::size_t>(tracker.K);
  std::vector<SpectraCurves> panels;
  // Every panel is built before any drawing, so the legend's height is known when the page size is
  // set.
  for (std::size_t c = 0; c < K; ++c) panels.push_back(curvesOf(tracker, c, texts));
  // The first panel's legend count serves every panel: every component has the same nodes,
  // dampings and broadening, so every component gets the same styles.
  const std::size_t legendLines = panels.empty() ? 0 : svgLegendLines(panels[0].legend);
  // Each panel is as tall as the taller of the plot and the text column, which holds the two peak
  // lines plus the legend, and a gap follows it.
  const double panelHeight =
      std::max(
          kLayout.plotTop + kLayout.plotHeight,
          kLayout.plotTop + kSvgLegendLine * static_cast<double>(kExtremeLines + legendLines)) +
      kLayout.panelGap;
  static constexpr std::string_view kComponents[] = {"X", "Y", "Z"};
  std::string svg = svgDocumentStart(kLayout.width, 10 + panelHeight * static_cast<double>(K));
  // Periods are ascending, so front and back are the ends of the axis. With no periods, the axis
  // spans -1 to 1 in logarithm.
  const double logLow = periods.empty() ? -1 : std::log10(periods.front());
  const double logHigh = periods.empty() ? 1 : std::log10(periods.back());
  for (std::size_t c = 0; c < K; ++c) {
    const SpectraCurves& curves = panels[c];
    const Peak peak = peakOf(curves);
    // A single period makes logHigh equal logLow, so the range is widened by one decade to keep
    // xOf from dividing by zero. The value axis runs from zero to the peak, or from zero to 1 when
    // no positive finite value exists.
    const Axes axes{10 + panelHeight * static_cast<double>(c), logLow,
                    logHigh > logLow ? logHigh : logLow + 1,
                    svgValueAxis(0, peak.found && peak.value > 0 ? peak.value : 1)};
    svg += "<g id=\"panel-" + std::string(kComponents[c]) + "\">\n";
    svg += "<text " + std::string(svgLook(SvgLook::title)) + " x=\"" + svgPixel(kLayout.left) +
           "\" y=\"" + svgPixel(axes.top + 20) + "\">" +
           svgEscaped(std::string(kComponents[c]) + ": " +
                      headingWithUnit(texts.pseudoAccelerationWord, units.accelerationUnit)) +
           "</text>\n";
    writeAxes(svg, axes);
    svg += "<rect " + std::string(svgLook(SvgLook::frame)) + " x=\"" + svgPixel(kLayout.left) +
           "\" y=\"" + svgPixel(axes.top + kLayout.plotTop) + "\" width=\"" +
           svgPixel(kLayout.plotWidth) + "\" height=\"" + svgPixel(kLayout.plotHeight) + "\"/>\n";
    svgWriteText(svg, kLayout.left + kLayout.plotWidth / 2,
                 axes.top + kLayout.plotTop + kLayout.plotHeight + 36, "middle",
                 svgEscaped(texts.periodAxis));
    // The curves that are not told apart first, so every distinct one is drawn over them.
    for (bool distinct : {false, true}) {
      for (std::size_t i = 0; i < curves.psa.size(); ++i) {
        if (curves.legend[i].style.distinct != distinct) continue;
        std::vector<SvgPoint> points;
        for (std::size_t p = 0; p < periods.size(); ++p) {
          // Non-finite values are left out. A channel that is nan throughout gives no points, and
          // svgWriteCurve then writes nothing.
          if (!std::isfinite(curves.psa[i][p])) continue;
          points.push_back({xOf(axes, periods[p]), yOf(axes, curves.psa[i][p])});
        }
        // Passing i shifts this curve's markers, so curves lying on top of one another still show
        // their markers.
        svgWriteCurve(svg, points, curves.legend[i].style, i, curves.legend[i].name);
      }
    }
    const double legendTop = axes.top + kLayout.plotTop + 8;
    if (peak.found) {
      svgWriteExtremeMark(svg, xOf(axes, periods[peak.period]), yOf(axes, peak.value));
      svgWriteText(svg, kLayout.legendLeft(), legendTop + 4, "start",
                   svgEscaped(std::string(texts.maximumWord) + " " + svgNumber(peak.value)));
      // The legend name is already escaped, so only the period text is escaped here.
      svgWriteText(svg, kLayout.legendLeft() + 10, legendTop + 4 + kSvgLegendLine, "start",
                   curves.legend[peak.curve].name + ", " +
                       svgEscaped(svgSeconds(periods[peak.period]) + " sec"));
    }
    svgWriteLegend(svg, kLayout.legendLeft(), legendTop + kSvgLegendLine * kExtremeLines,
                   curves.legend, texts);
    svg += "</g>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace tav

namespace tav {

std::optional<std::string> spectraPlotNameFault(const std::string& given) {
  return svgNameFault("--spectra-plot", "the picture of the spectra", given);
}

OutputFeed startSpectraPlot(const OutputRun& run, std::span<const int32_t>, SharedGathering& shared,
                            OutputWriter&) {
  OutputFeed feed = spectraFeed(run, shared);
  // run is captured by reference and must outlive the feed. The shared pointer keeps the bank
  // alive until the last output that uses it has finished.
  feed.finish = [&run, spectra = shared.spectra](OutputWriter& out, bool) {
    appendText(out, spectraPlotSvg(settledSpectra(*spectra), run.model, run.selection.isRomanian));
  };
  return feed;
}

}  // namespace tav
