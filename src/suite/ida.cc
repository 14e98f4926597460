/*
 * Builds incremental-dynamic-analysis curves from runs, then writes them as a CSV table and an SVG
 * picture. idaCurves sorts the runs into records ordered by intensity. At every distinct run
 * intensity it interpolates each record's demand with demandAt, sorts those demands (collapses are
 * infinite, so they sort last) and takes the three fractiles with fractileOf. idaCsv and idaSvg
 * only read the resulting IdaCurves. The picture draws each record's polyline up to its first
 * collapse, and each fractile up to the first intensity where it is empty.
 */
#include "suite/ida.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "outputs/json_text.h"
#include "outputs/value_table.h"
#include "suite/demand_table.h"
#include "suite/suite_picture.h"

namespace tav {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
// Infinity stands for a collapse, so sorting puts collapsed records above every finite demand and
// std::count can find them by equality.
constexpr double kCollapse = std::numeric_limits<double>::infinity();

// A record's demand at an intensity: a number, kCollapse, or nothing above its last run.
std::optional<double> demandAt(const IdaRecord& record, double intensity) {
  // Walks the runs, which must be in ascending intensity, from the point (0, 0). Take runs (0.2,
  // 0.01), (0.4, 0.02) and a collapse at 0.6. At 0.3 the second run gives part (0.3 - 0.2) / 0.2 =
  // 0.5 and demand 0.015. At 0.5 or 0.6 the collapsed run is reached with the intensity above 0.4,
  // so the result is kCollapse. Without that collapse, 0.7 would pass every run and get nothing.
  double lastIntensity = 0.0, lastDemand = 0.0;
  for (const IdaRun& run : record.runs) {
    // A run without a demand ends the curve like a collapse, so any intensity above the last
    // standing point counts as collapsed, even one below the collapsed run's own intensity.
    if (run.collapsed || !run.demand) return intensity > lastIntensity ? kCollapse : lastDemand;
    if (intensity <= run.intensity) {
      // Keeps the division below from dividing by zero when a first run at intensity 0 is asked
      // for intensity 0.
      if (run.intensity == lastIntensity) return *run.demand;
      const double part = (intensity - lastIntensity) / (run.intensity - lastIntensity);
      return lastDemand + part * (*run.demand - lastDemand);
    }
    lastIntensity = run.intensity;
    lastDemand = *run.demand;
  }
  return std::nullopt;
}

// The fraction p of values sorted ascending (kCollapse last), on the line between two ranks.
std::optional<double> fractileOf(const std::vector<double>& sorted, double p) {
  // The vector must not be empty, since size() - 1 would wrap. The rank is h = (n - 1) p. With two
  // demands and p = 0.16, h = 0.16 and below = 0, so the result is low + 0.16 (high - low).
  const double h = static_cast<double>(sorted.size() - 1) * p;
  const auto below = static_cast<std::size_t>(std::floor(h));
  const double part = h - static_cast<double>(below);
  const double low = sorted[below];
  const double high = below + 1 < sorted.size() ? sorted[below + 1] : low;
  // The fractile is empty when its lower rank is collapsed, or when it lies strictly between ranks
  // and the upper one is collapsed. Exactly on a finite rank it keeps that value.
  if (low == kCollapse || (part > 0 && high == kCollapse)) return std::nullopt;
  return part > 0 ? low + part * (high - low) : low;
}

// An absent value becomes an empty CSV cell.
std::string cell(const std::optional<double>& value) {
  return value ? statisticText(*value) : std::string();
}

}  // namespace

IdaCurves idaCurves(std::vector<IdaRun> runs) {
  // Sorting by record and then intensity makes each record's runs contiguous and ascending, as
  // demandAt needs. The label breaks ties, so the result does not depend on the input order.
  std::sort(runs.begin(), runs.end(), [](const IdaRun& a, const IdaRun& b) {
    if (a.record != b.record) return labelBefore(a.record, b.record);
    if (a.intensity != b.intensity) return a.intensity < b.intensity;
    return labelBefore(a.label, b.label);
  });
  IdaCurves curves;
  std::vector<double> intensities;
  for (IdaRun& run : runs) {
    // A record's runs are adjacent after the sort, so a new record starts whenever the name
    // changes.
    if (curves.records.empty() || curves.records.back().name != run.record) {
      curves.records.push_back({run.record, {}});
    }
    intensities.push_back(run.intensity);
    curves.records.back().runs.push_back(std::move(run));
  }
  // Intensities are compared exactly, so 0.3 and 0.30000000000000004 make two levels.
  std::sort(intensities.begin(), intensities.end());
  intensities.erase(std::unique(intensities.begin(), intensities.end()), intensities.end());
  std::vector<double> values;
  for (double intensity : intensities) {
    values.clear();
    for (const IdaRecord& record : curves.records) {
      if (auto demand = demandAt(record, intensity)) values.push_back(*demand);
    }
    // Keeps fractileOf from ever seeing an empty vector.
    if (values.empty()) continue;
    std::sort(values.begin(), values.end());
    IdaLevel level;
    level.intensity = intensity;
    level.records = static_cast<int64_t>(values.size());
    // Counts the records whose demand here is kCollapse, which demandAt gives for any intensity
    // above the record's last standing run.
    level.collapsed = std::count(values.begin(), values.end(), kCollapse);
    // The percentages become probabilities, e.g. 16 gives 0.16.
    for (int f = 0; f < 3; ++f) level.fractile[f] = fractileOf(values, kIdaFractiles[f] / 100.0);
    curves.levels.push_back(level);
  }
  return curves;
}

