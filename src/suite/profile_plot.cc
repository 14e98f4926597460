/*
 * Draws the height profiles as one SVG document: a legend strip across the top, then panels laid
 * out two to a row, each plotting one profile's values along the horizontal axis against its
 * storeys or floors up the side. profilesSvg sizes the document from the number of profiles and
 * places each panel's area. writeProfilePanel widens the value axis to hold every run, the 84th
 * percentiles and any limit, then draws the runs first so the statistic lines lie over them, with
 * the median last. writeProfileLine breaks a series at each NaN, so a missing value leaves a gap
 * instead of joining its neighbours.
 */
#include "suite/profile_plot.h"

#include <algorithm>
#include <cmath>

#include "suite/suite_picture.h"

namespace tav {

namespace {

// Geometry in SVG user units. kRowHeight leaves 90 units between one row of panels and the next.
constexpr double kPanelWidth = 300;
constexpr double kPanelHeight = 260;
constexpr double kLeft = 80;
constexpr double kColumnGap = 100;
constexpr double kRowHeight = kPanelHeight + 90;
constexpr double kLegendHeight = 60;
constexpr std::size_t kColumns = 2;

constexpr std::string_view kRunGrey = "#aaaaaa";
constexpr std::string_view kMeanColour = "#1f77b4";
constexpr std::string_view kLimitColour = "#d62728";
constexpr std::string_view kBlack = "#000000";

// How one kind of line is drawn: its stroke colour, width and dash pattern as handed to writeLine,
// plus the name the legend shows.
struct Look {
  std::string_view colour;
  double width;
  std::string_view dash;
  std::string name;
};

const Look kRunLook{kRunGrey, 0.8, "", "a run"};
const Look kMedianLook{kBlack, 2.5, "", "median"};
const Look k84Look{kBlack, 1.5, "6 3", "84th percentile (median exp(beta))"};
const Look kMeanLook{kMeanColour, 1.5, "", "mean"};
const Look kLimitLook{kLimitColour, 1.5, "", "limit"};

// Finds the first limit of the type, or returns nullptr when none matches; a panel with no limit
// draws no limit line.
const DemandThreshold* limitOf(const std::vector<DemandThreshold>& limits,
                               const std::string& type) {
  for (const DemandThreshold& limit : limits) {
    if (limit.type == type) return &limit;
  }
  return nullptr;
}

// A line through the locations' values, broken where a value is missing.
void writeProfileLine(std::string& svg, const Panel& panel, const std::vector<int32_t>& locations,
                      const std::vector<double>& values, const Look& look,
                      const std::string& tooltip) {
  std::vector<SvgPoint> piece;
  // The loop runs one step past the end so that the last piece is flushed by the same branch that
  // flushes at a NaN. values must have an entry for every location. Example: values {1, NaN, 3, 4}
  // give the pieces {1} and {3, 4}.
  for (std::size_t i = 0; i <= locations.size(); ++i) {
    if (i == locations.size() || std::isnan(values[i])) {
      writeLine(svg, piece, look.colour, look.width, look.dash, tooltip);
      piece.clear();
      continue;
    }
    piece.push_back({panelX(panel, values[i]), panelY(panel, locations[i])});
  }
}

void writeProfilePanel(std::string& svg, const Profile& profile, const SvgArea& area,
                       const std::vector<std::string>& labels, const DemandThreshold* limit) {
  // Both ends start at zero, so the value axis always reaches zero, even when every value is
  // positive.
  double low = 0, high = 0;
  for (const auto& run : profile.runs) {
    for (double value : run) {
      if (std::isnan(value)) continue;
      low = std::min(low, value);
      high = std::max(high, value);
    }
  }
  std::vector<double> medians, p84s, means;
  for (const DemandStatistics& s : profile.stats) {
    medians.push_back(s.median);
    // The 84th percentile is taken as acceptedValue takes it. It widens the axis because it can
    // lie beyond every run's value.
    p84s.push_back(s.lognormal84().value_or(s.counted84));
    means.push_back(s.mean);
    high = std::max(high, p84s.back());
  }
  if (limit != nullptr) high = std::max(high, limit->value);
  const SvgValueAxis x = svgValueAxis(low, high);
  const double first = profile.locations.front();
  const double last = profile.locations.back();
  // locations must not be empty. The half-step margin keeps the lowest and highest storeys inside
  // the panel's edges.
  const Panel panel = panelOver(area, x, first - 0.5, last + 0.5);
  std::vector<PanelTick> yTicks;
  // Labels about every twelfth of the height, counted from the first location. Example: storeys 1
  // to 30 give ceil(30 / 12) = 3, so ticks at 1, 4, 7, ..., 28.
  const auto every = static_cast<int32_t>(std::ceil((last - first + 1) / 12.0));
  for (int32_t location : profile.locations) {
    if ((location - profile.locations.front()) % every == 0) {
      yTicks.push_back({static_cast<double>(location), std::to_string(location)});
    }
  }
  std::string title = profile.type + ", direction " + std::to_string(profile.direction);
  // The event is named only when it is not event 1.
  if (profile.event != 1) title += ", event " + std::to_string(profile.event);
  writePanel(
      svg, panel, valueTicks(x), yTicks,
      {title, axisName(profile.type, profile.unit, x), std::string(locationWord(profile.type))});
  // labels is indexed by run, so it needs an entry for each run in profile.runs.
  for (std::size_t r = 0; r < profile.runs.size(); ++r) {
    writeProfileLine(svg, panel, profile.locations, profile.runs[r], kRunLook, labels[r]);
  }
  // Drawn in this order, after the runs, so that the bold median ends up on top.
  writeProfileLine(svg, panel, profile.locations, means, kMeanLook, kMeanLook.name);
  writeProfileLine(svg, panel, profile.locations, p84s, k84Look, k84Look.name);
  writeProfileLine(svg, panel, profile.locations, medians, kMedianLook, kMedianLook.name);
  if (limit != nullptr) {
    // The limit spans the panel's full height at its value on the x axis.
    const double at = panelX(panel, limit->value);
    writeLine(svg, {{at, area.top}, {at, area.top + area.height}}, kLimitLook.colour,
              kLimitLook.width, kLimitLook.dash, kLimitLook.name);
  }
}

}  // namespace

std::string profilesSvg(const std::vector<Profile>& profiles,
                        const std::vector<std::string>& labels,
                        const std::vector<DemandThreshold>& limits) {
  // Rounds up to whole rows, with at least one so that an empty document still has room for its
  // message. Example: 5 profiles give 3 rows and a height of 60 + 3 × 350 = 1110.
  const std::size_t rows = std::max<std::size_t>(1, (profiles.size() + kColumns - 1) / kColumns);
  const double width = kLeft + kColumns * (kPanelWidth + kColumnGap);
  const double height = kLegendHeight + static_cast<double>(rows) * kRowHeight;
  std::string svg = svgDocumentStart(width, height);
  double legendX = kLeft;
  for (const Look* look : {&kRunLook, &kMedianLook, &k84Look, &kMeanLook, &kLimitLook}) {
    writeLegendLine(svg, legendX, 24, look->colour, look->width, look->dash, look->name);
    // Each legend entry gets 110 units, except the 84th percentile, whose long name gets 270.
    legendX += look == &k84Look ? 270 : 110;
  }
  if (profiles.empty()) {
    svgWriteText(svg, kLeft, kLegendHeight + 30, "start", "no demand along the height in the runs");
  }
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    // Profile i goes in column i % 2 and row i / 2. Example: i = 3 is placed at x = 80 + 400 = 480
    // and y = 60 + 30 + 350 = 440.
    const SvgArea area{kLeft + static_cast<double>(i % kColumns) * (kPanelWidth + kColumnGap),
                       kLegendHeight + 30 + static_cast<double>(i / kColumns) * kRowHeight,
                       kPanelWidth, kPanelHeight};
    writeProfilePanel(svg, profiles[i], area, labels, limitOf(limits, profiles[i].type));
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace tav
