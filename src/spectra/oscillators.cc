#include "spectra/oscillators.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <numbers>

#include "spectra/oscillator_kernel.h"

namespace tav {

namespace {

// Oscillators that turn at most this angle (radians) over a step have a turn gate; the others
// have points inside each step, a power of two of them, at most this angle apart.
constexpr double kGateAngle = 0.7;
// The search halves a step until the oscillator turns at most this angle over a half part,
// and then this many times more, each dividing its remainder by 16.
constexpr double kSearchAngle = 0.35;
constexpr int kLevelsBeyond = 12;

using Matrix4 = std::array<std::array<double, 4>, 4>;

Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 c{};
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      double sum = 0.0;
      for (std::size_t k = 0; k < 4; ++k) sum += a[i][k] * b[k][j];
      c[i][j] = sum;
    }
  }
  return c;
}

// exp(m) by scaling and squaring of a Taylor series.
Matrix4 exponential(Matrix4 m) {
  double norm = 0.0;
  for (const auto& row : m) {
    double sum = 0.0;
    for (double x : row) sum += std::fabs(x);
    norm = std::max(norm, sum);
  }
  int squarings = 0;
  while (norm > 0.125) {
    norm /= 2.0;
    ++squarings;
  }
  const double scale = std::ldexp(1.0, -squarings);
  for (auto& row : m) {
    for (double& x : row) x *= scale;
  }
  Matrix4 result{};
  Matrix4 term{};
  for (std::size_t i = 0; i < 4; ++i) result[i][i] = term[i][i] = 1.0;
  for (int n = 1; n <= 16; ++n) {
    term = multiply(term, m);
    for (auto& row : term) {
      for (double& x : row) x /= n;
    }
    for (std::size_t i = 0; i < 4; ++i) {
      for (std::size_t j = 0; j < 4; ++j) result[i][j] += term[i][j];
    }
  }
  for (int s = 0; s < squarings; ++s) result = multiply(result, result);
  return result;
}

// The larger of two sizes, as the vectors take it.
inline double larger(double size, double peak) {
  return size > peak ? size : peak;
}

// The baseline's lanes: one oscillator at a time.
struct ScalarOps {
  using V = double;
  using M = bool;
  static constexpr std::size_t W = 1;
  static V load(const double* p) { return *p; }
  static void store(double* p, V x) { *p = x; }
  static V splat(double x) { return x; }
  static V add(V a, V b) { return a + b; }
  static V sub(V a, V b) { return a - b; }
  static V mul(V a, V b) { return a * b; }
  static V div(V a, V b) { return a / b; }
  static V neg(V a) { return -a; }
  static V abs(V a) { return std::fabs(a); }
  static V sqrt(V a) { return std::sqrt(a); }
  static V larger(V size, V peak) { return size > peak ? size : peak; }
  static M greater(V a, V b) { return a > b; }
  static M equal(V a, V b) { return a == b; }
  static M signsDiffer(V a, V b) { return std::signbit(a) != std::signbit(b); }
  static M both(M a, M b) { return a && b; }
  static M either(M a, M b) { return a || b; }
  static M negate(M a) { return !a; }
  static M none() { return false; }
  static bool any(M m) { return m; }
  static unsigned lanes(M m) { return m ? 1u : 0u; }
  static V select(M m, V a, V b) { return m ? a : b; }
};

// Samples gathered before they are stepped over: a group's states stay in registers this long.
constexpr std::size_t kBlock = 64;

// The pending samples stepped over, with the bank's inner loop.
void stepPending(OscillatorBank& bank) {
  if (bank.pending == 0) return;
  KernelBlock block;
  block.width = bank.width;
  block.channels = bank.channels;
  block.steps = bank.pending;
  block.step = bank.step.data();
  block.gate = bank.gate.data();
  block.bound = bank.bound.data();
  block.groupLevels = bank.groupLevels.data();
  block.groupRows = bank.groupRows.data();
  block.points = bank.points.data();
  block.search = bank.search.data();
  block.searchStride = bank.searchStride;
  block.depth = bank.depth;
  block.inputs = bank.inputs.data();
  block.inputStride = kBlock + 1;
  block.dt = bank.dt;
  block.u = bank.u.data();
  block.v = bank.v.data();
  block.peak = bank.peak.data();
  block.searched = &bank.searched;
  block.intervals = &bank.intervals;
  switch (bank.kernel) {
#if TAV_WIDE_OSCILLATORS
    case OscillatorKernel::avx512:
      stepBlockAvx512(block);
      break;
    case OscillatorKernel::avx2:
      stepBlockAvx2(block);
      break;
#endif
    default:
      stepBlockPortable(block);
  }
  // The last sample stepped over is the next block's start.
  for (std::size_t ch = 0; ch < bank.channels; ++ch) {
    bank.inputs[ch * (kBlock + 1)] = bank.inputs[ch * (kBlock + 1) + bank.pending];
  }
  bank.pending = 0;
}

}  // namespace

