/*
 * Fits lognormal fragility functions to runs that do or do not exceed a state, by maximum
 * likelihood, and writes the fits as CSV and SVG. fragilityLevels groups (intensity, exceeds)
 * pairs into levels sorted by intensity. fitFragility checks those levels, names why no maximum
 * exists (undefinedFit), and otherwise climbs the probit log-likelihood with Newton steps over the
 * centred logarithms of the intensities. It returns theta = exp(centre - a / b) and beta = 1 / b.
 * Both writers take results and FragilityNames side by side: the i-th threshold unit belongs to
 * the i-th result.
 */
#include "suite/fragility.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "outputs/value_table.h"
#include "suite/demand_table.h"
#include "suite/suite_picture.h"

namespace tav {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kMostNewtonSteps = 200;

// ln Phi(z), with the tail's asymptotic series where Phi itself would underflow.
double logNormalCdf(double z) {
  // Above -30, Phi is still far from underflow. Below it, ln Phi is built from the pieces of
  // Phi(z) ≈ phi(z) / (-z) × (1 - 1/z² + 3/z⁴ - 15/z⁶).
  if (z > -30.0) return std::log(normalCdf(z));
  const double w = 1.0 / (z * z);
  return -0.5 * z * z - std::log(-z) - 0.5 * std::log(2.0 * std::numbers::pi) +
         std::log(1.0 - w + 3.0 * w * w - 15.0 * w * w * w);
}

// phi(z) / Phi(z): how fast ln Phi rises at z.
double millsRatio(double z) {
  // Taken as exp of ln phi minus ln Phi, so the ratio stays finite where phi and Phi both
  // underflow.
  return std::exp(-0.5 * z * z - 0.5 * std::log(2.0 * std::numbers::pi) - logNormalCdf(z));
}

// The log-likelihood of the probit line a + b x over the levels, and its gradient and Hessian.
struct Likelihood {
  double value = 0.0;
  double g[2] = {0, 0};
  // The symmetric 2×2 Hessian needs only these three entries.
  double h[3] = {0, 0, 0};  // aa, ab, bb
};

// A level with k of n runs exceeding at z = a + b x adds k ln Phi(z) + (n - k) ln Phi(-z). Its
// z-derivative is k·M(z) - (n - k)·M(-z), with M the Mills ratio, and its second derivative uses
// M'(z) = -M(z)(z + M(z)). The chain rule multiplies by 1 for a and by x for b.
Likelihood likelihood(const std::vector<FragilityLevel>& levels, const std::vector<double>& x,
                      double a, double b) {
  Likelihood l;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const double z = a + b * x[i];
    const auto k = static_cast<double>(levels[i].exceedances);
    const auto n = static_cast<double>(levels[i].runs);
    const double up = millsRatio(z), down = millsRatio(-z);
    l.value += k * logNormalCdf(z) + (n - k) * logNormalCdf(-z);
    const double slope = k * up - (n - k) * down;
    const double bend = -k * up * (z + up) - (n - k) * down * (down - z);
    l.g[0] += slope;
    l.g[1] += slope * x[i];
    l.h[0] += bend;
    l.h[1] += bend * x[i];
    l.h[2] += bend * x[i] * x[i];
  }
  return l;
}

// Why the levels define no maximum of the likelihood, or nothing when they do.
std::optional<std::string> undefinedFit(const std::vector<FragilityLevel>& levels) {
  int64_t runs = 0, exceedances = 0;
  double highestBelow = 0, lowestAbove = 0, highestAbove = 0, lowestBelow = 0;
  bool anyBelow = false, anyAbove = false;
  for (const FragilityLevel& level : levels) {
    runs += level.runs;
    exceedances += level.exceedances;
    if (level.exceedances < level.runs) {
      if (!anyBelow) lowestBelow = level.intensity;
      highestBelow = level.intensity;
      anyBelow = true;
    }
    if (level.exceedances > 0) {
      if (!anyAbove) lowestAbove = level.intensity;
      highestAbove = level.intensity;
      anyAbove = true;
    }
  }
  if (exceedances == 0) return "no run exceeds it";
  if (exceedances == runs) return "every run exceeds it";
  // Reached only with both exceeding and non-exceeding runs, all at one intensity.
  if (levels.size() < 2) {
    return "every run has one intensity, " + statisticText(levels.front().intensity) +
           "; a fit needs two or more";
  }
  const std::string endless = ", so the likelihood grows without end as beta shrinks to zero";
  if (highestBelow == lowestAbove) {
    return "the runs separate at " + statisticText(lowestAbove) +
           ": none exceeds below it and every one exceeds above it" + endless;
  }
  if (highestBelow < lowestAbove) {
    return "the runs separate: none exceeds up to " + statisticText(highestBelow) +
           " and every one exceeds from " + statisticText(lowestAbove) + " on" + endless;
  }
  if (highestAbove == lowestBelow) {
    return "the exceedances fall as the intensity rises: every run exceeds below " +
           statisticText(highestAbove) + " and none above it";
  }
  if (highestAbove < lowestBelow) {
    return "the exceedances fall as the intensity rises: every run exceeds up to " +
           statisticText(highestAbove) + " and none from " + statisticText(lowestBelow) + " on";
  }
  return std::nullopt;
}

}  // namespace

