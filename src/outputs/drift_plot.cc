/*
 * Draws the storey drifts of a DemandTracker as one SVG document, one panel per horizontal
 * direction, stacked downward. For each direction, profilesOf reads the peak and residual ratios
 * storey by storey. largestOf finds their largest finite values, which size the ratio axis
 * together with the limit. The pieces are then written in a fixed order so that later ones paint
 * over earlier ones: tinted area, grid and axes, frame, limit line, residual profile, peak
 * profile, then the legend. startDriftPlot only writes the picture when the pass finishes, from
 * the floors' tracker that the outputs share.
 */
#include "outputs/drift_plot.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "model/text_util.h"
#include "outputs/output_choices.h"
#include "outputs/plot.h"
#include "outputs/svg_picture.h"

namespace tav {

namespace {

// Only the plot height is set here; every other measure used below keeps the SvgPanelLayout
// default.
constexpr SvgPanelLayout kLayout{.plotHeight = 300};
// Caps the storey numbers on the side at 20. With 45 storeys, numberEvery is (45 + 19) / 20 = 3,
// so storeys 3, 6, …, 45 are numbered: 15 labels.
constexpr std::size_t kMostStoreyNumbers = 20;
// The legend starts this many lines below its top, leaving room for the maximum's value line and
// its storey line.
constexpr std::size_t kExtremeLines = 2;  // the largest peak and its storey

// The styles: the peak solid, the residual dashed in another colour, the limit dotted.
constexpr std::size_t kPeakStyle = 0;
constexpr std::size_t kResidualStyle = kSvgDashes + 1;
constexpr std::size_t kLimitStyle = 2 * kSvgDashes + 2;

// The tint of the area under the peak profile: the peak's blue, light.
constexpr std::string_view kAreaTint = "#d2e3f1";

// The words of the picture in one language. kEnglish and kRomanian fill it by position, so their
// order must follow these members.
struct DriftTexts {
  std::string_view title;
  std::string_view ratioAxis;
  std::string_view storeyAxis;
  std::string_view peak;
  std::string_view residual;
  std::string_view limit;
  std::string_view storey;
};

constexpr DriftTexts kEnglish{"storey drift ratio", "drift ratio", "storey", "peak",
                              "residual",           "limit",       "storey"};
constexpr DriftTexts kRomanian{"raportul deplasarii relative de nivel",
                               "raportul deplasarii relative",
                               "nivel",
                               "maxim",
                               "rezidual",
                               "limita",
                               "nivelul"};

// One panel's frame of reference. top is the panel's offset from the top of the picture. storeys
// is the storey count as a double and is never below 1. ratios is the horizontal axis.
struct Axes {
  double top = 0;
  double storeys = 1;
  SvgValueAxis ratios;
};

// Maps a ratio to a pixel column across the plot width. Values outside the axis are clamped to the
// frame edges. With low 0 and high 0.02, a ratio of 0.005 lands a quarter of plotWidth right of
// the left edge.
double xOf(const Axes& axes, double ratio) {
  const SvgValueAxis& r = axes.ratios;
  return kLayout.left +
         std::clamp((ratio - r.low) / (r.high - r.low), 0.0, 1.0) * kLayout.plotWidth;
}

// The height of floor `level` (0 the ground) in the plot.
double yOf(const Axes& axes, double level) {
  // Level 0 sits at the bottom of the plot and level storeys at its top. With 4 storeys, each
  // floor is 300 / 4 = 75 px above the one below.
  return axes.top + kLayout.plotTop + kLayout.plotHeight -
         level / axes.storeys * kLayout.plotHeight;
}

// Writes the vertical tick lines with their values, a horizontal line at every floor, the storey
// numbers and both axis titles.
void writeAxes(std::string& svg, const Axes& axes, const DriftTexts& texts) {
  const double top = axes.top + kLayout.plotTop;
  const double bottom = top + kLayout.plotHeight;
  const SvgValueAxis& r = axes.ratios;
  // The 1e-6 step tolerance keeps the last tick at high when repeated additions of step overshoot
  // it slightly.
  for (double tick = r.low; tick <= r.high + r.step * 1e-6; tick += r.step) {
    const double x = xOf(axes, tick);
    svgWriteGridLine(svg, x, x, top, bottom);
    svgWriteText(svg, x, bottom + 16, "middle", svgValueText(r, tick));
  }
  if (r.scale != 0)
    svgWriteText(svg, kLayout.left + kLayout.plotWidth, bottom + 36, "end", svgScaleText(r));
  // A line at every floor, the storey's number halfway between its floors; of many storeys,
  // every so many numbered, so that the numbers never overlap.
  const auto storeys = static_cast<std::size_t>(axes.storeys);
  // storeys is at least 1 here, so numberEvery is at least 1 and the modulo below never divides by
  // zero.
  const std::size_t numberEvery = (storeys + kMostStoreyNumbers - 1) / kMostStoreyNumbers;
  for (std::size_t level = 0; level <= storeys; ++level) {
    const double y = yOf(axes, static_cast<double>(level));
    svgWriteGridLine(svg, kLayout.left, kLayout.left + kLayout.plotWidth, y, y);
    // Level 0 is the ground, with no storey below it. Storey n lies between floors n - 1 and n, so
    // its number is placed at level n - 0.5.
    if (level == 0 || level % numberEvery != 0) continue;
    svgWriteText(svg, kLayout.left - 6, yOf(axes, static_cast<double>(level) - 0.5) + 4, "end",
                 std::to_string(level));
  }
  // The storey axis title is written by hand, rotated -90 degrees about its own anchor so it reads
  // upward, 34 px left of the plot.
  svg += "<text " + std::string(svgLook(SvgLook::text)) + " x=\"" + svgPixel(kLayout.left - 34) +
         "\" y=\"" + svgPixel(top + kLayout.plotHeight / 2) +
         "\" text-anchor=\"middle\" transform=\"rotate(-90 " + svgPixel(kLayout.left - 34) + " " +
         svgPixel(top + kLayout.plotHeight / 2) + ")\">" + svgEscaped(texts.storeyAxis) +
         "</text>\n";
  svgWriteText(svg, kLayout.left + kLayout.plotWidth / 2, bottom + 36, "middle",
               svgEscaped(texts.ratioAxis));
}

// A stepped profile: each storey a vertical piece at its ratio between its floors; a storey
// without a finite ratio breaks it.
void writeProfile(std::string& svg, const Axes& axes, const std::vector<float>& ratios,
                  const SvgLegendEntry& entry, std::size_t index) {
  // Each finite storey adds two points at the same x, at its lower and upper floor. Consecutive
  // storeys therefore join with a horizontal step at their shared floor.
  std::vector<SvgPoint> points;
  for (std::size_t s = 0; s <= ratios.size(); ++s) {
    // Running the loop one past the end flushes the last unbroken run of points. A non-finite
    // ratio flushes the run before it and starts a new one.
    if (s == ratios.size() || !std::isfinite(ratios[s])) {
      svgWriteCurve(svg, points, entry.style, index, entry.name);
      points.clear();
      continue;
    }
    const double x = xOf(axes, ratios[s]);
    points.push_back({x, yOf(axes, static_cast<double>(s))});
    points.push_back({x, yOf(axes, static_cast<double>(s + 1))});
  }
}

// The area under the peak profile, tinted in its colour, behind the grid: the storeys' peaks
// read as bars.
void writeArea(std::string& svg, const Axes& axes, const std::vector<float>& peaks) {
  // The polygon starts at the left edge on the ground and climbs through each storey's two
  // corners. It closes back at the left edge at the top floor. A storey without a finite peak
  // collapses to the left edge.
  std::string points = svgPixel(kLayout.left) + "," + svgPixel(yOf(axes, 0));
  for (std::size_t s = 0; s < peaks.size(); ++s) {
    const double x = std::isfinite(peaks[s]) ? xOf(axes, peaks[s]) : kLayout.left;
    points += " " + svgPixel(x) + "," + svgPixel(yOf(axes, static_cast<double>(s))) + " " +
              svgPixel(x) + "," + svgPixel(yOf(axes, static_cast<double>(s + 1)));
  }
  points +=
      " " + svgPixel(kLayout.left) + "," + svgPixel(yOf(axes, static_cast<double>(peaks.size())));
  // Written before the grid, so the grid lines stay visible over the tint.
  svg += "<polygon fill=\"" + std::string(kAreaTint) + "\" stroke=\"none\" points=\"" + points +
         "\"/>\n";
}

// The peak and residual ratios of one direction, storey by storey (NaN where none was found).
struct Profiles {
  std::vector<float> peak;
  std::vector<float> residual;
};

// drift and lastDrift hold storey after storey, with each storey's directions side by side. With 2
// directions, storey 3 in direction 1 sits at index 3 * 2 + 1 = 7.
Profiles profilesOf(const DemandTracker& tracker, std::size_t direction) {
  const auto directions = static_cast<std::size_t>(tracker.driftDirections);
  Profiles profiles;
  for (std::size_t s = 0; s < tracker.floors.heights.size(); ++s) {
    const Extreme& peak = tracker.drift[s * directions + direction];
    // A storey whose peak was never found becomes NaN, which breaks both the profile and the area
    // there.
    profiles.peak.push_back(peak.found ? peak.value : std::nanf(""));
    // The residual is read only once a whole step has been seen; before that lastDrift has nothing
    // to show.
    profiles.residual.push_back(tracker.steps > 0 ? tracker.lastDrift[s * directions + direction]
                                                  : std::nanf(""));
  }
  return profiles;
}

// The largest finite ratio of a profile and its storey (from 0), or none.
std::optional<std::pair<float, std::size_t>> largestOf(const std::vector<float>& ratios) {
  std::optional<std::pair<float, std::size_t>> largest;
  for (std::size_t s = 0; s < ratios.size(); ++s) {
    if (std::isfinite(ratios[s]) && (!largest || ratios[s] > largest->first)) {
      largest = std::pair{ratios[s], s};
    }
  }
  return largest;
}

}  // namespace

std::string driftPlotSvg(const DemandTracker& tracker, std::optional<float> limit,
                         bool isRomanian) {
  const DriftTexts& texts = isRomanian ? kRomanian : kEnglish;
  const auto directions = static_cast<std::size_t>(tracker.driftDirections);
  // The legend's order is relied on below: index 0 is the peak, 1 the residual, 2 the limit when
  // given.
  std::vector<SvgLegendEntry> legend = {
      {svgCurveStyle(kPeakStyle), svgEscaped(texts.peak)},
      {svgCurveStyle(kResidualStyle), svgEscaped(texts.residual)}};
  if (limit) {
    legend.push_back({svgCurveStyle(kLimitStyle),
                      svgEscaped(std::string(texts.limit) + " " + svgNumber(*limit))});
  }
  // The picture is 10 px of top margin plus one panel height per direction.
  const double panelHeight = kLayout.plotTop + kLayout.plotHeight + kLayout.panelGap;
  static constexpr std::string_view kDirections[] = {"X", "Y"};
  std::string svg =
      svgDocumentStart(kLayout.width, 10 + panelHeight * static_cast<double>(directions));
  for (std::size_t d = 0; d < directions; ++d) {
    const Profiles profiles = profilesOf(tracker, d);
    const auto peak = largestOf(profiles.peak);
    const auto residual = largestOf(profiles.residual);
    // The axis reaches the largest of the peak, the residual and the limit. With a peak of 0.012,
    // a residual of 0.003 and a limit of 0.02, high is 0.02. When none of them is positive, the
    // axis spans 0 to 1 so it never collapses.
    double high = std::max(peak ? peak->first : 0.0f, residual ? residual->first : 0.0f);
    if (limit) high = std::max(high, static_cast<double>(*limit));
    const Axes axes{10 + panelHeight * static_cast<double>(d),
                    static_cast<double>(std::max<std::size_t>(1, profiles.peak.size())),
                    svgValueAxis(0, high > 0 ? high : 1)};
    svg += "<g id=\"panel-" + std::string(kDirections[d]) + "\">\n";
    svg += "<text " + std::string(svgLook(SvgLook::title)) + " x=\"" + svgPixel(kLayout.left) +
           "\" y=\"" + svgPixel(axes.top + 20) + "\">" +
           svgEscaped(std::string(kDirections[d]) + ": " + std::string(texts.title)) + "</text>\n";
    // The draw order is the paint order: area, grid, frame, limit, residual, then the peak drawn
    // last on top. Each curve's index matches its legend entry.
    writeArea(svg, axes, profiles.peak);
    writeAxes(svg, axes, texts);
    svg += "<rect " + std::string(svgLook(SvgLook::frame)) + " x=\"" + svgPixel(kLayout.left) +
           "\" y=\"" + svgPixel(axes.top + kLayout.plotTop) + "\" width=\"" +
           svgPixel(kLayout.plotWidth) + "\" height=\"" + svgPixel(kLayout.plotHeight) + "\"/>\n";
    if (limit) {
      const double x = xOf(axes, *limit);
      svgWriteCurve(svg, {{x, yOf(axes, 0)}, {x, yOf(axes, axes.storeys)}}, legend[2].style, 2,
                    legend[2].name);
    }
    writeProfile(svg, axes, profiles.residual, legend[1], 1);
    writeProfile(svg, axes, profiles.peak, legend[0], 0);
    const double legendTop = axes.top + kLayout.plotTop + 8;
    // The maximum's mark sits at the middle of its storey. Storeys are counted from 0 in the
    // profile and shown from 1, so index 2 reads "storey 3".
    if (peak) {
      svgWriteExtremeMark(svg, xOf(axes, peak->first),
                          yOf(axes, static_cast<double>(peak->second) + 0.5));
      svgWriteText(
          svg, kLayout.legendLeft(), legendTop + 4, "start",
          svgEscaped(std::string(textsFor(isRomanian).maximumWord) + " " + svgNumber(peak->first)));
      svgWriteText(svg, kLayout.legendLeft() + 10, legendTop + 4 + kSvgLegendLine, "start",
                   svgEscaped(std::string(texts.storey) + " " + std::to_string(peak->second + 1)));
    } else {
      svgWriteText(svg, kLayout.legendLeft(), legendTop + 4, "start",
                   svgEscaped(trimBlanks(textsFor(isRomanian).peaksNoStep)));
    }
    svgWriteLegend(svg, kLayout.legendLeft(), legendTop + kSvgLegendLine * kExtremeLines, legend,
                   textsFor(isRomanian));
    svg += "</g>\n";
  }
  svg += "</svg>\n";
  return svg;
}

std::optional<std::string> driftPlotNameFault(const std::string& given) {
  return svgNameFault("--drift-plot", "the picture of the drifts", given);
}

// Reuses the shared floors' feed, so the steps are observed only through the output that made the
// tracker.
OutputFeed startDriftPlot(const OutputRun& run, std::span<const int32_t> watched,
                          SharedGathering& shared, OutputWriter&) {
  OutputFeed feed = floorFeed(run, watched, shared);
  // The run is captured by reference and must outlive the feed. The picture goes to the writer
  // handed to finish, once the pass is over.
  feed.finish = [&run, floors = shared.floors](OutputWriter& out, bool) {
    appendText(
        out, driftPlotSvg(floorTracker(*floors), run.choices.driftLimit, run.selection.isRomanian));
  };
  return feed;
}

}  // namespace tav
