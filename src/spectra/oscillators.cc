#include "spectra/oscillators.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tav {

namespace {

// Points are placed so that the oscillator turns at most this angle (radians) between two of
// them; the refinement around a point is then exact to far better than 0.1 %.
constexpr double kPointAngle = 0.7;
// Periods far below the step would need thousands of points; beyond this many they are only
// sampled (no refinement), which keeps them finite and close.
constexpr int kMostPoints = 64;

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

// One point's value from the step's start; the same order of operations everywhere, so a value
// looked at again is the very value that was gated.
inline double combine(const double* c, std::size_t stride, double u0, double v0, double a0,
                      double a1) {
  return (c[0] * u0 + c[stride] * v0) + (c[2 * stride] * a0 + c[3 * stride] * a1);
}

// The largest |u| over [lo, hi] around a point where the oscillator is at (u, v) with input a
// rising at `slope`: the Taylor polynomial of fourth order, whose higher derivatives follow from
// the equation of motion (the input is linear inside the step), maximised by Newton's method
// from x.
double refinedPeak(double u, double v, double a, double slope, double omega, double zeta, double lo,
                   double hi, double x) {
  const double c = 2.0 * zeta * omega;
  const double w2 = omega * omega;
  const double d2 = -a - c * v - w2 * u;
  const double d3 = -slope - c * d2 - w2 * v;
  const double d4 = -c * d3 - w2 * d2;
  for (int i = 0; i < 4; ++i) {
    const double first = v + x * (d2 + x * (d3 / 2 + x * d4 / 6));
    const double second = d2 + x * (d3 + x * d4 / 2);
    if (second == 0.0) break;
    x = std::clamp(x - first / second, lo, hi);
  }
  return std::fabs(u + x * (v + x * (d2 / 2 + x * (d3 / 6 + x * d4 / 24))));
}

// The state of one lane at point k of the step (k = 0 its start, k = points its end).
void pointState(const OscillatorBank& bank, const OscillatorLanes& lanes, std::size_t l, int k,
                double u0, double v0, double a0, double a1, double& u, double& v) {
  if (k == 0) {
    u = u0;
    v = v0;
  } else if (k == lanes.subPoints) {
    u = combine(&lanes.step[0][l], kLanes, u0, v0, a0, a1);
    v = combine(&lanes.step[4][l], kLanes, u0, v0, a0, a1);
  } else {
    const double* c = &bank.inner[lanes.inner + static_cast<std::size_t>(k - 1) * 8 * kLanes];
    u = combine(c + l, kLanes, u0, v0, a0, a1);
    v = combine(c + 4 * kLanes + l, kLanes, u0, v0, a0, a1);
  }
}

// The lanes whose velocity turns between two points of the step where the turn could lift the
// peak: the turn is located and its size added, from the nearer of the two points.
[[gnu::noinline]] void refineGroup(OscillatorBank& bank, const OscillatorLanes& lanes,
                                   OscillatorState& state, const double* u0, const double* v0,
                                   double a0, double a1, const double* gate, const bool* open) {
  const int points = lanes.subPoints;
  const double h = bank.dt / points;
  const double slope = (a1 - a0) / bank.dt;
  for (std::size_t l = 0; l < kLanes; ++l) {
    if (!open[l] || !lanes.refine[l]) continue;
    double peak = state.peak[l];
    double uBefore = u0[l];
    double vBefore = v0[l];
    for (int k = 1; k <= points; ++k) {
      double u = 0.0;
      double v = 0.0;
      pointState(bank, lanes, l, k, u0[l], v0[l], a0, a1, u, v);
      if (std::signbit(vBefore) != std::signbit(v) &&
          std::max(std::fabs(uBefore), std::fabs(u)) > gate[l]) {
        ++bank.refinements;
        // Where the velocity crosses zero, as a straight line between the two points says.
        const double f = vBefore / (vBefore - v);
        const bool fromBefore = !(f > 0.5);
        const double tau = (fromBefore ? k - 1 : k) * h;
        const double lo = fromBefore ? 0.0 : -h;
        const double hi = fromBefore ? h : 0.0;
        const double x = std::clamp(fromBefore ? f * h : (f - 1.0) * h, lo, hi);
        peak = std::max(
            peak, refinedPeak(fromBefore ? uBefore : u, fromBefore ? vBefore : v, a0 + slope * tau,
                              slope, lanes.omega[l], lanes.zeta[l], lo, hi, x));
      }
      uBefore = u;
      vBefore = v;
    }
    state.peak[l] = peak;
  }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TAV_VECTOR_LANES 1
#else
#define TAV_VECTOR_LANES 0
#endif

#if TAV_VECTOR_LANES
typedef double Lane4 __attribute__((vector_size(32)));
typedef long long Mask4 __attribute__((vector_size(32)));
constexpr long long kMagnitude = 0x7fffffffffffffffLL;  // all bits of a double but its sign
#define TAV_LOAD(dst, src) std::memcpy(&(dst), (src), sizeof(Lane4))
#define TAV_STORE(dst, src) std::memcpy((dst), &(src), sizeof(Lane4))
#define TAV_ABS(x)                                     \
  reinterpret_cast<Lane4>(reinterpret_cast<Mask4>(x) & \
                          Mask4{kMagnitude, kMagnitude, kMagnitude, kMagnitude})
#define TAV_MAX(x, y) ((x) > (y) ? (x) : (y))
#define TAV_COMBINE(c, u0, v0, a0, a1, out)                        \
  do {                                                             \
    Lane4 c0_, c1_, c2_, c3_;                                      \
    TAV_LOAD(c0_, (c));                                            \
    TAV_LOAD(c1_, (c) + kLanes);                                   \
    TAV_LOAD(c2_, (c) + 2 * kLanes);                               \
    TAV_LOAD(c3_, (c) + 3 * kLanes);                               \
    (out) = (c0_ * (u0) + c1_ * (v0)) + (c2_ * (a0) + c3_ * (a1)); \
  } while (0)

// Whether any lane's mask is set.
inline __attribute__((always_inline)) bool anySet(const Mask4& mask) {
  return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
}

// One group of four oscillators over one step of one channel: the exact step and the states at
// the step's points, whose sizes lift the peaks; where the velocity turns between two points
// near a new peak, the group is refined by refineGroup. Single-point groups (the longer
// periods) take their coefficients from registers.
template <bool Wide, bool SinglePoint>
inline __attribute__((always_inline)) void stepGroup(OscillatorBank& bank,
                                                     const OscillatorLanes& lanes,
                                                     OscillatorState& state, const Lane4* step,
                                                     const Lane4& factor, const Lane4& input,
                                                     double a0, double a1) {
  const double inputPeak = std::max(std::fabs(a0), std::fabs(a1));
  const Lane4 a0v = {a0, a0, a0, a0};
  const Lane4 a1v = {a1, a1, a1, a1};
  const Lane4 peakInput = {inputPeak, inputPeak, inputPeak, inputPeak};
  Lane4 u0, v0, peak;
  TAV_LOAD(u0, state.u);
  TAV_LOAD(v0, state.v);
  TAV_LOAD(peak, state.peak);
  const Lane4 gate = peak * factor - input * peakInput;
  Lane4 u1 = u0;
  Lane4 v1 = v0;
  Mask4 open;
  if constexpr (SinglePoint) {
    u1 = (step[0] * u0 + step[1] * v0) + (step[2] * a0v + step[3] * a1v);
    v1 = (step[4] * u0 + step[5] * v0) + (step[6] * a0v + step[7] * a1v);
    const Lane4 size = TAV_ABS(u1);
    peak = TAV_MAX(size, peak);
    const Mask4 turns = (reinterpret_cast<Mask4>(v0) ^ reinterpret_cast<Mask4>(v1)) < 0;
    open = turns & (TAV_MAX(TAV_ABS(u0), size) > gate);
  } else {
    open = Mask4{0, 0, 0, 0};
    Lane4 sizeBefore = TAV_ABS(u0);
    Lane4 vBefore = v0;
    const double* c = bank.inner.data() + lanes.inner;
    for (int k = 1; k <= lanes.subPoints; ++k, c += 8 * kLanes) {
      const double* at = k == lanes.subPoints ? lanes.step[0] : c;
      TAV_COMBINE(at, u0, v0, a0v, a1v, u1);
      TAV_COMBINE(at + 4 * kLanes, u0, v0, a0v, a1v, v1);
      const Lane4 size = TAV_ABS(u1);
      peak = TAV_MAX(size, peak);
      const Mask4 turns = (reinterpret_cast<Mask4>(vBefore) ^ reinterpret_cast<Mask4>(v1)) < 0;
      open |= turns & (TAV_MAX(sizeBefore, size) > gate);
      sizeBefore = size;
      vBefore = v1;
    }
  }
  TAV_STORE(state.peak, peak);
  if (anySet(open)) {
    double start[2][kLanes], gates[kLanes];
    TAV_STORE(start[0], u0);
    TAV_STORE(start[1], v0);
    TAV_STORE(gates, gate);
    const bool lanesOpen[kLanes] = {open[0] != 0, open[1] != 0, open[2] != 0, open[3] != 0};
    refineGroup(bank, lanes, state, start[0], start[1], a0, a1, gates, lanesOpen);
  }
  TAV_STORE(state.u, u1);
  TAV_STORE(state.v, v1);
}

// Every group of every channel over one step, group by group so that a group's coefficients
// serve all channels while they are at hand.
template <bool Wide>
inline __attribute__((always_inline)) void stepBank(OscillatorBank& bank,
                                                    std::span<const double> inputs) {
  const std::size_t groups = bank.lanes.size();
  for (std::size_t g = 0; g < groups; ++g) {
    const OscillatorLanes& lanes = bank.lanes[g];
    Lane4 step[8], factor, input;
    for (std::size_t i = 0; i < 8; ++i) TAV_LOAD(step[i], lanes.step[i]);
    TAV_LOAD(factor, lanes.gateFactor);
    TAV_LOAD(input, lanes.gateInput);
    OscillatorState* state = bank.states.data() + g;
    if (lanes.subPoints == 1) {
      for (std::size_t ch = 0; ch < bank.channels; ++ch, state += groups) {
        stepGroup<Wide, true>(bank, lanes, *state, step, factor, input, bank.lastInput[ch],
                              inputs[ch]);
      }
    } else {
      for (std::size_t ch = 0; ch < bank.channels; ++ch, state += groups) {
        stepGroup<Wide, false>(bank, lanes, *state, step, factor, input, bank.lastInput[ch],
                               inputs[ch]);
      }
    }
  }
}

void stepAllPortable(OscillatorBank& bank, std::span<const double> inputs) {
  stepBank<false>(bank, inputs);
}

__attribute__((target("avx2"))) void stepAllWide(OscillatorBank& bank,
                                                 std::span<const double> inputs) {
  stepBank<true>(bank, inputs);
}

void stepAll(OscillatorBank& bank, std::span<const double> inputs) {
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) {
    stepAllWide(bank, inputs);
  } else {
    stepAllPortable(bank, inputs);
  }
}
#else
void stepAll(OscillatorBank& bank, std::span<const double> inputs) {
  for (std::size_t ch = 0; ch < bank.channels; ++ch) {
    const double a0 = bank.lastInput[ch];
    const double a1 = inputs[ch];
    const double inputPeak = std::max(std::fabs(a0), std::fabs(a1));
    OscillatorState* states = bank.states.data() + ch * bank.lanes.size();
    for (std::size_t g = 0; g < bank.lanes.size(); ++g) {
      const OscillatorLanes& lanes = bank.lanes[g];
      OscillatorState& state = states[g];
      double gate[kLanes], u0[kLanes], v0[kLanes];
      bool open[kLanes] = {};
      for (std::size_t l = 0; l < kLanes; ++l) {
        u0[l] = state.u[l];
        v0[l] = state.v[l];
        gate[l] = state.peak[l] * lanes.gateFactor[l] - lanes.gateInput[l] * inputPeak;
        double uBefore = u0[l];
        double vBefore = v0[l];
        for (int k = 1; k <= lanes.subPoints; ++k) {
          double u = 0.0;
          double v = 0.0;
          pointState(bank, lanes, l, k, u0[l], v0[l], a0, a1, u, v);
          if (std::fabs(u) > state.peak[l]) state.peak[l] = std::fabs(u);
          open[l] = open[l] || (std::signbit(vBefore) != std::signbit(v) &&
                                std::max(std::fabs(uBefore), std::fabs(u)) > gate[l]);
          uBefore = u;
          vBefore = v;
        }
        state.u[l] = uBefore;
        state.v[l] = vBefore;
      }
      if (open[0] || open[1] || open[2] || open[3]) {
        refineGroup(bank, lanes, state, u0, v0, a0, a1, gate, open);
      }
    }
  }
}
#endif

}  // namespace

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

