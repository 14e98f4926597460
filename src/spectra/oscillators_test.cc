// The oscillators against closed forms (a constant input, resonance), against another
// integration of the same equation on a much finer grid, against the closed form stepped and
// searched on a fine grid for inputs that change fast within a step, and the bank's bookkeeping.

#include "spectra/oscillators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "spectra_reference.h"

namespace tav {
namespace {

constexpr double kPi = std::numbers::pi;

// Peaks of one history through a one-channel bank: by damping, then by period.
std::vector<std::vector<double>> peaksOf(const std::vector<double>& record, double dt,
                                         const std::vector<double>& periods,
                                         const std::vector<double>& dampings) {
  OscillatorBank bank = makeOscillatorBank(dt, periods, dampings, 1);
  for (double a : record) advanceOscillators(bank, std::span<const double>(&a, 1));
  settleOscillators(bank);
  std::vector<std::vector<double>> peaks(dampings.size());
  for (std::size_t d = 0; d < dampings.size(); ++d) {
    for (std::size_t p = 0; p < periods.size(); ++p) {
      peaks[d].push_back(peakDisplacement(bank, 0, d, p));
    }
  }
  return peaks;
}

double omegaOf(double period) {
  return 2 * kPi / period;
}

// A constant acceleration from rest: the first overshoot is the peak, whose pseudo-acceleration
// is a0 (1 + exp(-pi zeta / sqrt(1 - zeta^2))), wherever it falls between the steps.
TEST(Oscillators, ConstantInputMatchesTheClosedForm) {
  const double dt = 0.01;
  const double a0 = 2.5;
  const std::vector<double> record(1101, a0);  // 11 s: the half-period of 10 s fits
  std::vector<double> periods = logSpacedPeriods(dt / 2, 10.0, 61);
  // Periods whose first peak (at half a damped period) falls between two steps.
  for (double t : {0.0137, 0.0251, 0.0333, 0.0717, 0.1234, 0.777, 3.3333}) periods.push_back(t);
  std::sort(periods.begin(), periods.end());
  const std::vector<double> dampings = {0.0, 0.02, 0.05, 0.2};
  const auto peaks = peaksOf(record, dt, periods, dampings);
  for (std::size_t d = 0; d < dampings.size(); ++d) {
    const double zeta = dampings[d];
    const double expected = a0 * (1 + std::exp(-kPi * zeta / std::sqrt(1 - zeta * zeta)));
    for (std::size_t p = 0; p < periods.size(); ++p) {
      const double psa = peaks[d][p] * omegaOf(periods[p]) * omegaOf(periods[p]);
      EXPECT_NEAR(psa / expected, 1.0, 1e-3) << "zeta " << zeta << " period " << periods[p];
    }
  }
}

// The undamped oscillator under a sine at its own period: u = a/(2w) t cos(wt) - a/(2w^2)
// sin(wt) from rest, whose largest size over the window is found on a dense grid.
TEST(Oscillators, ResonanceGrowsAlongTheLinearEnvelope) {
  const double dt = 0.002;
  const double amplitude = 1.5;
  for (double period : {0.25, 1.0, 3.0}) {
    const double w = omegaOf(period);
    const double duration = std::max(12.0, 4.3 * period);
    const auto steps = static_cast<std::size_t>(std::lround(duration / dt)) + 1;
    std::vector<double> record(steps);
    for (std::size_t i = 0; i < steps; ++i) {
      record[i] = amplitude * std::sin(w * static_cast<double>(i) * dt);
    }
    double expected = 0.0;
    const double end = static_cast<double>(steps - 1) * dt;
    for (double t = 0.0; t <= end; t += period / 20000) {
      expected = std::max(expected, std::fabs(amplitude / (2 * w) * t * std::cos(w * t) -
                                              amplitude / (2 * w * w) * std::sin(w * t)));
    }
    const auto peaks = peaksOf(record, dt, {period}, {0.0});
    EXPECT_NEAR(peaks[0][0] / expected, 1.0, 1e-3) << "period " << period;
  }
}

// The same oscillators integrated by the classical Runge-Kutta method on a grid 200 times
// finer than the steps, the input interpolated linearly, the peak taken on that grid.
double referencePeak(const std::vector<double>& record, double dt, double period, double zeta) {
  const double w = omegaOf(period);
  const int fine = 200;
  const double h = dt / fine;
  const auto accel = [&](double u, double v, double a) {
    return -a - 2 * zeta * w * v - w * w * u;
  };
  double u = 0.0;
  double v = 0.0;
  double peak = 0.0;
  for (std::size_t i = 0; i + 1 < record.size(); ++i) {
    const double a0 = record[i];
    const double slope = (record[i + 1] - a0) / dt;
    for (int j = 0; j < fine; ++j) {
      const double t = j * h;
      const double am = a0 + slope * (t + h / 2);
      const double ae = a0 + slope * (t + h);
      const double k1u = v, k1v = accel(u, v, a0 + slope * t);
      const double k2u = v + h / 2 * k1v, k2v = accel(u + h / 2 * k1u, v + h / 2 * k1v, am);
      const double k3u = v + h / 2 * k2v, k3v = accel(u + h / 2 * k2u, v + h / 2 * k2v, am);
      const double k4u = v + h * k3v, k4v = accel(u + h * k3u, v + h * k3v, ae);
      u += h / 6 * (k1u + 2 * k2u + 2 * k3u + k4u);
      v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
      peak = std::max(peak, std::fabs(u));
    }
  }
  return peak;
}

// Noise smoothed a little, like a floor's record: energy at every period of the spectrum.
std::vector<double> smoothedNoise(std::size_t size, unsigned seed, double memory, double scale) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> record(size);
  double smooth = 0.0;
  for (double& a : record) {
    smooth = memory * smooth + noise(random);
    a = scale * smooth;
  }
  return record;
}

TEST(Oscillators, RandomRecordMatchesAFineGridIntegration) {
  const double dt = 0.01;
  const std::vector<double> record = smoothedNoise(1501, 20261212, 0.6, 3.0);
  const std::vector<double> periods = logSpacedPeriods(dt / 2, 5.0, 17);
  const std::vector<double> dampings = {0.0, 0.05, 0.3};
  const auto peaks = peaksOf(record, dt, periods, dampings);
  for (std::size_t d = 0; d < dampings.size(); ++d) {
    for (std::size_t p = 0; p < periods.size(); ++p) {
      const double expected = referencePeak(record, dt, periods[p], dampings[d]);
      EXPECT_NEAR(peaks[d][p] / expected, 1.0, 2.5e-3)
          << "zeta " << dampings[d] << " period " << periods[p];
    }
  }
}

// Inputs that change fast within a step, where the motion between two samples is far from the
// samples' own: each peak within 0.1 % of the closed form's, for periods from DT/20 to 10 s
// (oscillators that take the turn gate and those searched inside from their bound).
TEST(Oscillators, RoughInputsMatchTheClosedFormBetweenTheSamples) {
  const double dt = 0.01;
  const std::size_t n = 301;
  const auto made = [&](auto value) {
    std::vector<double> record(n);
    for (std::size_t i = 0; i < n; ++i) record[i] = value(static_cast<double>(i));
    return record;
  };
  const auto sine = [&](double hertz) {
    return made([&](double i) { return std::sin(2 * kPi * hertz * i * dt); });
  };
  std::mt19937 random(20261213);
  std::normal_distribution<double> noise(0.0, 1.0);
  const std::vector<std::pair<const char*, std::vector<double>>> inputs = {
      {"alternating", made([](double i) { return std::fmod(i, 2.0) == 0 ? 1.0 : -1.0; })},
      {"spike", made([](double i) { return i == 100 ? 1.0 : 0.0; })},
      {"spikes of both signs", made([](double i) { return i == 40   ? 3.0
                                                          : i == 41 ? -2.0
                                                                    : 0.0; })},
      {"step", made([](double i) { return i >= 100 ? 1.0 : 0.0; })},
      {"25 Hz", sine(25)},
      {"49 Hz", sine(49)},
      {"90 Hz", sine(90)},
      {"white noise", made([&](double) { return noise(random); })},
  };
  const std::vector<double> periods = {dt / 20, 0.0013, 0.004, 0.011, 0.03,
                                       0.0905,  0.1,    0.33,  1.2,   10.0};
  const std::vector<double> dampings = {0.0, 0.02, 0.05, 0.2};
  for (const auto& [name, record] : inputs) {
    const auto peaks = peaksOf(record, dt, periods, dampings);
    for (std::size_t d = 0; d < dampings.size(); ++d) {
      for (std::size_t p = 0; p < periods.size(); ++p) {
        const double expected = testing::referenceSpectralPeak(record, dt, periods[p], dampings[d]);
        EXPECT_NEAR(peaks[d][p] / expected, 1.0, 1e-3)
            << name << ", zeta " << dampings[d] << ", period " << periods[p];
      }
    }
  }
}

// Far below the step the response follows the input: a finite pseudo-acceleration close to the
// input's peak, with damping and without (the record starts at 0, so starting from rest adds no
// jump).
TEST(Oscillators, PeriodsFarBelowTheStepFollowTheInput) {
  const double dt = 0.01;
  std::vector<double> record;
  for (int i = 0; i <= 400; ++i) record.push_back(std::sin(0.37 * i) + 0.5 * std::sin(1.9 * i));
  double inputPeak = 0.0;
  for (double a : record) inputPeak = std::max(inputPeak, std::fabs(a));
  const std::vector<double> periods = {dt / 1000, dt / 50, dt / 7};
  const auto peaks = peaksOf(record, dt, periods, {0.0, 0.05});
  for (const auto& byPeriod : peaks) {
    for (std::size_t p = 0; p < periods.size(); ++p) {
      const double psa = byPeriod[p] * omegaOf(periods[p]) * omegaOf(periods[p]);
      EXPECT_TRUE(std::isfinite(psa));
      EXPECT_NEAR(psa / inputPeak, 1.0, 0.1) << "period " << periods[p];
    }
  }
}

// Histories side by side in one bank, several dampings and a count of oscillators that leaves
// lanes over: each keeps its own peaks, as scaled copies of one record show.
TEST(Oscillators, ChannelsAndDampingsKeepTheirOwnPeaks) {
  const double dt = 0.02;
  std::vector<double> record;
  for (int i = 0; i <= 300; ++i) record.push_back(std::sin(0.21 * i) * std::exp(-0.004 * i));
  const std::vector<double> periods = {0.03, 0.1, 0.4, 1.1, 2.9};
  const std::vector<double> dampings = {0.0, 0.05, 0.5};
  const std::vector<double> scales = {1.0, -3.0, 0.25};
  OscillatorBank bank = makeOscillatorBank(dt, periods, dampings, scales.size());
  for (double a : record) {
    const std::vector<double> inputs = {a * scales[0], a * scales[1], a * scales[2]};
    advanceOscillators(bank, inputs);
  }
  settleOscillators(bank);
  const auto single = peaksOf(record, dt, periods, dampings);
  for (std::size_t ch = 0; ch < scales.size(); ++ch) {
    for (std::size_t d = 0; d < dampings.size(); ++d) {
      for (std::size_t p = 0; p < periods.size(); ++p) {
        EXPECT_NEAR(peakDisplacement(bank, ch, d, p), std::fabs(scales[ch]) * single[d][p],
                    1e-9 * single[d][p])
            << "channel " << ch << " damping " << d << " period " << p;
      }
    }
  }
}

// Every inner loop the processor can run gives the same peaks to the last bit: a smooth record
// and a rough one side by side, dampings from 0 up, periods far below the step to long ones
// (searched from the bound and from the gate), a length that leaves a part block.
TEST(Oscillators, EveryInnerLoopGivesTheSamePeaks) {
  const double dt = 0.01;
  const std::vector<double> record = smoothedNoise(1333, 7, 0.8, 1.0);
  const std::vector<double> periods = logSpacedPeriods(dt / 20, 6.0, 37);
  const std::vector<double> dampings = {0.0, 0.05, 0.7};
  const auto peaksWith = [&](OscillatorKernel kernel) {
    OscillatorBank bank = makeOscillatorBank(dt, periods, dampings, 2);
    bank.kernel = kernel;
    for (std::size_t i = 0; i < record.size(); ++i) {
      const double rough = (i % 2 == 0 ? 1.0 : -1.0) + (i == 500 ? 4.0 : 0.0);
      const std::vector<double> inputs = {record[i], rough - 0.5 * record[record.size() - 1 - i]};
      advanceOscillators(bank, inputs);
    }
    settleOscillators(bank);
    return bank.peak;
  };
  const std::vector<double> portable = peaksWith(OscillatorKernel::portable);
  for (OscillatorKernel kernel : oscillatorKernels()) {
    EXPECT_EQ(peaksWith(kernel), portable) << "inner loop " << static_cast<int>(kernel);
  }
}

TEST(Oscillators, LogSpacedPeriodsEndExactlyAndKeepOneRatio) {
  const std::vector<double> periods = logSpacedPeriods(0.02, 10.0, 100);
  ASSERT_EQ(periods.size(), 100u);
  EXPECT_EQ(periods.front(), 0.02);
  EXPECT_EQ(periods.back(), 10.0);
  for (std::size_t i = 1; i < periods.size(); ++i) {
    EXPECT_NEAR(periods[i] / periods[i - 1], std::pow(500.0, 1.0 / 99), 1e-12);
  }
  EXPECT_EQ(logSpacedPeriods(0.5, 0.5, 1), std::vector<double>{0.5});
}

// One sharp peak becomes a plateau over the periods within T(1-r)..T(1+r) of each period.
TEST(Oscillators, BroadeningWidensASharpPeak) {
  const std::vector<double> periods = {0.1, 0.15, 0.2, 0.25, 0.3, 0.4};
  const std::vector<double> values = {1, 1, 1, 9, 1, 2};
  struct Case {
    double r;
    std::vector<double> expected;
  };
  for (const Case& c : {Case{0.0, values}, Case{0.15, {1, 1, 1, 9, 1, 2}},
                        Case{0.25, {1, 1, 9, 9, 9, 2}}, Case{0.6, {1, 1, 9, 9, 9, 9}}}) {
    EXPECT_EQ(broadenSpectrum(periods, values, c.r), c.expected) << "r " << c.r;
  }
}

}  // namespace
}  // namespace tav
