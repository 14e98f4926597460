// The fragility fit and the IDA curves: runs drawn from a known fragility give back its median
// and dispersion within their sampling error; a small set's fit is the maximum a brute-force
// grid finds; sets that define no maximum are refused with the reason; the IDA fractiles of a
// small suite worked out by hand.

#include "suite/fragility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "suite/ida.h"

namespace tav {
namespace {

double cdf(double z) {
  return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// The log-likelihood of a lognormal fragility, written here from its definition.
double logLikelihood(const std::vector<FragilityLevel>& levels, double theta, double beta) {
  double sum = 0;
  for (const FragilityLevel& level : levels) {
    const double p = cdf(std::log(level.intensity / theta) / beta);
    sum += static_cast<double>(level.exceedances) * std::log(p) +
           static_cast<double>(level.runs - level.exceedances) * std::log(1 - p);
  }
  return sum;
}

TEST(Fragility, RunsDrawnFromAKnownFunctionGiveItBackWithinTheSamplingError) {
  const struct {
    double theta, beta;
    unsigned seed;
  } cases[] = {{0.6, 0.45, 1}, {1.8, 0.25, 2}, {0.05, 0.8, 3}};
  for (const auto& c : cases) {
    std::mt19937_64 random(c.seed);
    std::vector<std::pair<double, bool>> runs;
    // Twenty intensity levels spanning the function's rise, 150 runs at each.
    for (int level = 0; level < 20; ++level) {
      const double im = c.theta * std::exp(c.beta * (-2.5 + 5.0 * level / 19.0));
      const double p = cdf(std::log(im / c.theta) / c.beta);
      for (int run = 0; run < 150; ++run) {
        const double u = static_cast<double>(random() >> 11) * 0x1p-53;
        runs.emplace_back(im, u < p);
      }
    }
    const std::vector<FragilityLevel> levels = fragilityLevels(runs);
    ASSERT_EQ(levels.size(), 20u);
    auto fit = fitFragility(levels);
    ASSERT_TRUE(fit.ok()) << fit.error().message;
    // The standard errors of ln theta and beta from the Fisher information at the true values,
    // on the probit line a + b ln(im): theta = exp(-a / b), beta = 1 / b.
    const double b = 1 / c.beta, a = -std::log(c.theta) / c.beta;
    double i00 = 0, i01 = 0, i11 = 0;
    for (const FragilityLevel& level : levels) {
      const double x = std::log(level.intensity), z = a + b * x;
      const double phi = std::exp(-z * z / 2) / std::sqrt(2 * 3.141592653589793);
      const double w = static_cast<double>(level.runs) * phi * phi / (cdf(z) * (1 - cdf(z)));
      i00 += w, i01 += w * x, i11 += w * x * x;
    }
    const double det = i00 * i11 - i01 * i01;
    const double vaa = i11 / det, vab = -i01 / det, vbb = i00 / det;
    const double ga = -1 / b, gb = a / (b * b);  // d ln(theta) / d(a, b)
    const double seLogTheta = std::sqrt(ga * ga * vaa + 2 * ga * gb * vab + gb * gb * vbb);
    const double seBeta = std::sqrt(vbb) / (b * b);
    EXPECT_NEAR(std::log(fit->theta), std::log(c.theta), 4 * seLogTheta) << c.theta;
    EXPECT_NEAR(fit->beta, c.beta, 4 * seBeta) << c.beta;
    EXPECT_LT(seBeta, 0.1 * c.beta);  // the check is a tight one
  }
}

TEST(Fragility, ASmallSetsFitIsTheMaximumABruteForceGridFinds) {
  const std::vector<FragilityLevel> levels = {{0.2, 4, 0}, {0.4, 4, 1}, {0.6, 5, 1},
                                              {0.8, 4, 3}, {1.0, 3, 1}, {1.4, 4, 4}};
  auto fit = fitFragility(levels);
  ASSERT_TRUE(fit.ok()) << fit.error().message;
  // A coarse grid over ln(theta) and beta, then a fine one around its best point.
  double bestLog = 0, bestBeta = 0, best = -INFINITY;
  for (double lt = std::log(0.05); lt < std::log(5.0); lt += 0.01) {
    for (double beta = 0.02; beta < 3.0; beta += 0.01) {
      const double l = logLikelihood(levels, std::exp(lt), beta);
      if (l > best) best = l, bestLog = lt, bestBeta = beta;
    }
  }
  const double step = 0.0005;
  const double coarseLog = bestLog, coarseBeta = bestBeta;
  for (double lt = coarseLog - 0.02; lt <= coarseLog + 0.02; lt += step) {
    for (double beta = coarseBeta - 0.02; beta <= coarseBeta + 0.02; beta += step) {
      const double l = logLikelihood(levels, std::exp(lt), beta);
      if (l > best) best = l, bestLog = lt, bestBeta = beta;
    }
  }
  EXPECT_NEAR(std::log(fit->theta), bestLog, step);
  EXPECT_NEAR(fit->beta, bestBeta, step);
  EXPECT_GE(logLikelihood(levels, fit->theta, fit->beta), best);
}

TEST(Fragility, SetsThatDefineNoMaximumAreRefusedWithTheReason) {
  const struct {
    std::vector<FragilityLevel> levels;
    std::string reason;
  } cases[] = {
      {{{0.2, 3, 0}, {0.5, 3, 0}}, "no run exceeds it"},
      {{{0.2, 3, 3}, {0.5, 3, 3}}, "every run exceeds it"},
      {{{0.5, 6, 2}}, "every run has one intensity, 0.5; a fit needs two or more"},
      {{{0.2, 3, 0}, {0.3, 2, 0}, {0.5, 3, 3}},
       "the runs separate: none exceeds up to 0.3 and every one exceeds from 0.5 on"},
      // Quasi-separation: the two sides meet at one intensity; the likelihood still has no top.
      {{{0.2, 3, 0}, {0.5, 3, 1}, {0.7, 3, 3}},
       "the runs separate at 0.5: none exceeds below it and every one exceeds above it"},
      {{{0.2, 3, 3}, {0.5, 3, 0}},
       "the exceedances fall as the intensity rises: every run exceeds up to 0.2 and none from "
       "0.5 on"},
      {{{0.2, 3, 3}, {0.5, 3, 1}, {0.7, 2, 0}},
       "the exceedances fall as the intensity rises: every run exceeds below 0.5 and none above "
       "it"},
      {{{0.0, 3, 1}, {0.5, 3, 2}}, "the intensity 0 is not a finite number above zero"},
      // Half of the runs exceed at every intensity: the likeliest line neither rises nor falls.
      {{{0.5, 4, 2}, {1.0, 6, 3}, {2.0, 4, 2}},
       "the fraction of runs that exceed does not change with the intensity"},
  };
  for (const auto& c : cases) {
    auto fit = fitFragility(c.levels);
    ASSERT_FALSE(fit.ok()) << c.reason;
    EXPECT_NE(fit.error().message.find(c.reason), std::string::npos) << fit.error().message;
  }
  // A set that leans downward without separating has a maximum at a negative slope: refused.
  auto falling = fitFragility({{0.2, 4, 3}, {0.5, 4, 2}, {0.9, 4, 1}, {1.2, 4, 2}});
  ASSERT_FALSE(falling.ok());
  EXPECT_NE(falling.error().message.find("fall as the intensity rises"), std::string::npos)
      << falling.error().message;
}

TEST(Ida, FractilesOfTwoRecordsWorkedOutByHand) {
  // Record A: 0.01 at 0.2, 0.02 at 0.4, collapsed at 0.6; record B: 0.01 at 0.3, 0.03 at 0.6.
  std::vector<IdaRun> runs = {{"B", "b2", 0.6, 0.03, false},
                              {"A", "a3", 0.6, 0.5, true},
                              {"A", "a1", 0.2, 0.01, false},
                              {"B", "b1", 0.3, 0.01, false},
                              {"A", "a2", 0.4, 0.02, false}};
  const IdaCurves curves = idaCurves(runs);
  ASSERT_EQ(curves.records.size(), 2u);
  EXPECT_EQ(curves.records[0].runs[2].label, "a3");
  ASSERT_EQ(curves.levels.size(), 4u);
  // At each level the two records' demands (B from zero at zero below its first run).
  const double pairs[4][2] = {
      {0.01, 0.01 * 0.2 / 0.3}, {0.015, 0.01}, {0.02, 0.01 + 0.02 / 3}, {INFINITY, 0.03}};
  for (std::size_t i = 0; i < 3; ++i) {
    const double low = std::min(pairs[i][0], pairs[i][1]);
    const double high = std::max(pairs[i][0], pairs[i][1]);
    EXPECT_EQ(curves.levels[i].records, 2);
    EXPECT_NEAR(*curves.levels[i].fractile[0], low + 0.16 * (high - low), 1e-15);
    EXPECT_NEAR(*curves.levels[i].fractile[1], (low + high) / 2, 1e-15);
    EXPECT_NEAR(*curves.levels[i].fractile[2], low + 0.84 * (high - low), 1e-15);
  }
  // At 0.6 one record of two has collapsed: every fractile above the lowest lies among them.
  EXPECT_EQ(curves.levels[3].collapsed, 1);
  EXPECT_FALSE(curves.levels[3].fractile[1].has_value());

  const std::string csv = idaCsv(curves, {"SA(1)", "g", "PID max", "rad"});
  EXPECT_EQ(csv.substr(0, csv.find("run,B")),
            "kind,curve,label,SA(1),PID max,collapsed\r\nunit,,,g,rad,\r\n"
            "run,A,a1,0.2,0.01,no\r\nrun,A,a2,0.4,0.02,no\r\nrun,A,a3,0.6,0.5,yes\r\n");
  EXPECT_NE(csv.find("fractile,50%,,0.6,,yes\r\n"), std::string::npos) << csv;
}

TEST(Ida, ThePictureOfCollapsesAloneOrOfZeroIntensitiesKeepsItsAxesFromZero) {
  const struct {
    std::vector<IdaRun> runs;
    const char* demandTick;     // the demand axis's last tick
    const char* intensityTick;  // and the intensity axis's
  } cases[] = {
      // Every run collapsed: their demands span the demand axis.
      {{{"A", "a1", 0.5, 0.2, true}, {"B", "b1", 1.0, 0.15, true}}, ">0.25</text>", ">1.0</text>"},
      // Intensities of zero alone: the axis runs from 0 to 1.
      {{{"A", "a1", 0.0, 0.01, false}, {"B", "b1", 0.0, 0.02, false}},
       ">0.025</text>",
       ">1.0</text>"},
  };
  for (const auto& c : cases) {
    const std::string svg = idaSvg(idaCurves(c.runs), {"PGA", "g", "PID max", "rad"}, {});
    EXPECT_EQ(svg.find(">-"), std::string::npos) << svg;  // no tick below zero
    EXPECT_NE(svg.find(c.demandTick), std::string::npos) << svg;
    EXPECT_NE(svg.find(c.intensityTick), std::string::npos) << svg;
  }
}

}  // namespace
}  // namespace tav