double normalCdf(double z) {
  return 0.5 * std::erfc(-z / std::numbers::sqrt2);
}

std::vector<FragilityLevel> fragilityLevels(const std::vector<std::pair<double, bool>>& runs) {
  std::vector<std::pair<double, bool>> sorted = runs;
  std::sort(sorted.begin(), sorted.end());
  std::vector<FragilityLevel> levels;
  for (const auto& [intensity, exceeds] : sorted) {
    if (levels.empty() || levels.back().intensity != intensity) levels.push_back({intensity, 0, 0});
    ++levels.back().runs;
    levels.back().exceedances += exceeds ? 1 : 0;
  }
  return levels;
}

Expected<FragilityFit> fitFragility(const std::vector<FragilityLevel>& levels) {
  if (levels.empty()) return Error{"no run has an intensity", 1};
  for (const FragilityLevel& level : levels) {
    if (!(level.intensity > 0.0) || !std::isfinite(level.intensity)) {
      return Error{"the intensity " + statisticText(level.intensity) +
                       " is not a finite number above zero, as a lognormal function needs",
                   1};
    }
  }
  if (auto why = undefinedFit(levels)) return Error{*why, 1};
  // The logarithms of the intensities about their mean, so that a and b are not tied together.
  double centre = 0.0;
  int64_t runs = 0;
  for (const FragilityLevel& level : levels) {
    centre += static_cast<double>(level.runs) * std::log(level.intensity);
    runs += level.runs;
  }
  centre /= static_cast<double>(runs);
  std::vector<double> x;
  for (const FragilityLevel& level : levels) x.push_back(std::log(level.intensity) - centre);
  // At a = b = 0, every level's probability is 0.5.
  double a = 0.0, b = 0.0;
  Likelihood l = likelihood(levels, x, a, b);
  for (int step = 0; step < kMostNewtonSteps; ++step) {
    // The Newton step solves H d = -g by Cramer's rule. A determinant that is not positive, or is
    // NaN, ends the climb, and the gradient check below then judges the result.
    const double det = l.h[0] * l.h[2] - l.h[1] * l.h[1];
    if (!(det > 0.0)) break;
    const double da = -(l.h[2] * l.g[0] - l.h[1] * l.g[1]) / det;
    const double db = -(l.h[0] * l.g[1] - l.h[1] * l.g[0]) / det;
    // The step halved until the likelihood does not fall: a concave function always allows it.
    double t = 1.0;
    Likelihood next = likelihood(levels, x, a + da, b + db);
    // The bound 1e-12 stops the halving after about forty halvings.
    while (!(next.value >= l.value) && t > 1e-12) {
      t /= 2;
      next = likelihood(levels, x, a + t * da, b + t * db);
    }
    if (!(next.value >= l.value)) break;
    a += t * da;
    b += t * db;
    l = next;
    if (std::fabs(t * da) < 1e-12 * (1 + std::fabs(a)) &&
        std::fabs(t * db) < 1e-12 * (1 + std::fabs(b))) {
      break;
    }
  }
  const double gradient = std::hypot(l.g[0], l.g[1]);
  // The tolerance grows with the number of runs, since the gradient is a sum over them. The
  // negated test also refuses a NaN gradient.
  if (!(gradient < 1e-6 * static_cast<double>(runs))) {
    return Error{"the likelihood's maximum was not found (the fit runs off)", 1};
  }
  if (b == 0.0) {
    return Error{
        "the fraction of runs that exceed does not change with the intensity: the "
        "likeliest line is flat, its beta without end",
        1};
  }
  if (!(b > 0.0)) {
    return Error{"the exceedances fall as the intensity rises: the likeliest line falls", 1};
  }
  // z = 0 at x = -a/b, that is at ln im = centre - a/b. Since z = b (ln im - ln theta) = ln(im /
  // theta) / beta, beta = 1 / b. Example: a = 0, b = 2, centre 0 gives theta 1 and beta 0.5.
  return FragilityFit{std::exp(centre - a / b), 1.0 / b};
}