void stepBlockPortable(const KernelBlock& block) {
  stepBlockWith<ScalarOps>(block);
}

StepCoefficients stepCoefficients(double omega, double zeta, double tau, double dt) {
  // The state (omega*u, v, a, da/dt) moves by a linear system whose exponential carries it
  // exactly; omega*u keeps the matrix balanced for short and long periods alike.
  const Matrix4 m = {{{0.0, omega * tau, 0.0, 0.0},
                      {-omega * tau, -2.0 * zeta * omega * tau, -tau, 0.0},
                      {0.0, 0.0, 0.0, tau},
                      {0.0, 0.0, 0.0, 0.0}}};
  const Matrix4 e = exponential(m);
  StepCoefficients c;
  // The input's slope is (a1 - a0) / dt.
  c.u[0] = e[0][0];
  c.u[1] = e[0][1] / omega;
  c.u[2] = (e[0][2] - e[0][3] / dt) / omega;
  c.u[3] = e[0][3] / dt / omega;
  c.v[0] = e[1][0] * omega;
  c.v[1] = e[1][1];
  c.v[2] = e[1][2] - e[1][3] / dt;
  c.v[3] = e[1][3] / dt;
  return c;
}

std::vector<OscillatorKernel> oscillatorKernels() {
  std::vector<OscillatorKernel> kernels = {OscillatorKernel::portable};
#if TAV_WIDE_OSCILLATORS
  if (__builtin_cpu_supports("avx2")) kernels.push_back(OscillatorKernel::avx2);
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw")) {
    kernels.push_back(OscillatorKernel::avx512);
  }
#endif
  return kernels;
}

