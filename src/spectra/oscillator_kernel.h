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

/// What the search inside a step needs of one oscillator, as a row of doubles: the factors
/// below, then for each level of halving j = 1..depth the 8 coefficients (u then v) that carry
/// the state over dt/2^j for an input linear over that time.
enum SearchRow : std::size_t {
  kTwoZetaOmega,   ///< 2 zeta omega
  kOmegaSquared,   ///< omega^2
  kDecay,          ///< zeta omega, the free vibration's decay rate
  kInverseDamped,  ///< 1 / (omega sqrt(1 - zeta^2))
  kStatic,         ///< -1/omega^2: the particular response's factor of a
  kTilt,           ///< 2 zeta/omega^3: its factor of a'
  kHalves          ///< the first level's coefficients
};

/// One block of steps for every channel, as plain arrays (see OscillatorBank).
struct KernelBlock {
  std::size_t width = 0;  ///< oscillators per channel, whole groups
  std::size_t channels = 0;
  std::size_t steps = 0;         ///< steps in the block
  const double* step = nullptr;  ///< 8 rows of width: u then v over the whole step
  const double* gate = nullptr;  ///< 2 rows of width: the turn gate's factors
  const double* bound =
      nullptr;  ///< 7 rows of width: the step bounds' factors (see makeOscillatorBank)
  /// By group: its steps' points are dt/2^level apart (level 0: a turn gate, no points inside).
  const int* groupLevels = nullptr;
  const std::size_t* groupRows = nullptr;  ///< by group: offset of its points in `points`
  const double* points = nullptr;  ///< by group, point by point: 8 rows of kGroup coefficients
  const double* search = nullptr;  ///< by oscillator, searchStride each: see SearchRow
  std::size_t searchStride = 0;
  int depth = 0;                   ///< the levels of halving in `search`
  const double* inputs = nullptr;  ///< channel by channel, steps + 1 samples each
  std::size_t inputStride = 0;
  double dt = 0.0;
  double* u = nullptr;  ///< channel by channel, width each
  double* v = nullptr;
  double* peak = nullptr;
  std::int64_t* searched = nullptr;   ///< counts the oscillator steps searched inside
  std::int64_t* intervals = nullptr;  ///< counts the parts of steps bounded by the search
};

/// The block on the baseline processor, and (where built) with AVX2 and with AVX-512.
void stepBlockPortable(const KernelBlock& block);
void stepBlockAvx2(const KernelBlock& block);
void stepBlockAvx512(const KernelBlock& block);

/// The most levels of halving a search may take (its stack holds one part per level).
inline constexpr int kMostLevels = 60;

/// A part of a step may lift the peak by this fraction before it is searched: every peak is
/// within it of the continuous response's (and so are the parts' values a search settles for).
inline constexpr double kSearchTolerance = 1e-4;

