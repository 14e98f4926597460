#pragma once
// The oscillators' inner loop, written once over a small set of lane operations and compiled
// for each kind of vector the processor may have (a file per kind, each with its own compiler
// options). A block of steps is taken group by group: a group's states stay in registers over
// the whole block. The same operations in the same order on every kind (no fused
// multiply-add), so the peaks are the same to the last bit whichever kind runs.
//
// Files compiled for wider vectors than the baseline include this header: it uses no inline
// function of the standard library (the linker could keep a wide copy of one for the whole
// program), only the lane operations handed in and its own functions, which are local to each
// file.

#include <cstddef>
#include <cstdint>

namespace tav {

/// Oscillators in groups of this many; each kind of vector takes a group in one or more parts.
inline constexpr std::size_t kGroup = 8;

/// One block of steps for every channel, as plain arrays (see OscillatorBank).
struct KernelBlock {
  std::size_t width = 0;     ///< oscillators per channel, whole groups
  std::size_t channels = 0;
  std::size_t steps = 0;     ///< steps in the block
  const double* step = nullptr;   ///< 8 rows of width: u then v over the whole step
  const double* gate = nullptr;   ///< 2 rows of width: the turn gate's factors
  const double* bound = nullptr;  ///< 4 rows of width: the step bound's factors
  const int* groupPoints = nullptr;       ///< by group: its most points per step (1: none inside)
  const std::size_t* groupRows = nullptr;  ///< by group: offset of its points in `points`
  const double* points = nullptr;  ///< by group, point by point: 8 rows of kGroup coefficients
  const double* turn = nullptr;    ///< 3 rows of width: 2 zeta omega, omega^2, the points' spacing
  const double* inputs = nullptr;  ///< channel by channel, steps + 1 samples each
  std::size_t inputStride = 0;
  const double* inputPeaks = nullptr;  ///< by channel: the block's largest |input|
  double dt = 0.0;
  double* u = nullptr;     ///< channel by channel, width each
  double* v = nullptr;
  double* peak = nullptr;
  std::int64_t* refinements = nullptr;  ///< counts the turns located
  std::int64_t* turnSteps = nullptr;    ///< counts the oscillator steps with a turn located
};

/// The block on the baseline processor, and (where built) with AVX2 and with AVX-512.
void stepBlockPortable(const KernelBlock& block);
void stepBlockAvx2(const KernelBlock& block);
void stepBlockAvx512(const KernelBlock& block);

namespace {

// A step whose bound stays this far below the peak is passed over: well beyond the rounding of
// its points and the truncation of a located turn.
inline constexpr double kBoundRoom = 1e-4;

inline double largerOf(double size, double peak) {
  return size > peak ? size : peak;
}

// x held within [lo, hi].
template <class Ops>
typename Ops::V clampTo(typename Ops::V x, typename Ops::V lo, typename Ops::V hi) {
  return Ops::select(Ops::greater(lo, x), lo, Ops::select(Ops::greater(x, hi), hi, x));
}

// The lanes of `turns` have their velocity change sign between the point before (uBefore,
// vBefore, at point k - 1 of the step) and point k (u, v). Where the velocity, taken as a
// straight line between the two, crosses zero, the nearer point's fourth-order Taylor
// polynomial (its higher derivatives follow from the equation of motion, the input being linear
// inside the step) is maximised by one step of Newton's method. The start is within 0.06 rad of
// the turn (the points are at most 0.7 rad apart), so the located peak is off by a few
// millionths of it. Returns the peaks lifted. Kept out of the loops, which then hold their
// states in registers.
template <class Ops>
[[gnu::noinline]] typename Ops::V liftAtTurns(const KernelBlock& block, std::size_t first,
                                              typename Ops::M turns, double k,
                                              typename Ops::V uBefore, typename Ops::V vBefore,
                                              typename Ops::V u, typename Ops::V v, double a0,
                                              double slope, typename Ops::V peak) {
  using V = typename Ops::V;
  using M = typename Ops::M;
  const std::size_t w = block.width;
  const V zero = Ops::splat(0.0);
  const V c = Ops::load(block.turn + first);
  const V w2 = Ops::load(block.turn + w + first);
  const V h = Ops::load(block.turn + 2 * w + first);
  const V f = Ops::div(vBefore, Ops::sub(vBefore, v));
  const M after = Ops::greater(f, Ops::splat(0.5));
  const V lo = Ops::select(after, Ops::neg(h), zero);
  const V hi = Ops::select(after, zero, h);
  const V tau = Ops::mul(Ops::select(after, Ops::splat(k), Ops::splat(k - 1.0)), h);
  V x = clampTo<Ops>(
      Ops::select(after, Ops::mul(Ops::sub(f, Ops::splat(1.0)), h), Ops::mul(f, h)), lo, hi);
  const V at = Ops::select(after, u, uBefore);
  const V rate = Ops::select(after, v, vBefore);
  const V a = Ops::add(Ops::splat(a0), Ops::mul(Ops::splat(slope), tau));
  const V d2 = Ops::sub(Ops::sub(Ops::neg(a), Ops::mul(c, rate)), Ops::mul(w2, at));
  const V d3 = Ops::sub(Ops::sub(Ops::neg(Ops::splat(slope)), Ops::mul(c, d2)), Ops::mul(w2, rate));
  const V d4 = Ops::sub(Ops::mul(Ops::neg(c), d3), Ops::mul(w2, d2));
  const V xd4 = Ops::mul(x, d4);
  const V slopeOfSize = Ops::add(
      rate, Ops::mul(x, Ops::add(d2, Ops::mul(x, Ops::add(Ops::div(d3, Ops::splat(2.0)),
                                                          Ops::div(xd4, Ops::splat(6.0)))))));
  const V bend = Ops::add(d2, Ops::mul(x, Ops::add(d3, Ops::div(xd4, Ops::splat(2.0)))));
  const V newton = clampTo<Ops>(Ops::sub(x, Ops::div(slopeOfSize, bend)), lo, hi);
  x = Ops::select(Ops::equal(bend, zero), x, newton);
  const V polynomial = Ops::add(
      at, Ops::mul(x, Ops::add(rate, Ops::mul(x, Ops::add(Ops::div(d2, Ops::splat(2.0)),
                                                          Ops::mul(x, Ops::add(Ops::div(d3, Ops::splat(6.0)),
                                                                               Ops::div(Ops::mul(x, d4), Ops::splat(24.0)))))))));
  *block.refinements += __builtin_popcount(Ops::lanes(turns));
  return Ops::select(turns, Ops::larger(Ops::abs(polynomial), peak), peak);
}

// The points inside the step of a group with interior points, its lanes side by side, for the
// lanes of `open`: each point from the step's start lifts the peak, and turns near the peak
// are located between the points. Lanes with fewer points repeat their step's end. Returns the
// peaks.
template <class Ops>
[[gnu::noinline]] typename Ops::V pointsOfGroup(const KernelBlock& block, std::size_t first,
                                                typename Ops::M open, typename Ops::V u0,
                                                typename Ops::V v0, typename Ops::V peak,
                                                double a0, double a1) {
  using V = typename Ops::V;
  using M = typename Ops::M;
  const std::size_t group = first / kGroup;
  const int points = block.groupPoints[group];
  const double* rows = block.points + block.groupRows[group] + first % kGroup;
  const V a0v = Ops::splat(a0);
  const V a1v = Ops::splat(a1);
  const double slope = (a1 - a0) / block.dt;
  const V gate = Ops::sub(Ops::mul(peak, Ops::load(block.gate + first)),
                          Ops::mul(Ops::load(block.gate + block.width + first),
                                   Ops::splat(largerOf(__builtin_fabs(a0), __builtin_fabs(a1)))));
  // Lanes whose points are too far apart to refine between (no spacing) are only sampled.
  const M refining =
      Ops::both(open, Ops::greater(Ops::load(block.turn + 2 * block.width + first), Ops::splat(0.0)));
  V lifted = peak;
  V uBefore = u0;
  V vBefore = v0;
  M located = Ops::none();
  for (int k = 1; k <= points; ++k) {
    V r[8];
    for (std::size_t i = 0; i < 8; ++i) {
      r[i] = k < points ? Ops::load(rows + (static_cast<std::size_t>(k - 1) * 8 + i) * kGroup)
                        : Ops::load(block.step + i * block.width + first);
    }
    const V u = Ops::add(Ops::add(Ops::mul(r[0], u0), Ops::mul(r[1], v0)),
                         Ops::add(Ops::mul(r[2], a0v), Ops::mul(r[3], a1v)));
    const V v = Ops::add(Ops::add(Ops::mul(r[4], u0), Ops::mul(r[5], v0)),
                         Ops::add(Ops::mul(r[6], a0v), Ops::mul(r[7], a1v)));
    const V size = Ops::abs(u);
    lifted = Ops::larger(size, lifted);
    const M turns = Ops::both(
        refining, Ops::both(Ops::signsDiffer(vBefore, v),
                            Ops::greater(Ops::larger(Ops::abs(uBefore), size), gate)));
    if (Ops::any(turns)) {
      lifted = liftAtTurns<Ops>(block, first, turns, k, uBefore, vBefore, u, v, a0, slope, lifted);
      located = Ops::either(located, turns);
    }
    uBefore = u;
    vBefore = v;
  }
  *block.turnSteps += __builtin_popcount(Ops::lanes(located));
  return Ops::select(open, lifted, peak);
}

// Parts (Ops::W lanes each) side by side; the step of one part waits on its previous step, so
// several are taken together to keep the processor busy.
inline constexpr std::size_t kTogether = 2;

// `Parts` parts from `first` over the block, for every channel.
template <class Ops, bool Interior, std::size_t Parts>
void stepParts(const KernelBlock& block, std::size_t first) {
  using V = typename Ops::V;
  using M = typename Ops::M;
  const std::size_t w = block.width;
  const V zero = Ops::splat(0.0);
  const V room = Ops::splat(1.0 - kBoundRoom);
  const double dt = block.dt;
  for (std::size_t ch = 0; ch < block.channels; ++ch) {
    V u[Parts], v[Parts], peak[Parts];
    for (std::size_t p = 0; p < Parts; ++p) {
      const std::size_t at = ch * w + first + p * Ops::W;
      u[p] = Ops::load(block.u + at);
      v[p] = Ops::load(block.v + at);
      peak[p] = Ops::load(block.peak + at);
    }
    const double* in = block.inputs + ch * block.inputStride;
    // The gate of a turn takes the largest input of the block (a lower gate than the step's
    // own, so never one that misses a turn), and moves only when the peak does. It never
    // exceeds the peak, so a step that neither starts nor ends above it can neither raise the
    // peak nor hold a turn worth locating: `high` marks the lanes whose last state is above
    // the gate as it stands, and only such steps are tested further.
    V inputTerm[Parts], gate[Parts];
    M high[Parts];
    // The step's coefficients stay in registers over the block: reading them at every step
    // costs more loads than the step has multiplications.
    V coefficient[Parts][8];
    for (std::size_t p = 0; p < Parts; ++p) {
      const std::size_t j = first + p * Ops::W;
      for (std::size_t k = 0; k < 8; ++k) coefficient[p][k] = Ops::load(block.step + j + k * w);
      inputTerm[p] = Ops::mul(Ops::load(block.gate + w + j), Ops::splat(block.inputPeaks[ch]));
      gate[p] = Ops::sub(Ops::mul(peak[p], Ops::load(block.gate + j)), inputTerm[p]);
      high[p] = Ops::greater(Ops::abs(u[p]), gate[p]);
    }
    for (std::size_t i = 0; i < block.steps; ++i) {
      const double a0 = in[i];
      const double a1 = in[i + 1];
      const V a0v = Ops::splat(a0);
      const V a1v = Ops::splat(a1);
      const V slope = Ops::splat((a1 - a0) / dt);
#pragma GCC unroll 2  // kTogether
      for (std::size_t p = 0; p < Parts; ++p) {
        const std::size_t j = first + p * Ops::W;
        const V* c = coefficient[p];
        const V u1 = Ops::add(Ops::add(Ops::mul(c[0], u[p]), Ops::mul(c[1], v[p])),
                              Ops::add(Ops::mul(c[2], a0v), Ops::mul(c[3], a1v)));
        const V v1 = Ops::add(Ops::add(Ops::mul(c[4], u[p]), Ops::mul(c[5], v[p])),
                              Ops::add(Ops::mul(c[6], a0v), Ops::mul(c[7], a1v)));
        if constexpr (Interior) {
          // A bound of |u| over the step: the particular response to the linear input,
          // up(t) = -a(t)/w^2 + 2 zeta a'/w^3 (linear inside the step), and the free vibration
          // left, whose size never grows beyond its starting amplitude. Only where the bound
          // reaches the peak (less kBoundRoom) are the points worked out.
          const double* b = block.bound + j;
          const V b0 = Ops::load(b);
          const V tilt = Ops::mul(Ops::load(b + w), slope);
          const V up0 = Ops::add(Ops::mul(b0, a0v), tilt);
          const V up1 = Ops::add(Ops::mul(b0, a1v), tilt);
          const V free0 = Ops::sub(u[p], up0);
          const V sine = Ops::mul(Ops::add(Ops::sub(v[p], Ops::mul(b0, slope)),
                                           Ops::mul(Ops::load(b + 2 * w), free0)),
                                  Ops::load(b + 3 * w));
          const V clear =
              Ops::sub(Ops::mul(peak[p], room), Ops::larger(Ops::abs(up0), Ops::abs(up1)));
          const M below =
              Ops::both(Ops::greater(clear, zero),
                        Ops::greater(Ops::mul(clear, clear),
                                     Ops::add(Ops::mul(free0, free0), Ops::mul(sine, sine))));
          const M open = Ops::negate(below);
          if (Ops::any(open)) peak[p] = pointsOfGroup<Ops>(block, j, open, u[p], v[p], peak[p], a0, a1);
        } else {
          // A turn of the velocity near the peak: around a new peak U, a turn at most half a
          // step from the nearer end is within the gate of it.
          const V size = Ops::abs(u1);
          const M highNow = Ops::greater(size, gate[p]);
          if (Ops::any(Ops::either(high[p], highNow))) {
            const M marked = Ops::both(Ops::signsDiffer(v[p], v1),
                                       Ops::greater(Ops::larger(Ops::abs(u[p]), size), gate[p]));
            const M rises = Ops::greater(size, peak[p]);
            if (Ops::any(Ops::either(marked, rises))) {
              peak[p] = Ops::select(rises, size, peak[p]);
              if (Ops::any(marked)) {
                peak[p] = liftAtTurns<Ops>(block, j, marked, 1.0, u[p], v[p], u1, v1, a0,
                                           (a1 - a0) / dt, peak[p]);
                *block.turnSteps += __builtin_popcount(Ops::lanes(marked));
              }
              gate[p] = Ops::sub(Ops::mul(peak[p], Ops::load(block.gate + j)), inputTerm[p]);
            }
            high[p] = Ops::greater(size, gate[p]);
          } else {
            high[p] = highNow;
          }
        }
        u[p] = u1;
        v[p] = v1;
      }
    }
    for (std::size_t p = 0; p < Parts; ++p) {
      const std::size_t at = ch * w + first + p * Ops::W;
      Ops::store(block.u + at, u[p]);
      Ops::store(block.v + at, v[p]);
      Ops::store(block.peak + at, peak[p]);
    }
  }
}

// Whether the group holding `first` has interior points.
inline bool interiorAt(const KernelBlock& block, std::size_t first) {
  return block.groupPoints[first / kGroup] > 1;
}

// The whole block: parts of one kind taken kTogether at a time, the rest one by one.
template <class Ops>
void stepBlockWith(const KernelBlock& block) {
  std::size_t first = 0;
  while (first < block.width) {
    const bool interior = interiorAt(block, first);
    std::size_t parts = 1;
    while (parts < kTogether && first + parts * Ops::W < block.width &&
           interiorAt(block, first + parts * Ops::W) == interior) {
      ++parts;
    }
    if (parts == kTogether) {
      if (interior) {
        stepParts<Ops, true, kTogether>(block, first);
      } else {
        stepParts<Ops, false, kTogether>(block, first);
      }
    } else {
      parts = 1;
      if (interior) {
        stepParts<Ops, true, 1>(block, first);
      } else {
        stepParts<Ops, false, 1>(block, first);
      }
    }
    first += parts * Ops::W;
  }
}

}  // namespace

}  // namespace tav
