#include "spectra/oscillators.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

namespace tav {

namespace {

// Points are placed so that the oscillator turns at most this angle (radians) between two of
// them; the refinement around a point is then exact to far better than 0.1 %.
constexpr double kPointAngle = 0.7;
// Periods far below the step would need thousands of points; beyond this many they are only
// sampled (no refinement), which keeps them finite and close.
constexpr int kMostPoints = 64;
// A step whose bound stays this far below the peak is passed over: well beyond the rounding of
// its points and the truncation of a located turn (below 1e-4 of the size at 0.35 rad).
constexpr double kBoundRoom = 1e-4;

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

// One point's value from the step's start; the same order of operations in the vectors and
// alone, so a value looked at again is the very value that was gated.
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

// The larger of two sizes, as the vectors take it.
inline double larger(double size, double peak) {
  return size > peak ? size : peak;
}

// One oscillator's step looked at closely: every point of the step (from its starting state)
// lifts the peak, and where the velocity turns between two points larger than `gate`, the turn
// is located and its size added, from the nearer of the two points.
void lookClosely(OscillatorBank& bank, std::size_t j, double u0, double v0, double a0, double a1,
                 double gate, double& peak) {
  const OscillatorShape& shape = bank.shapes[j];
  const std::size_t count = bank.count;
  const double h = bank.dt / shape.points;
  const double slope = (a1 - a0) / bank.dt;
  double uBefore = u0;
  double vBefore = v0;
  for (int k = 1; k <= shape.points; ++k) {
    double u = 0.0;
    double v = 0.0;
    if (k == shape.points) {
      u = combine(&bank.step[j], count, u0, v0, a0, a1);
      v = combine(&bank.step[4 * count + j], count, u0, v0, a0, a1);
    } else {
      const double* c = &bank.inner[shape.inner + static_cast<std::size_t>(k - 1) * 8];
      u = combine(c, 1, u0, v0, a0, a1);
      v = combine(c + 4, 1, u0, v0, a0, a1);
    }
    peak = larger(std::fabs(u), peak);
    if (shape.refine && std::signbit(vBefore) != std::signbit(v) &&
        std::max(std::fabs(uBefore), std::fabs(u)) > gate) {
      ++bank.refinements;
      // Where the velocity crosses zero, as a straight line between the two points says.
      const double f = vBefore / (vBefore - v);
      const bool fromBefore = !(f > 0.5);
      const double tau = (fromBefore ? k - 1 : k) * h;
      const double lo = fromBefore ? 0.0 : -h;
      const double hi = fromBefore ? h : 0.0;
      const double x = std::clamp(fromBefore ? f * h : (f - 1.0) * h, lo, hi);
      peak = std::max(peak, refinedPeak(fromBefore ? uBefore : u, fromBefore ? vBefore : v,
                                        a0 + slope * tau, slope, shape.omega, shape.zeta, lo, hi,
                                        x));
    }
    uBefore = u;
    vBefore = v;
  }
}

// One channel's states over one step, `From` its start and `To` its end, with the marks of the
// oscillators to look at closely. Pointers that never overlap, handed as separate arguments so
// that the loops over them become vector code.
#define TAV_STEP_STATES                                                                        \
  const double *__restrict uFrom, const double *__restrict vFrom,                              \
      const double *__restrict peakFrom, double *__restrict uTo, double *__restrict vTo,       \
      double *__restrict peakTo, int64_t *__restrict look

// One step of a run of one-point oscillators: the whole step lifts the peak, and a step whose
// velocity turns near the peak is marked to be looked at closely. Returns the marks or-ed.
inline __attribute__((always_inline)) int64_t stepOnePoint(
    const double* __restrict c, const double* __restrict g, std::size_t n, TAV_STEP_STATES,
    std::size_t begin, std::size_t end, double a0, double a1) {
  const double inputPeak = larger(std::fabs(a0), std::fabs(a1));
  int64_t marked = 0;
  for (std::size_t j = begin; j < end; ++j) {
    const double u0 = uFrom[j];
    const double v0 = vFrom[j];
    const double peak = peakFrom[j];
    const double u = (c[j] * u0 + c[n + j] * v0) + (c[2 * n + j] * a0 + c[3 * n + j] * a1);
    const double v = (c[4 * n + j] * u0 + c[5 * n + j] * v0) +
                     (c[6 * n + j] * a0 + c[7 * n + j] * a1);
    uTo[j] = u;
    vTo[j] = v;
    const double size = std::fabs(u);
    peakTo[j] = larger(size, peak);
    const double gate = peak * g[j] - g[n + j] * inputPeak;
    // The velocity turns where its sign bit changes. The marks are whole words, all ones or
    // none, like the values beside them, which keeps the loop one vector wide throughout.
    const int64_t turns = (std::bit_cast<int64_t>(v0) ^ std::bit_cast<int64_t>(v)) >> 63;
    const int64_t near = larger(std::fabs(u0), size) > gate ? -1 : 0;
    look[j] = turns & near;
    marked |= turns & near;
  }
  return marked;
}

// One step of a run holding oscillators with interior points: the whole step carries the state
// and a bound of |u| over the step decides whether the points could lift the peak. The bound
// splits the motion into the particular response to the linear input, up(t) = -a(t)/w^2 +
// 2 zeta a'/w^3 (linear inside the step), and the free vibration left, whose size never grows
// beyond its starting amplitude.
inline __attribute__((always_inline)) int64_t stepInterior(
    const double* __restrict c, const double* __restrict b, std::size_t n, double dt,
    TAV_STEP_STATES, std::size_t begin, std::size_t end, double a0, double a1) {
  const double slope = (a1 - a0) / dt;
  int64_t marked = 0;
  for (std::size_t j = begin; j < end; ++j) {
    const double u0 = uFrom[j];
    const double v0 = vFrom[j];
    const double peak = peakFrom[j];
    uTo[j] = (c[j] * u0 + c[n + j] * v0) + (c[2 * n + j] * a0 + c[3 * n + j] * a1);
    vTo[j] = (c[4 * n + j] * u0 + c[5 * n + j] * v0) + (c[6 * n + j] * a0 + c[7 * n + j] * a1);
    peakTo[j] = peak;
    const double up0 = b[j] * a0 + b[n + j] * slope;
    const double up1 = b[j] * a1 + b[n + j] * slope;
    const double free0 = u0 - up0;
    const double sine = ((v0 - b[j] * slope) + b[2 * n + j] * free0) * b[3 * n + j];
    const double room = peak * (1.0 - kBoundRoom) - larger(std::fabs(up0), std::fabs(up1));
    const int64_t clear = room > 0.0 ? -1 : 0;
    const int64_t small = room * room > free0 * free0 + sine * sine ? -1 : 0;
    look[j] = ~(clear & small);
    marked |= ~(clear & small);
  }
  return marked;
}

// The points inside the step of a run with interior points, for all its oscillators side by
// side (their bound marked some of them): every point, from the step's start, lifts the peak,
// and a turn of the velocity between two points near the peak is marked to be located. The
// pointers start at the run's first oscillator; `rows` holds its points' coefficients and `c`
// the whole step's (row length n). Returns the marks or-ed.
inline __attribute__((always_inline)) int64_t pointsOfRun(
    const double* __restrict rows, const double* __restrict c, const double* __restrict g,
    std::size_t n, std::size_t length, int points, const double* __restrict uFrom,
    const double* __restrict vFrom, const double* __restrict peakFrom, double* __restrict peakTo,
    int64_t* __restrict look, double* __restrict uBefore,
    double* __restrict vBefore, double a0, double a1) {
  const double inputPeak = larger(std::fabs(a0), std::fabs(a1));
  for (std::size_t j = 0; j < length; ++j) {
    uBefore[j] = uFrom[j];
    vBefore[j] = vFrom[j];
    look[j] = 0;
  }
  int64_t marked = 0;
  for (int k = 1; k <= points; ++k) {
    const double* __restrict r = k < points ? rows + static_cast<std::size_t>(k - 1) * 8 * length : c;
    const std::size_t m = k < points ? length : n;
    for (std::size_t j = 0; j < length; ++j) {
      const double u0 = uFrom[j];
      const double v0 = vFrom[j];
      const double u = (r[j] * u0 + r[m + j] * v0) + (r[2 * m + j] * a0 + r[3 * m + j] * a1);
      const double v = (r[4 * m + j] * u0 + r[5 * m + j] * v0) +
                       (r[6 * m + j] * a0 + r[7 * m + j] * a1);
      const double size = std::fabs(u);
      peakTo[j] = larger(size, peakTo[j]);
      const double gate = peakFrom[j] * g[j] - g[n + j] * inputPeak;
      const int64_t turns = (std::bit_cast<int64_t>(vBefore[j]) ^ std::bit_cast<int64_t>(v)) >> 63;
      const int64_t near = larger(std::fabs(uBefore[j]), size) > gate ? -1 : 0;
      look[j] |= turns & near;
      marked |= turns & near;
      uBefore[j] = u;
      vBefore[j] = v;
    }
  }
  return marked;
}
#undef TAV_STEP_STATES

// Every oscillator of every channel over one step; then the few marked ones looked at closely
// from the step's start, which the other set of states still holds.
inline __attribute__((always_inline)) void stepRuns(OscillatorBank& bank,
                                                    std::span<const double> inputs) {
  const std::size_t n = bank.count;
  const std::size_t from = static_cast<std::size_t>(bank.current) * bank.channels * n;
  const std::size_t to = static_cast<std::size_t>(1 - bank.current) * bank.channels * n;
  const double* c = bank.step.data();
  const double* g = bank.gate.data();
  for (std::size_t ch = 0; ch < bank.channels; ++ch) {
    const std::size_t at = ch * n;
    const double* uFrom = &bank.u[from + at];
    const double* vFrom = &bank.v[from + at];
    const double* peakFrom = &bank.peak[from + at];
    double* uTo = &bank.u[to + at];
    double* vTo = &bank.v[to + at];
    double* peakTo = &bank.peak[to + at];
    int64_t* look = &bank.look[at];
    const double a0 = bank.lastInput[ch];
    const double a1 = inputs[ch];
    for (const OscillatorRun& run : bank.runs) {
      const std::size_t b = run.begin;
      int64_t marked = 0;
      if (run.interior) {
        marked = stepInterior(c, bank.bound.data(), n, bank.dt, uFrom, vFrom, peakFrom, uTo, vTo,
                              peakTo, look, b, run.end, a0, a1);
        if (marked == 0) continue;
        bank.closeLooks += static_cast<int64_t>(run.end - b);
        marked = pointsOfRun(&bank.runPoints[run.rows], c + b, g + b, n, run.end - b, run.points,
                             uFrom + b, vFrom + b, peakFrom + b, peakTo + b, look + b, bank.before.data(), bank.before.data() + n, a0, a1);
      } else {
        marked = stepOnePoint(c, g, n, uFrom, vFrom, peakFrom, uTo, vTo, peakTo, look, b,
                              run.end, a0, a1);
      }
      if (marked == 0) continue;
      // The few turns near the peak, located one by one.
      const double inputPeak = larger(std::fabs(a0), std::fabs(a1));
      for (std::size_t j = b; j < run.end; ++j) {
        if (look[j] == 0) continue;
        const double gate = peakFrom[j] * g[j] - g[n + j] * inputPeak;
        lookClosely(bank, j, uFrom[j], vFrom[j], a0, a1, gate, peakTo[j]);
      }
    }
  }
  bank.current = 1 - bank.current;
}

#if defined(__x86_64__) && !defined(_WIN32)
// The widest vectors the processor has, chosen once: the loops are compiled for each, with the
// same operations in the same order (no fused multiply-add), so the peaks are the same to the
// last bit whichever runs. (The Windows compiler does not align the stack for the wide
// registers it spills, so Windows keeps the baseline.)
__attribute__((target("avx512f,avx512dq,avx512vl,avx512bw,prefer-vector-width=512"))) void
stepAllAvx512(OscillatorBank& bank, std::span<const double> inputs) {
  stepRuns(bank, inputs);
}

__attribute__((target("avx2"))) void stepAllAvx2(OscillatorBank& bank,
                                                 std::span<const double> inputs) {
  stepRuns(bank, inputs);
}

void stepAllBaseline(OscillatorBank& bank, std::span<const double> inputs) {
  stepRuns(bank, inputs);
}

void stepAll(OscillatorBank& bank, std::span<const double> inputs) {
  using Step = void (*)(OscillatorBank&, std::span<const double>);
  static const Step chosen =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
              __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw")
          ? stepAllAvx512
      : __builtin_cpu_supports("avx2") ? stepAllAvx2
                                       : stepAllBaseline;
  chosen(bank, inputs);
}
#else
void stepAll(OscillatorBank& bank, std::span<const double> inputs) {
  stepRuns(bank, inputs);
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
  const std::size_t n = periods.size() * dampings.size();
  bank.count = n;
  bank.step.resize(8 * n);
  bank.gate.resize(2 * n);
  bank.bound.resize(4 * n);
  bank.shapes.resize(n);
  for (std::size_t j = 0; j < n; ++j) {
    OscillatorShape& shape = bank.shapes[j];
    const double omega = 2.0 * std::numbers::pi / periods[j % periods.size()];
    const double zeta = dampings[j / periods.size()];
    shape.omega = omega;
    shape.zeta = zeta;
    shape.points = std::max(
        1, static_cast<int>(std::min<double>(std::ceil(omega * dt / kPointAngle), kMostPoints)));
    const bool interior = shape.points > 1;
    if (bank.runs.empty() || bank.runs.back().interior != interior) {
      bank.runs.push_back({j, j, interior});
    }
    bank.runs.back().end = j + 1;
    const StepCoefficients whole = stepCoefficients(omega, zeta, dt, dt);
    for (std::size_t i = 0; i < 4; ++i) {
      bank.step[i * n + j] = whole.u[i];
      bank.step[(4 + i) * n + j] = whole.v[i];
    }
    const double h = dt / shape.points;
    shape.inner = bank.inner.size();
    for (int k = 1; k < shape.points; ++k) {
      const StepCoefficients at = stepCoefficients(omega, zeta, k * h, dt);
      bank.inner.insert(bank.inner.end(), std::begin(at.u), std::end(at.u));
      bank.inner.insert(bank.inner.end(), std::begin(at.v), std::end(at.v));
    }
    // Around a new peak U, a point at most h/2 away lies within (x^2/2)(omega^2 U + |a|)
    // / (1 - 2 zeta omega x) of it (x = h/2); the gate lets such points through, with room.
    const double angle = omega * h;
    shape.refine = angle <= 1.0;
    if (shape.refine) {
      const double spread = 1.25 * (angle / 2) * (angle / 2) / 2 / (1.0 - zeta * angle);
      shape.gateFactor = std::max(0.0, 1.0 - spread);
      shape.gateInput = spread / (omega * omega);
    }
    bank.gate[j] = shape.gateFactor;
    bank.gate[n + j] = shape.gateInput;
    // The particular response's factors (of a and of a'), the free vibration's decay rate and
    // the inverse of its circular frequency.
    bank.bound[j] = -1.0 / (omega * omega);
    bank.bound[n + j] = 2.0 * zeta / (omega * omega * omega);
    bank.bound[2 * n + j] = zeta * omega;
    bank.bound[3 * n + j] = 1.0 / (omega * std::sqrt(1.0 - zeta * zeta));
  }
  // The runs' interior points side by side.
  for (OscillatorRun& run : bank.runs) {
    if (!run.interior) continue;
    const std::size_t length = run.end - run.begin;
    for (std::size_t j = run.begin; j < run.end; ++j) {
      run.points = std::max(run.points, bank.shapes[j].points);
    }
    run.rows = bank.runPoints.size();
    bank.runPoints.resize(run.rows + static_cast<std::size_t>(run.points - 1) * 8 * length);
    for (int k = 1; k < run.points; ++k) {
      double* rows = &bank.runPoints[run.rows + static_cast<std::size_t>(k - 1) * 8 * length];
      for (std::size_t j = run.begin; j < run.end; ++j) {
        const OscillatorShape& shape = bank.shapes[j];
        for (std::size_t i = 0; i < 8; ++i) {
          rows[i * length + j - run.begin] =
              k < shape.points ? bank.inner[shape.inner + static_cast<std::size_t>(k - 1) * 8 + i]
                               : bank.step[i * n + j];
        }
      }
    }
  }
  bank.before.assign(2 * n, 0.0);
  bank.u.assign(2 * channels * n, 0.0);
  bank.v.assign(2 * channels * n, 0.0);
  bank.peak.assign(2 * channels * n, 0.0);
  bank.look.assign(channels * n, 0.0);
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
  const std::size_t set = static_cast<std::size_t>(bank.current) * bank.channels;
  return bank.peak[(set + channel) * bank.count + damping * bank.periods.size() + period];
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