OscillatorBank makeOscillatorBank(double dt, std::span<const double> periods,
                                  std::span<const double> dampings, std::size_t channels) {
  OscillatorBank bank;
  bank.kernel = oscillatorKernels().back();
  bank.dt = dt;
  bank.channels = channels;
  bank.periods.assign(periods.begin(), periods.end());
  bank.dampings.assign(dampings.begin(), dampings.end());
  const std::size_t count = periods.size() * dampings.size();
  const std::size_t n = (count + kGroup - 1) / kGroup * kGroup;
  bank.width = n;
  bank.step.resize(8 * n);
  bank.gate.resize(2 * n);
  bank.bound.resize(7 * n);
  bank.shapes.resize(n);
  double widest = 0.0;
  for (std::size_t j = 0; j < count; ++j) {
    widest = std::max(widest, 2.0 * std::numbers::pi / periods[j % periods.size()] * dt);
  }
  bank.depth = std::min(
      kMostLevels,
      std::max(0, static_cast<int>(std::ceil(std::log2(widest / kSearchAngle)))) + kLevelsBeyond);
  bank.searchStride = kHalves + 8 * static_cast<std::size_t>(bank.depth);
  bank.search.resize(bank.searchStride * n);
  for (std::size_t j = 0; j < n; ++j) {
    // Lanes past the last oscillator repeat it.
    const std::size_t of = std::min(j, count - 1);
    OscillatorShape& shape = bank.shapes[j];
    const double omega = 2.0 * std::numbers::pi / periods[of % periods.size()];
    const double zeta = dampings[of / periods.size()];
    shape.omega = omega;
    shape.zeta = zeta;
    const StepCoefficients whole = stepCoefficients(omega, zeta, dt, dt);
    for (std::size_t i = 0; i < 4; ++i) {
      bank.step[i * n + j] = whole.u[i];
      bank.step[(4 + i) * n + j] = whole.v[i];
    }
    // Around a part of the step at U >= peak (where v = 0), the nearer end, x <= dt/2 away,
    // lies within (x^2/2)(omega^2 U + |a|) / (1 - 2 zeta omega x) of it; the gate lets such
    // ends through.
    const double angle = omega * dt;
    shape.gated = angle <= kGateAngle;
    if (shape.gated) {
      const double spread = (angle / 2) * (angle / 2) / 2 / (1.0 - zeta * angle);
      shape.gateFactor = std::max(0.0, 1.0 - spread);
      shape.gateInput = spread / (omega * omega);
    }
    bank.gate[j] = shape.gateFactor;
    bank.gate[n + j] = shape.gateInput;
    // The particular response's factors (of a and of a'), the free vibration's decay rate and
    // the inverse of its circular frequency; the equation's factors.
    const double damped = omega * std::sqrt(1.0 - zeta * zeta);
    bank.bound[j] = -1.0 / (omega * omega);
    bank.bound[n + j] = 2.0 * zeta / (omega * omega * omega);
    bank.bound[2 * n + j] = zeta * omega;
    bank.bound[3 * n + j] = 1.0 / damped;
    bank.bound[4 * n + j] = 2.0 * zeta * omega;
    bank.bound[5 * n + j] = omega * omega;
    bank.bound[6 * n + j] = omega;
    double* row = &bank.search[j * bank.searchStride];
    row[kTwoZetaOmega] = 2.0 * zeta * omega;
    row[kOmegaSquared] = omega * omega;
    row[kDecay] = zeta * omega;
    row[kInverseDamped] = 1.0 / damped;
    row[kStatic] = -1.0 / (omega * omega);
    row[kTilt] = 2.0 * zeta / (omega * omega * omega);
    for (int level = 1; level <= bank.depth; ++level) {
      const double tau = std::ldexp(dt, -level);
      const StepCoefficients half = stepCoefficients(omega, zeta, tau, tau);
      double* k = row + kHalves + 8 * static_cast<std::size_t>(level - 1);
      std::copy(std::begin(half.u), std::end(half.u), k);
      std::copy(std::begin(half.v), std::end(half.v), k + 4);
    }
  }
  // Each group's points, side by side: as many as its shortest period needs.
  for (std::size_t first = 0; first < n; first += kGroup) {
    int level = 0;
    for (std::size_t l = 0; l < kGroup; ++l) {
      const OscillatorShape& shape = bank.shapes[first + l];
      if (!shape.gated) {
        level = std::max(
            level,
            std::max(1, static_cast<int>(std::ceil(std::log2(shape.omega * dt / kGateAngle)))));
      }
    }
    bank.groupLevels.push_back(level);
    bank.groupRows.push_back(bank.points.size());
    const int points = 1 << level;
    for (int k = 1; k < points; ++k) {
      const double tau = dt * k / points;
      std::array<StepCoefficients, kGroup> at;
      for (std::size_t l = 0; l < kGroup; ++l) {
        at[l] =
            stepCoefficients(bank.shapes[first + l].omega, bank.shapes[first + l].zeta, tau, dt);
      }
      for (std::size_t i = 0; i < 8; ++i) {
        for (std::size_t l = 0; l < kGroup; ++l) {
          bank.points.push_back(i < 4 ? at[l].u[i] : at[l].v[i - 4]);
        }
      }
    }
  }
  bank.u.assign(channels * n, 0.0);
  bank.v.assign(channels * n, 0.0);
  bank.peak.assign(channels * n, 0.0);
  bank.inputs.assign(channels * (kBlock + 1), 0.0);
  return bank;
}

void advanceOscillators(OscillatorBank& bank, std::span<const double> inputs) {
  const std::size_t at = bank.samples == 0 ? 0 : bank.pending + 1;
  for (std::size_t ch = 0; ch < bank.channels; ++ch)
    bank.inputs[ch * (kBlock + 1) + at] = inputs[ch];
  if (bank.samples > 0) ++bank.pending;
  ++bank.samples;
  if (bank.pending == kBlock) stepPending(bank);
}

void settleOscillators(OscillatorBank& bank) {
  stepPending(bank);
}

double peakDisplacement(const OscillatorBank& bank, std::size_t channel, std::size_t damping,
                        std::size_t period) {
  assert(bank.pending == 0);
  return bank.peak[channel * bank.width + damping * bank.periods.size() + period];
}

std::vector<double> logSpacedPeriods(double first, double last, int count) {
  std::vector<double> periods;
  if (count == 1) return {first};
  const double ratio = std::log(last / first);
  for (int i = 0; i < count; ++i) {
    periods.push_back(i == count - 1 ? last : first * std::exp(ratio * i / (count - 1)));
  }
  return periods;
}

std::vector<double> broadenSpectrum(std::span<const double> periods, std::span<const double> values,
                                    double r) {
  std::vector<double> broadened(values.size());
  for (std::size_t i = 0; i < periods.size(); ++i) {
    const double lo = periods[i] * (1.0 - r);
    const double hi = periods[i] * (1.0 + r);
    double best = values[i];
    for (std::size_t j = 0; j < periods.size(); ++j) {
      if (periods[j] >= lo && periods[j] <= hi) best = std::max(best, values[j]);
    }
    broadened[i] = best;
  }
  return broadened;
}

}  // namespace tav
