#include "outputs/spectra_plot.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/texts.h"
#include "outputs/plot.h"
#include "report/step_tables.h"

namespace tav {

namespace {

// Geometry, in pixels, as the histories' picture.
constexpr double kWidth = 1060;
constexpr double kLeft = 90;
constexpr double kPlotWidth = 640;
constexpr double kLegendLeft = kLeft + kPlotWidth + 30;
constexpr double kPlotTop = 34;
constexpr double kPlotHeight = 220;
constexpr double kPanelGap = 54;
constexpr double kLegendLine = 16;

struct Axes {
  double top = 0;
  double logLow = 0;
  double logHigh = 1;
  double high = 1;
};

double xOf(const Axes& axes, double period) {
  return kLeft + (std::log10(period) - axes.logLow) / (axes.logHigh - axes.logLow) * kPlotWidth;
}

double yOf(const Axes& axes, double value) {
  return axes.top + kPlotTop + kPlotHeight - std::clamp(value / axes.high, 0.0, 1.0) * kPlotHeight;
}

void writeAxes(std::string& svg, const Axes& axes) {
  const double top = axes.top + kPlotTop;
  const double bottom = top + kPlotHeight;
  const std::string grid(svgLook(SvgLook::grid));
  const std::string text(svgLook(SvgLook::text));
  const double step = svgTickStep(0, axes.high);
  for (double tick = 0; tick <= axes.high * (1 + 1e-9); tick += step) {
    const std::string y = svgPixel(yOf(axes, tick));
    svg += "<line class=\"grid\" " + grid + " x1=\"" + svgPixel(kLeft) + "\" x2=\"" +
           svgPixel(kLeft + kPlotWidth) + "\" y1=\"" + y + "\" y2=\"" + y + "\"/>\n";
    svg += "<text " + text + " x=\"" + svgPixel(kLeft - 6) + "\" y=\"" +
           svgPixel(yOf(axes, tick) + 4) + "\" text-anchor=\"end\">" +
           svgTickText(tick, 0, axes.high, step) + "</text>\n";
  }
  // The period labels in one style, with the decimals of the smallest.
  const double smallest = std::pow(10.0, std::floor(axes.logLow + 1e-9));
  // 1, 2 and 5 times the powers of ten inside the periods' range.
  for (int decade = static_cast<int>(std::floor(axes.logLow));
       decade <= static_cast<int>(std::ceil(axes.logHigh)); ++decade) {
    for (double factor : {1.0, 2.0, 5.0}) {
      const double period = factor * std::pow(10.0, decade);
      const double logPeriod = std::log10(period);
      if (logPeriod < axes.logLow - 1e-9 || logPeriod > axes.logHigh + 1e-9) continue;
      const std::string x = svgPixel(xOf(axes, period));
      svg += "<line class=\"grid\" " + grid + " x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" +
             svgPixel(top) + "\" y2=\"" + svgPixel(bottom) + "\"/>\n";
      svg += "<text " + text + " x=\"" + x + "\" y=\"" + svgPixel(bottom + 16) +
             "\" text-anchor=\"middle\">" +
             svgTickText(period, smallest, std::pow(10.0, axes.logHigh), smallest) + "</text>\n";
    }
  }
}

std::string percentText(double ratio) {
  return svgNumber(ratio * 100) + " %";
}

}  // namespace

std::string spectraPlotSvg(const SpectraTracker& tracker, const ModelData& model, bool isRomanian) {
  const LanguageTexts& texts = textsFor(isRomanian);
  const HeadingUnits units = buildHeadingUnits(model);
  const std::vector<double>& periods = tracker.choice.periods;
  const std::size_t dampings = tracker.choice.dampings.size();
  const auto K = static_cast<std::size_t>(tracker.K);
  const bool broadened = tracker.choice.broadening.has_value();
  const std::size_t curves = tracker.nodes.size() * dampings * (broadened ? 2 : 1);
  const double panelHeight =
      std::max(kPlotTop + kPlotHeight, kPlotTop + kLegendLine * static_cast<double>(curves)) +
      kPanelGap;
  static constexpr std::string_view kComponents[] = {"X", "Y", "Z"};
  std::string svg = svgDocumentStart(kWidth, 10 + panelHeight * static_cast<double>(K));
  const double logLow = periods.empty() ? -1 : std::log10(periods.front());
  const double logHigh = periods.empty() ? 1 : std::log10(periods.back());
  for (std::size_t c = 0; c < K; ++c) {
    Axes axes{10 + panelHeight * static_cast<double>(c), logLow,
              logHigh > logLow ? logHigh : logLow + 1, 0};
    // psa of every curve of the panel: node by node, damping by damping.
    std::vector<std::vector<double>> spectra;
    for (std::size_t n = 0; n < tracker.nodes.size(); ++n) {
      for (std::size_t d = 0; d < dampings; ++d) {
        std::vector<double> psa;
        for (std::size_t p = 0; p < periods.size(); ++p) {
          const double omega = 2 * std::numbers::pi / periods[p];
          psa.push_back(tracker.nonFinite[n * K + c]
                            ? std::nan("")
                            : peakDisplacement(tracker.bank, n * K + c, d, p) * omega * omega);
        }
        for (double value : psa) {
          if (std::isfinite(value)) axes.high = std::max(axes.high, value);
        }
        spectra.push_back(std::move(psa));
      }
    }
    if (broadened) {
      for (std::size_t i = 0, count = spectra.size(); i < count; ++i) {
        spectra.push_back(broadenSpectrum(periods, spectra[i], *tracker.choice.broadening));
      }
    }
    axes.high = axes.high > 0 ? axes.high * 1.05 : 1;
    svg += "<g class=\"panel\" id=\"panel-" + std::string(kComponents[c]) + "\">\n";
    const std::string text(svgLook(SvgLook::text));
    svg += "<text class=\"title\" " + std::string(svgLook(SvgLook::title)) + " x=\"" +
           svgPixel(kLeft) + "\" y=\"" + svgPixel(axes.top + 20) + "\">" +
           svgEscaped(std::string(kComponents[c]) + ": " +
                      headingWithUnit(texts.pseudoAccelerationWord, units.accelerationUnit)) +
           "</text>\n";
    writeAxes(svg, axes);
    svg += "<rect class=\"frame\" " + std::string(svgLook(SvgLook::frame)) + " x=\"" +
           svgPixel(kLeft) + "\" y=\"" + svgPixel(axes.top + kPlotTop) + "\" width=\"" +
           svgPixel(kPlotWidth) + "\" height=\"" + svgPixel(kPlotHeight) + "\"/>\n";
    svg += "<text " + text + " x=\"" + svgPixel(kLeft + kPlotWidth / 2) + "\" y=\"" +
           svgPixel(axes.top + kPlotTop + kPlotHeight + 36) + "\" text-anchor=\"middle\">" +
           svgEscaped(texts.periodAxis) + "</text>\n";
    const std::size_t plain = tracker.nodes.size() * dampings;
    for (std::size_t i = 0; i < spectra.size(); ++i) {
      const std::size_t curve = i % plain;
      std::string style =
          std::string(svgLook(SvgLook::line)) + " stroke=\"" + std::string(svgColour(curve)) + "\"";
      if (i >= plain) style += " stroke-dasharray=\"6 3\"";
      std::string label = std::string(texts.nodeWord) + " " +
                          std::to_string(tracker.nodes[curve / dampings]) + ", " +
                          percentText(tracker.choice.dampings[curve % dampings]);
      if (i >= plain) {
        label +=
            ", " + std::string(texts.broadenedWord) + " " + percentText(*tracker.choice.broadening);
      }
      std::string points;
      for (std::size_t p = 0; p < periods.size(); ++p) {
        if (!std::isfinite(spectra[i][p])) continue;
        if (!points.empty()) points += ' ';
        points += svgPixel(xOf(axes, periods[p])) + "," + svgPixel(yOf(axes, spectra[i][p]));
      }
      svg += "<polyline class=\"curve\" " + style + " points=\"" + points + "\"><title>" +
             svgEscaped(label) + "</title></polyline>\n";
      const double y = axes.top + kPlotTop + 8 + kLegendLine * static_cast<double>(i);
      svg += "<line class=\"key\" " + style + " x1=\"" + svgPixel(kLegendLeft) + "\" x2=\"" +
             svgPixel(kLegendLeft + 28) + "\" y1=\"" + svgPixel(y) + "\" y2=\"" + svgPixel(y) +
             "\"/>\n";
      svg += "<text class=\"legend\" " + text + " x=\"" + svgPixel(kLegendLeft + 34) + "\" y=\"" +
             svgPixel(y + 4) + "\">" + svgEscaped(label) + "</text>\n";
    }
    svg += "</g>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace tav