OscillatorBank makeOscillatorBank(double dt, std::span<const double> periods,
                                  std::span<const double> dampings, std::size_t channels) {
  OscillatorBank bank;
  bank.dt = dt;
  bank.channels = channels;
  bank.periods.assign(periods.begin(), periods.end());
  bank.dampings.assign(dampings.begin(), dampings.end());
  const std::size_t count = periods.size() * dampings.size();
  const std::size_t groups = (count + kLanes - 1) / kLanes;
  bank.lanes.resize(groups);
  for (std::size_t g = 0; g < groups; ++g) {
    OscillatorLanes& lanes = bank.lanes[g];
    int points = 1;
    for (std::size_t l = 0; l < kLanes; ++l) {
      // Lanes past the last oscillator repeat it.
      const std::size_t j = std::min(g * kLanes + l, count - 1);
      lanes.omega[l] = 2.0 * std::numbers::pi / periods[j % periods.size()];
      lanes.zeta[l] = dampings[j / periods.size()];
      const double wanted = std::ceil(lanes.omega[l] * dt / kPointAngle);
      points = std::max(points, static_cast<int>(std::min<double>(wanted, kMostPoints)));
    }
    lanes.subPoints = points;
    lanes.inner = bank.inner.size();
    bank.inner.resize(bank.inner.size() + static_cast<std::size_t>(points - 1) * 8 * kLanes);
    const double h = dt / points;
    for (std::size_t l = 0; l < kLanes; ++l) {
      const double omega = lanes.omega[l];
      const double zeta = lanes.zeta[l];
      const StepCoefficients whole = stepCoefficients(omega, zeta, dt, dt);
      for (std::size_t i = 0; i < 4; ++i) {
        lanes.step[i][l] = whole.u[i];
        lanes.step[4 + i][l] = whole.v[i];
      }
      for (int k = 1; k < points; ++k) {
        const StepCoefficients at = stepCoefficients(omega, zeta, k * h, dt);
        double* c = &bank.inner[lanes.inner + static_cast<std::size_t>(k - 1) * 8 * kLanes];
        for (std::size_t i = 0; i < 4; ++i) {
          c[i * kLanes + l] = at.u[i];
          c[(4 + i) * kLanes + l] = at.v[i];
        }
      }
      // Around a new peak U, a point at most h/2 away lies within (x^2/2)(omega^2 U + |a|)
      // / (1 - 2 zeta omega x) of it (x = h/2); the gate lets such points through, with room.
      const double angle = omega * h;
      lanes.refine[l] = angle <= 1.0;
      if (lanes.refine[l]) {
        const double spread = 1.25 * (angle / 2) * (angle / 2) / 2 / (1.0 - zeta * angle);
        lanes.gateFactor[l] = std::max(0.0, 1.0 - spread);
        lanes.gateInput[l] = spread / (omega * omega);
      } else {
        lanes.gateFactor[l] = 1.0;
        lanes.gateInput[l] = 0.0;
      }
    }
  }
  bank.states.resize(channels * groups);
  bank.lastInput.assign(channels, 0.0);
  return bank;
}

void advanceOscillators(OscillatorBank& bank, std::span<const double> inputs) {
  if (bank.samples > 0) stepAll(bank, inputs);
  std::copy(inputs.begin(), inputs.end(), bank.lastInput.begin());
  ++bank.samples;
}

double peakDisplacement(const OscillatorBank& bank, std::size_t channel, std::size_t damping,
                        std::size_t period) {
  const std::size_t j = damping * bank.periods.size() + period;
  return bank.states[channel * bank.lanes.size() + j / kLanes].peak[j % kLanes];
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