std::string idaCsv(const IdaCurves& curves, const IdaNames& names) {
  std::string text = "kind,curve,label," + csvField(names.intensity) + "," +
                     csvField(names.demand) + ",collapsed" + std::string(kLineEnd) + "unit,,," +
                     csvField(names.intensityUnit) + "," + csvField(names.demandUnit) + "," +
                     std::string(kLineEnd);
  for (const IdaRecord& record : curves.records) {
    for (const IdaRun& run : record.runs) {
      text += "run," + csvField(record.name) + "," + csvField(run.label) + "," +
              jsonNumber(run.intensity) + "," + cell(run.demand) + "," +
              (run.collapsed ? "yes" : "no");
      text += kLineEnd;
    }
  }
  // Rows are grouped by fractile first, so all the 16% rows come before the 50% ones. An empty
  // fractile writes an empty demand and "yes" in the collapsed column, as in
  // "fractile,50%,,0.6,,yes".
  for (int f = 0; f < 3; ++f) {
    for (const IdaLevel& level : curves.levels) {
      text += "fractile," + std::to_string(kIdaFractiles[f]) + "%,," + jsonNumber(level.intensity) +
              "," + cell(level.fractile[f]) + "," + (level.fractile[f] ? "no" : "yes");
      text += kLineEnd;
    }
  }
  return text;
}

std::string idaSvg(const IdaCurves& curves, const IdaNames& names,
                   std::optional<double> collapseLimit) {
  // A given collapse limit widens the demand axis to reach it. Collapsed runs' demands are kept
  // apart, so a huge one stretches the axis only when no standing run has a demand.
  double demandHigh = collapseLimit.value_or(0.0), intensityHigh = 0.0, collapsedHigh = 0.0;
  for (const IdaRecord& record : curves.records) {
    for (const IdaRun& run : record.runs) {
      intensityHigh = std::max(intensityHigh, run.intensity);
      if (!run.demand) continue;
      double& high = run.collapsed ? collapsedHigh : demandHigh;
      high = std::max(high, *run.demand);
    }
  }
  // Both axes start at zero: without a demand of a run that stands (every run collapsed) the
  // collapsed ones' demands span it, and a range of nothing stands for one of 0 to 1.
  if (!(demandHigh > 0.0)) demandHigh = collapsedHigh;
  const SvgValueAxis x = svgValueAxis(0.0, demandHigh > 0.0 ? demandHigh : 1.0);
  const SvgValueAxis y = svgValueAxis(0.0, intensityHigh > 0.0 ? intensityHigh : 1.0);
  const Panel panel = panelOver(kOnePanelArea, x, y.low, y.high);
  std::string svg = svgDocumentStart(kOnePanelWidth, kOnePanelHeight);
  writePanel(svg, panel, valueTicks(x), valueTicks(y),
             {"IDA curves", axisName(names.demand, names.demandUnit, x),
              axisName(names.intensity, names.intensityUnit, y)});
  // Collapses are drawn at the panel's right edge, whatever demand the collapsed run had.
  const double right = kOnePanelArea.left + kOnePanelArea.width;
  for (std::size_t i = 0; i < curves.records.size(); ++i) {
    const IdaRecord& record = curves.records[i];
    const SvgCurveStyle style = svgColourFirstStyle(i);
    // Each curve starts at the origin, matching demandAt's straight line from zero at zero.
    std::vector<SvgPoint> points = {{panelX(panel, 0), panelY(panel, 0)}};
    std::optional<SvgPoint> collapse;
    for (const IdaRun& run : record.runs) {
      // The first collapse or missing demand ends the record's curve, and later runs are not
      // drawn.
      if (run.collapsed || !run.demand) {
        collapse = SvgPoint{right, panelY(panel, run.intensity)};
        break;
      }
      points.push_back({panelX(panel, *run.demand), panelY(panel, run.intensity)});
    }
    writeLine(svg, points, style.colour, style.distinct ? 1.2 : 0.8, style.dash, record.name);
    if (collapse) {
      // The collapse leg goes straight up from the last standing point to the collapse intensity,
      // then across to the right edge. If the first run collapses, that point is the origin.
      writeLine(svg, {points.back(), {points.back().x, collapse->y}, *collapse}, style.colour, 0.8,
                "2 2", record.name + ": collapse");
      svgWriteExtremeMark(svg, collapse->x, collapse->y);
    }
  }
  for (int f = 0; f < 3; ++f) {
    std::vector<SvgPoint> piece;
    const std::string name = std::to_string(kIdaFractiles[f]) + "%";
    // The extra pass with i equal to the size flushes the last piece. Because of the break, each
    // fractile is drawn as at most one line, ending at its first empty level.
    for (std::size_t i = 0; i <= curves.levels.size(); ++i) {
      if (i == curves.levels.size() || !curves.levels[i].fractile[f]) {
        writeLine(svg, piece, "#000000", f == 1 ? 2.5 : 1.5, f == 1 ? "" : "6 3", name);
        piece.clear();
        if (i < curves.levels.size()) break;  // from its first collapse on it stays collapsed
        continue;
      }
      piece.push_back({panelX(panel, *curves.levels[i].fractile[f]),
                       panelY(panel, curves.levels[i].intensity)});
    }
  }
  // The legend sits at fixed offsets along the top, and "a record" shows only the first colour.
  writeLegendLine(svg, kOnePanelArea.left, 24, "#1f77b4", 1.2, "", "a record");
  writeLegendLine(svg, kOnePanelArea.left + 120, 24, "#000000", 2.5, "", "50%");
  writeLegendLine(svg, kOnePanelArea.left + 220, 24, "#000000", 1.5, "6 3", "16% and 84%");
  svgWriteExtremeMark(svg, kOnePanelArea.left + 380, 24);
  svgWriteText(svg, kOnePanelArea.left + 392, 28, "start", "collapse (at the right edge)");
  svg += "</svg>\n";
  return svg;
}

}  // namespace tav
