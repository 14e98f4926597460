#pragma once
// The oscillators' inner loop, written once over a small set of lane operations and compiled
// for each kind of vector the processor may have (a file per kind, each with its own compiler
// options). A block of steps is taken group by group: a group's coefficients and states stay in
// registers over the whole block. The same operations in the same order on every kind (no fused
// multiply-add), so the peaks are the same to the last bit whichever kind runs.
//
// Files compiled for wider vectors than the baseline include this header: it uses no inline
// function of the standard library (the linker could keep a wide copy of one for the whole
// program), only the lane operations handed in and its own functions, which are local to each
// file.

#include <cstddef>
#include <cstdint>

namespace tav {

struct OscillatorBank;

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
  const double* inputs = nullptr;  ///< channel by channel, steps + 1 samples each
  std::size_t inputStride = 0;
  double dt = 0.0;
  double* u = nullptr;     ///< channel by channel, width each
  double* v = nullptr;
  double* peak = nullptr;
  OscillatorBank* bank = nullptr;  ///< for the steps looked at closely
};

/// One oscillator's step looked at closely from its start (u0, v0): every point of the step and
/// every turn of the velocity near the peak (larger than `gate`) lifts `peak`.
void lookClosely(OscillatorBank& bank, std::size_t j, double u0, double v0, double a0, double a1,
                 double gate, double& peak);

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

// Every lane of `marked` looked at closely from the step's start; returns the peaks. Kept out
// of the loops, which then hold their states in registers.
template <class Ops>
[[gnu::noinline]] typename Ops::V lookAtLanes(const KernelBlock& block, std::size_t first,
                                              typename Ops::M marked, typename Ops::V u0,
                                              typename Ops::V v0, typename Ops::V gate,
                                              typename Ops::V peak, double a0, double a1) {
  double us[Ops::W], vs[Ops::W], gates[Ops::W], peaks[Ops::W];
  Ops::store(us, u0);
  Ops::store(vs, v0);
  Ops::store(gates, gate);
  Ops::store(peaks, peak);
  const unsigned lanes = Ops::lanes(marked);
  for (std::size_t l = 0; l < Ops::W; ++l) {
    if ((lanes >> l) & 1u) {
      lookClosely(*block.bank, first + l, us[l], vs[l], a0, a1, gates[l], peaks[l]);
    }
  }
  return Ops::load(peaks);
}

// The points inside the step of a group with interior points, its lanes side by side, for the
// lanes of `open`: each point from the step's start lifts the peak, and turns near the peak
// are located one by one. Lanes with fewer points repeat their step's end. Returns the peaks.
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
  const V gate = Ops::sub(Ops::mul(peak, Ops::load(block.gate + first)),
                          Ops::mul(Ops::load(block.gate + block.width + first),
                                   Ops::splat(largerOf(__builtin_fabs(a0), __builtin_fabs(a1)))));
  V lifted = peak;
  V uBefore = u0;
  V vBefore = v0;
  M turns = Ops::none();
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
    turns = Ops::either(turns, Ops::both(Ops::signsDiffer(vBefore, v),
                                         Ops::greater(Ops::larger(Ops::abs(uBefore), size), gate)));
    uBefore = u;
    vBefore = v;
  }
  const V lifts = Ops::select(open, lifted, peak);
  const M refine = Ops::both(open, turns);
  if (!Ops::any(refine)) return lifts;
  return lookAtLanes<Ops>(block, first, refine, u0, v0, gate, lifts, a0, a1);
}

// Parts (Ops::W lanes each) side by side; the step of one part waits on its previous step, so
// several are taken together to keep the processor busy.
inline constexpr std::size_t kTogether = 2;

// `parts` parts from `first` over the block, for every channel. The coefficients are read
// from memory at every step (cheap, and off the chain of one step after another).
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
    // own, so never one that misses a turn), and moves only when the peak does.
    double blockInput = 0.0;
    for (std::size_t i = 0; i <= block.steps; ++i) blockInput = largerOf(__builtin_fabs(in[i]), blockInput);
    V inputTerm[Parts], gate[Parts];
    for (std::size_t p = 0; p < Parts; ++p) {
      const std::size_t j = first + p * Ops::W;
      inputTerm[p] = Ops::mul(Ops::load(block.gate + w + j), Ops::splat(blockInput));
      gate[p] = Ops::sub(Ops::mul(peak[p], Ops::load(block.gate + j)), inputTerm[p]);
    }
    for (std::size_t i = 0; i < block.steps; ++i) {
      const double a0 = in[i];
      const double a1 = in[i + 1];
      const V a0v = Ops::splat(a0);
      const V a1v = Ops::splat(a1);
      const V slope = Ops::splat((a1 - a0) / dt);
#pragma GCC unroll 2
      for (std::size_t p = 0; p < Parts; ++p) {
        const std::size_t j = first + p * Ops::W;
        const double* c = block.step + j;
        const V u1 = Ops::add(Ops::add(Ops::mul(Ops::load(c), u[p]), Ops::mul(Ops::load(c + w), v[p])),
                              Ops::add(Ops::mul(Ops::load(c + 2 * w), a0v),
                                       Ops::mul(Ops::load(c + 3 * w), a1v)));
        const V v1 =
            Ops::add(Ops::add(Ops::mul(Ops::load(c + 4 * w), u[p]), Ops::mul(Ops::load(c + 5 * w), v[p])),
                     Ops::add(Ops::mul(Ops::load(c + 6 * w), a0v), Ops::mul(Ops::load(c + 7 * w), a1v)));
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
          const M marked = Ops::both(Ops::signsDiffer(v[p], v1),
                                     Ops::greater(Ops::larger(Ops::abs(u[p]), size), gate[p]));
          const M rises = Ops::greater(size, peak[p]);
          if (Ops::any(Ops::either(marked, rises))) {
            peak[p] = Ops::select(rises, size, peak[p]);
            if (Ops::any(marked)) {
              peak[p] = lookAtLanes<Ops>(block, j, marked, u[p], v[p], gate[p], peak[p], a0, a1);
            }
            gate[p] = Ops::sub(Ops::mul(peak[p], Ops::load(block.gate + j)), inputTerm[p]);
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