// A collapse state shows "collapse" as its demand and an empty threshold, and a result with no fit
// leaves theta and beta empty. names.thresholdUnits is indexed by the result's position, so it
// needs an entry for every result.
std::string fragilityCsv(const std::vector<FragilityResult>& results, const FragilityNames& names) {
  std::string text =
      "state,demand,threshold,threshold_unit,intensity,theta,theta_unit,beta,runs,exceedances,note";
  text += kLineEnd;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const FragilityResult& r = results[i];
    int64_t runs = 0, exceedances = 0;
    for (const FragilityLevel& level : r.levels) {
      runs += level.runs;
      exceedances += level.exceedances;
    }
    text += csvField(r.state.name) + "," + (r.state.collapse ? "collapse" : r.state.type) + "," +
            (r.state.collapse ? "" : statisticText(r.state.threshold)) + "," +
            csvField(names.thresholdUnits[i]) + "," + csvField(names.intensity) + "," +
            (r.fit ? statisticText(r.fit->theta) : "") + "," + csvField(names.intensityUnit) + "," +
            (r.fit ? statisticText(r.fit->beta) : "") + "," + std::to_string(runs) + "," +
            std::to_string(exceedances) + "," + csvField(r.refusal);
    text += kLineEnd;
  }
  return text;
}

constexpr int kCurvePoints = 160;

// The axis runs from 0 to the highest intensity of any level. Each fit is drawn through
// kCurvePoints + 1 points, at probability 0 where the intensity is 0 and the logarithm has no
// value. Each level is drawn as a dot at its observed fraction.
std::string fragilitySvg(const std::vector<FragilityResult>& results, const FragilityNames& names) {
  double high = 0.0;
  for (const FragilityResult& r : results) {
    for (const FragilityLevel& level : r.levels) high = std::max(high, level.intensity);
  }
  const SvgValueAxis x = svgValueAxis(0.0, high);
  const Panel panel = panelOver(kOnePanelArea, x, 0.0, 1.0);
  std::vector<PanelTick> yTicks;
  for (int i = 0; i <= 5; ++i) yTicks.push_back({i / 5.0, svgPlainTickText(i / 5.0, 0.2)});
  std::string svg = svgDocumentStart(kOnePanelWidth, kOnePanelHeight);
  writePanel(svg, panel, valueTicks(x), yTicks,
             {"Fragility functions", axisName(names.intensity, names.intensityUnit, x),
              "probability of exceeding"});
  double legendY = 24;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const FragilityResult& r = results[i];
    const SvgCurveStyle style = svgColourFirstStyle(i);
    std::string name = r.state.name;
    if (r.fit) {
      name += ": theta " + statisticText(r.fit->theta) + ", beta " + statisticText(r.fit->beta);
      std::vector<SvgPoint> points;
      for (int k = 0; k <= kCurvePoints; ++k) {
        const double im = x.low + (x.high - x.low) * k / kCurvePoints;
        const double p = im > 0 ? normalCdf(std::log(im / r.fit->theta) / r.fit->beta) : 0.0;
        points.push_back({panelX(panel, im), panelY(panel, p)});
      }
      writeLine(svg, points, style.colour, 1.5, style.dash, name);
    } else {
      name += ": no fit";
    }
    for (const FragilityLevel& level : r.levels) {
      const double p = static_cast<double>(level.exceedances) / static_cast<double>(level.runs);
      svg += "<circle fill=\"" + std::string(style.colour) + "\" stroke=\"none\" cx=\"" +
             svgPixel(panelX(panel, level.intensity)) + "\" cy=\"" + svgPixel(panelY(panel, p)) +
             "\" r=\"3\"><title>" +
             svgEscaped(r.state.name + ": " + std::to_string(level.exceedances) + " of " +
                        std::to_string(level.runs) + " at " + statisticText(level.intensity)) +
             "</title></circle>\n";
    }
    // Only the first six states enter the legend, two to a row, 290 apart.
    if (i < 6) {
      writeLegendLine(svg, kOnePanelArea.left + static_cast<double>(i % 2) * 290, legendY,
                      style.colour, 1.5, style.dash, name);
      if (i % 2 == 1) legendY += kSvgLegendLine;
    }
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace tav