namespace {

inline double largerOf(double size, double peak) {
  return size > peak ? size : peak;
}

// The largest |p(x)| over 0 <= x <= h for p(x) = u + v x + d2 x^2/2 + d3 x^3/6: its ends and the
// zeros of p' inside.
inline double cubicPeak(double u, double v, double d2, double d3, double h) {
  const auto at = [&](double x) { return u + x * (v + x * (d2 / 2 + x * (d3 / 6))); };
  double largest = largerOf(__builtin_fabs(at(h)), __builtin_fabs(u));
  const auto lift = [&](double x) {
    if (x > 0.0 && x < h) largest = largerOf(__builtin_fabs(at(x)), largest);
  };
  // p'(x) = v + d2 x + (d3/2) x^2, solved without cancelling.
  const double a = d3 / 2;
  if (a == 0.0) {
    if (d2 != 0.0) lift(-v / d2);
    return largest;
  }
  const double discriminant = d2 * d2 - 4 * a * v;
  if (discriminant < 0.0) return largest;
  const double root = __builtin_sqrt(discriminant);
  const double q = -0.5 * (d2 + (d2 < 0.0 ? -root : root));
  if (q == 0.0) return largest;
  lift(q / a);
  lift(v / q);
  return largest;
}

// A part of a step: the states and inputs at its two ends, its half length h = dt/2^(level+1).
struct StepPart {
  double u0, v0, u1, v1, a0, a1, h;
  int level;
};

// The peak of one oscillator over a part of a step whose bound (boundLanes) neither stays below
// the peak nor settles it, searched inside: the input is linear, so u'' is a free vibration,
// whose amplitude A never grows, and the cubic Taylor polynomial from each end of a part over
// its half, plus the remainder w^2 A h^4/24, bounds |u| there. The part is halved (each half's
// midpoint carried exactly by the halved step's coefficients); a half whose bound cannot lift
// the peak by more than the tolerance is passed over, one whose remainder is within the
// tolerance lifts the peak by the polynomials' largest value, and the others are halved again.
// So every turn is found, however many a step holds and wherever they lie.
[[gnu::noinline]] inline double searchStep(const KernelBlock& block, std::size_t oscillator,
                                           StepPart whole, double slope, double peak) {
  const double* row = block.search + oscillator * block.searchStride;
  const double c = row[kTwoZetaOmega];
  const double w2 = row[kOmegaSquared];
  const double decay = row[kDecay];
  const double inverseDamped = row[kInverseDamped];
  StepPart stack[kMostLevels + 2];
  int top = 0;
  const auto halve = [&](const StepPart& part) {
    const double* k = row + kHalves + static_cast<std::size_t>(part.level) * 8;
    const double h = part.h;
    const double aMid = part.a0 + slope * h;
    const double uMid = (k[0] * part.u0 + k[1] * part.v0) + (k[2] * part.a0 + k[3] * aMid);
    const double vMid = (k[4] * part.u0 + k[5] * part.v0) + (k[6] * part.a0 + k[7] * aMid);
    stack[top++] = StepPart{uMid, vMid, part.u1, part.v1, aMid, part.a1, h / 2, part.level + 1};
    stack[top++] = StepPart{part.u0, part.v0, uMid, vMid, part.a0, aMid, h / 2, part.level + 1};
  };
  if (whole.level >= block.depth) return peak;
  halve(whole);
  std::int64_t counted = 0;
  while (top > 0) {
    const StepPart part = stack[--top];
    ++counted;
    const double h = part.h;
    const double d2 = -part.a0 - c * part.v0 - w2 * part.u0;
    const double d3 = -slope - c * d2 - w2 * part.v0;
    const double e2 = -part.a1 - c * part.v1 - w2 * part.u1;
    const double e3 = -slope - c * e2 - w2 * part.v1;
    const double amplitude = __builtin_fabs(d2) + __builtin_fabs(d3 + decay * d2) * inverseDamped;
    const double remainder = w2 * amplitude * (h * h) * (h * h) / 24;
    const double found =
        largerOf(cubicPeak(part.u0, part.v0, d2, d3, h), cubicPeak(part.u1, -part.v1, e2, -e3, h));
    if (!(found + remainder > peak * (1.0 + kSearchTolerance))) continue;
    if (remainder <= kSearchTolerance * largerOf(found, peak) || part.level >= block.depth) {
      peak = largerOf(found, peak);
    } else {
      halve(part);
    }
  }
  *block.intervals += counted;
  ++*block.searched;
  return peak;
}

// The lanes of `open` searched one by one (searchStep) over a part of the step at `level`, from
// (u0, v0) to (u1, v1), the input from a0 to a1 with `slope`. Returns the peaks.
template <class Ops>
[[gnu::noinline]] typename Ops::V searchLanes(const KernelBlock& block, std::size_t first,
                                              typename Ops::M open, typename Ops::V u0,
                                              typename Ops::V v0, typename Ops::V u1,
                                              typename Ops::V v1, double a0, double a1,
                                              double slope, double h, int level,
                                              typename Ops::V peak) {
  double state[5][Ops::W];
  Ops::store(state[0], u0);
  Ops::store(state[1], v0);
  Ops::store(state[2], u1);
  Ops::store(state[3], v1);
  Ops::store(state[4], peak);
  const unsigned lanes = Ops::lanes(open);
  for (std::size_t l = 0; l < Ops::W; ++l) {
    if ((lanes >> l & 1u) == 0) continue;
    state[4][l] =
        searchStep(block, first + l,
                   StepPart{state[0][l], state[1][l], state[2][l], state[3][l], a0, a1, h, level},
                   slope, state[4][l]);
  }
  return Ops::load(state[4]);
}

// x held within [lo, hi].
template <class Ops>
typename Ops::V clampTo(typename Ops::V x, typename Ops::V lo, typename Ops::V hi) {
  return Ops::select(Ops::greater(lo, x), lo, Ops::select(Ops::greater(x, hi), hi, x));
}

// The largest |p(x)| over 0 <= x <= h for p(x) = u + v x + d2 x^2/2 + d3 x^3/6, lane by lane:
// its ends and the zeros of p' = v + d2 x + (d3/2) x^2 inside, found without cancelling. A zero
// that does not exist comes out as not a number, which `larger` passes over.
template <class Ops>
typename Ops::V cubicPeakOf(typename Ops::V u, typename Ops::V v, typename Ops::V d2,
                            typename Ops::V d3, typename Ops::V h) {
  using V = typename Ops::V;
  const V zero = Ops::splat(0.0);
  const V half = Ops::splat(0.5);
  const V a = Ops::mul(d3, half);
  const V root = Ops::sqrt(Ops::sub(Ops::mul(d2, d2), Ops::mul(Ops::splat(4.0), Ops::mul(a, v))));
  const V q = Ops::mul(Ops::splat(-0.5),
                       Ops::add(d2, Ops::select(Ops::greater(zero, d2), Ops::neg(root), root)));
  const auto at = [&](V x) {
    return Ops::abs(Ops::add(
        u, Ops::mul(
               x, Ops::add(v, Ops::mul(x, Ops::add(Ops::mul(d2, half),
                                                   Ops::mul(x, Ops::div(d3, Ops::splat(6.0)))))))));
  };
  V largest = Ops::larger(at(h), Ops::abs(u));
  largest = Ops::larger(at(clampTo<Ops>(Ops::div(q, a), zero, h)), largest);
  return Ops::larger(at(clampTo<Ops>(Ops::div(v, q), zero, h)), largest);
}

// A bound of |p(x)| over 0 <= x <= h for p(x) = u + v x + d2 x^2/2, lane by lane, without a
// division: its larger end, plus |v| h/2 where its vertex lies inside (it rises v^2/(2|d2|) <=
// |v| h/2 above the start there).
template <class Ops>
typename Ops::V quadraticBound(typename Ops::V u, typename Ops::V v, typename Ops::V d2,
                               typename Ops::V h) {
  using V = typename Ops::V;
  const V zero = Ops::splat(0.0);
  const V halfH = Ops::mul(h, Ops::splat(0.5));
  const V atEnd = Ops::add(u, Ops::mul(h, Ops::add(v, Ops::mul(halfH, d2))));
  const V speed = Ops::abs(v);
  const typename Ops::M inside = Ops::both(Ops::greater(zero, Ops::mul(v, d2)),
                                           Ops::greater(Ops::mul(Ops::abs(d2), h), speed));
  return Ops::add(Ops::larger(Ops::abs(atEnd), Ops::abs(u)),
                  Ops::select(inside, Ops::mul(speed, halfH), zero));
}

// The lanes of `open` over a part of the step at `level` (half length h), side by side: the
// quadratic Taylor polynomials first (quadraticBound), then the cubic Taylor polynomial from each
// end over its half, plus the remainder w^2 A h^4/24, bounds |u| (u'' is a free vibration, whose
// amplitude A is at most |u''| + |u''' + zeta w u''|/wd at the part's start and never grows). A
// lane whose bound cannot lift the peak by more than the tolerance is done; one whose remainder is
// within the tolerance takes the polynomials' largest value; the rest are searched one by one.
// Returns the peaks.
template <class Ops>
[[gnu::noinline]] typename Ops::V boundLanes(const KernelBlock& block, std::size_t first,
                                             typename Ops::M open, typename Ops::V u0,
                                             typename Ops::V v0, typename Ops::V u1,
                                             typename Ops::V v1, double a0, double a1, double slope,
                                             double h, int level, typename Ops::V peak) {
  using V = typename Ops::V;
  using M = typename Ops::M;
  const std::size_t w = block.width;
  const double* b = block.bound + first;
  const V c = Ops::load(b + 4 * w);
  const V w2 = Ops::load(b + 5 * w);
  const V s = Ops::splat(slope);
  const V d2 = Ops::sub(Ops::sub(Ops::splat(-a0), Ops::mul(c, v0)), Ops::mul(w2, u0));
  const V d3 = Ops::sub(Ops::sub(Ops::neg(s), Ops::mul(c, d2)), Ops::mul(w2, v0));
  const V e2 = Ops::sub(Ops::sub(Ops::splat(-a1), Ops::mul(c, v1)), Ops::mul(w2, u1));
  const V e3 = Ops::sub(Ops::sub(Ops::neg(s), Ops::mul(c, e2)), Ops::mul(w2, v1));
  const V amplitude = Ops::add(
      Ops::abs(d2),
      Ops::mul(Ops::abs(Ops::add(d3, Ops::mul(Ops::load(b + 2 * w), d2))), Ops::load(b + 3 * w)));
  const V hv = Ops::splat(h);
  const V reach = Ops::mul(peak, Ops::splat(1.0 + kSearchTolerance));
  // First the quadratic polynomials, with the remainder w A h^3/6: no division, and enough to
  // pass over most parts.
  const V roughly =
      Ops::add(Ops::larger(quadraticBound<Ops>(u0, v0, d2, hv),
                           quadraticBound<Ops>(u1, Ops::neg(v1), e2, hv)),
               Ops::mul(Ops::mul(amplitude, Ops::load(b + 6 * w)), Ops::splat(h * h * h / 6)));
  if (!Ops::any(Ops::both(open, Ops::greater(roughly, reach)))) return peak;
  const V remainder = Ops::mul(Ops::mul(amplitude, w2), Ops::splat(h * h * (h * h) / 24));
  const V found = Ops::larger(cubicPeakOf<Ops>(u0, v0, d2, d3, hv),
                              cubicPeakOf<Ops>(u1, Ops::neg(v1), e2, Ops::neg(e3), hv));
  const M reaches = Ops::both(open, Ops::greater(Ops::add(found, remainder), reach));
  if (!Ops::any(reaches)) return peak;
  const M settled = Ops::negate(
      Ops::greater(remainder, Ops::mul(Ops::splat(kSearchTolerance), Ops::larger(found, peak))));
  peak = Ops::select(Ops::both(reaches, settled), Ops::larger(found, peak), peak);
  const M searched = Ops::both(reaches, Ops::negate(settled));
  if (!Ops::any(searched)) return peak;
  return searchLanes<Ops>(block, first, searched, u0, v0, u1, v1, a0, a1, slope, h, level, peak);
}

// The points inside the step of a group with points, its lanes side by side, for the lanes of
// `open`: the state at each point from the step's start, and each part between two points
// bounded (boundLanes). Returns the peaks.
template <class Ops>
[[gnu::noinline]] typename Ops::V pointsOfGroup(const KernelBlock& block, std::size_t first,
                                                typename Ops::M open, typename Ops::V u0,
                                                typename Ops::V v0, typename Ops::V peak, double a0,
                                                double a1) {
  using V = typename Ops::V;
  const std::size_t group = first / kGroup;
  const int level = block.groupLevels[group];
  const int points = 1 << level;
  const double* rows = block.points + block.groupRows[group] + first % kGroup;
  const V a0v = Ops::splat(a0);
  const V a1v = Ops::splat(a1);
  const double slope = (a1 - a0) / block.dt;
  const double spacing = block.dt / points;
  V uBefore = u0;
  V vBefore = v0;
  double aBefore = a0;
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
    const double a = k < points ? a0 + slope * (spacing * k) : a1;
    peak = boundLanes<Ops>(block, first, open, uBefore, vBefore, u, v, aBefore, a, slope,
                           spacing / 2, level, peak);
    uBefore = u;
    vBefore = v;
    aBefore = a;
  }
  return peak;
}

// Parts (Ops::W lanes each) side by side; the step of one part waits on its previous step, so
// several are taken together to keep the processor busy.
inline constexpr std::size_t kTogether = 2;

// `Parts` parts from `first` over the block, for every channel. Gated groups pass over a step
// whose two ends are below the turn gate; the others over a step whose bound (the particular
// response's larger end plus the free vibration's amplitude) stays below the peak. The steps
// left are searched inside.
template <class Ops, bool Gated, std::size_t Parts>
void stepParts(const KernelBlock& block, std::size_t first) {
  using V = typename Ops::V;
  using M = typename Ops::M;
  const std::size_t w = block.width;
  const V zero = Ops::splat(0.0);
  const V reach = Ops::splat(1.0 + kSearchTolerance);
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
    // The gate: around a part of the step at U >= peak, the nearer end of the step, at most
    // half a step away, lies above peak*gateFactor - gateInput*|a| (|a| the step's larger end,
    // the input being linear). `scaled` holds peak*gateFactor, which moves only with the peak.
    V scaled[Parts], gateInput[Parts];
    // The step's coefficients stay in registers over the block: reading them at every step
    // costs more loads than the step has multiplications.
    V coefficient[Parts][8];
    for (std::size_t p = 0; p < Parts; ++p) {
      const std::size_t j = first + p * Ops::W;
      for (std::size_t k = 0; k < 8; ++k) coefficient[p][k] = Ops::load(block.step + j + k * w);
      scaled[p] = Ops::mul(peak[p], Ops::load(block.gate + j));
      gateInput[p] = Ops::load(block.gate + w + j);
    }
    for (std::size_t i = 0; i < block.steps; ++i) {
      const double a0 = in[i];
      const double a1 = in[i + 1];
      const V a0v = Ops::splat(a0);
      const V a1v = Ops::splat(a1);
      const V slope = Ops::splat((a1 - a0) / dt);
      const V inputSize = Ops::splat(largerOf(__builtin_fabs(a0), __builtin_fabs(a1)));
#pragma GCC unroll 2  // kTogether
      for (std::size_t p = 0; p < Parts; ++p) {
        const std::size_t j = first + p * Ops::W;
        const V* c = coefficient[p];
        const V u1 = Ops::add(Ops::add(Ops::mul(c[0], u[p]), Ops::mul(c[1], v[p])),
                              Ops::add(Ops::mul(c[2], a0v), Ops::mul(c[3], a1v)));
        const V v1 = Ops::add(Ops::add(Ops::mul(c[4], u[p]), Ops::mul(c[5], v[p])),
                              Ops::add(Ops::mul(c[6], a0v), Ops::mul(c[7], a1v)));
        if constexpr (Gated) {
          const V size = Ops::abs(u1);
          const V gate = Ops::sub(scaled[p], Ops::mul(gateInput[p], inputSize));
          const M open = Ops::either(Ops::greater(Ops::abs(u[p]), gate), Ops::greater(size, gate));
          if (Ops::any(open)) {
            const V before = peak[p];
            peak[p] = boundLanes<Ops>(block, j, open, u[p], v[p], u1, v1, a0, a1, (a1 - a0) / dt,
                                      dt / 2, 0, Ops::larger(size, peak[p]));
            if (Ops::any(Ops::greater(peak[p], before))) {
              scaled[p] = Ops::mul(peak[p], Ops::load(block.gate + j));
            }
          }
        } else {
          // The particular response up = -a/w^2 + 2 zeta a'/w^3 is linear inside the step, and
          // the free vibration left never grows beyond its starting amplitude.
          const double* b = block.bound + j;
          const V b0 = Ops::load(b);
          const V tilt = Ops::mul(Ops::load(b + w), slope);
          const V up0 = Ops::add(Ops::mul(b0, a0v), tilt);
          const V up1 = Ops::add(Ops::mul(b0, a1v), tilt);
          const V free0 = Ops::sub(u[p], up0);
          const V sine = Ops::mul(
              Ops::add(Ops::sub(v[p], Ops::mul(b0, slope)), Ops::mul(Ops::load(b + 2 * w), free0)),
              Ops::load(b + 3 * w));
          peak[p] = Ops::larger(Ops::abs(u1), peak[p]);
          const V clear =
              Ops::sub(Ops::mul(peak[p], reach), Ops::larger(Ops::abs(up0), Ops::abs(up1)));
          const M below = Ops::both(
              Ops::greater(clear, zero),
              Ops::negate(Ops::greater(Ops::add(Ops::mul(free0, free0), Ops::mul(sine, sine)),
                                       Ops::mul(clear, clear))));
          const M open = Ops::negate(below);
          if (Ops::any(open))
            peak[p] = pointsOfGroup<Ops>(block, j, open, u[p], v[p], peak[p], a0, a1);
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

// Whether the group holding `first` has a turn gate.
inline bool gatedAt(const KernelBlock& block, std::size_t first) {
  return block.groupLevels[first / kGroup] == 0;
}

// The whole block: parts of one kind taken kTogether at a time, the rest one by one.
template <class Ops>
void stepBlockWith(const KernelBlock& block) {
  std::size_t first = 0;
  while (first < block.width) {
    const bool gated = gatedAt(block, first);
    std::size_t parts = 1;
    while (parts < kTogether && first + parts * Ops::W < block.width &&
           gatedAt(block, first + parts * Ops::W) == gated) {
      ++parts;
    }
    if (parts == kTogether) {
      if (gated) {
        stepParts<Ops, true, kTogether>(block, first);
      } else {
        stepParts<Ops, false, kTogether>(block, first);
      }
    } else {
      parts = 1;
      if (gated) {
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
