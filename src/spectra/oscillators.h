#pragma once
// A bank of damped single-degree-of-freedom oscillators driven by acceleration histories, for
// response spectra. Each oscillator is advanced exactly over every analysis step for an input
// taken as linear between the samples, from rest at the first sample; the peak of its relative
// displacement is tracked between the samples too, so no peak is missed. The bank keeps a fixed
// amount of state per oscillator, whatever the number of steps.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tav {

/// The coefficients that carry (u, v) over a time tau for an input linear from a0 to a1 over
/// the step dt: u(tau) = u[0] u0 + u[1] v0 + u[2] a0 + u[3] a1, and likewise v.
struct StepCoefficients {
  double u[4] = {0, 0, 0, 0};
  double v[4] = {0, 0, 0, 0};
};

/// The exact coefficients for circular frequency omega (> 0), damping ratio zeta (0 <= zeta < 1),
/// over tau within a step of length dt (0 < tau <= dt).
StepCoefficients stepCoefficients(double omega, double zeta, double tau, double dt);

/// What one oscillator needs beyond its whole step: its turn gate.
struct OscillatorShape {
  double omega = 0.0;
  double zeta = 0.0;
  bool gated = false;       ///< a step whose ends are below its gate holds nothing above the peak
  double gateFactor = 1.0;  ///< the gate: peak*gateFactor
  double gateInput = 0.0;   ///< - gateInput*|a|max
};

/// The inner loops: one oscillator at a time, or vectors of four (AVX2) or eight (AVX-512). All
/// give the same peaks to the last bit.
enum class OscillatorKernel { portable, avx2, avx512 };

/// The inner loops this build can run on this processor, the widest last.
std::vector<OscillatorKernel> oscillatorKernels();

/// Oscillators for every input history (channel) × damping × period, damping by damping and
/// period by period, in groups of eight (lanes past the last oscillator repeat it). The
/// per-oscillator arrays are rows of `width`. The samples are taken in blocks of steps; the
/// peaks are whole once the bank is settled.
struct OscillatorBank {
  double dt = 0.0;
  std::size_t channels = 0;
  std::vector<double> periods;
  std::vector<double> dampings;
  OscillatorKernel kernel = OscillatorKernel::portable;  ///< the widest the processor has
  std::size_t width = 0;                                 ///< oscillators per channel, whole groups
  std::vector<double> step;             ///< 8 rows: u then v coefficients over the whole step
  std::vector<double> gate;             ///< 2 rows: gateFactor, gateInput
  std::vector<double> bound;            ///< 7 rows: the factors of the step's bounds
  std::vector<OscillatorShape> shapes;  ///< by oscillator
  /// By group: its steps' points are dt/2^level apart (0: every oscillator has a turn gate).
  std::vector<int> groupLevels;
  std::vector<std::size_t> groupRows;  ///< by group: offset of its points in `points`
  /// By group, point by point: 8 rows of eight coefficients (u then v at that point).
  std::vector<double> points;
  /// By oscillator, searchStride each: the factors and the halved steps' coefficients of the
  /// search inside a step (see SearchRow in oscillator_kernel.h).
  std::vector<double> search;
  std::size_t searchStride = 0;
  int depth = 0;               ///< levels of halving in `search`
  std::vector<double> u;       ///< channel by channel, `width` each: at the last step taken
  std::vector<double> v;       ///< likewise, the relative velocity
  std::vector<double> peak;    ///< likewise, the largest |u| so far, between the samples too
  std::vector<double> inputs;  ///< by channel, the last sample stepped from then those pending
  std::size_t pending = 0;     ///< samples taken but not yet stepped over
  int64_t samples = 0;         ///< samples taken so far
  int64_t searched = 0;        ///< oscillator steps searched inside (the bound or the gate opened)
  int64_t intervals = 0;       ///< parts of steps bounded by those searches
};

/// The shortest period a bank takes at the time step dt: an oscillator of a shorter one turns
/// through more than 2 pi 100 radians over a step, and would need thousands of points inside
/// each step (the memory and time growing without end as the period shrinks). So stiff an
/// oscillator follows the ground: its pseudo-spectral acceleration is the peak ground one.
inline double shortestPeriod(double dt) {
  return dt / 100;
}

/// A bank at rest for `channels` histories sampled every dt seconds. Periods from
/// shortestPeriod(dt) up, dampings in [0, 1).
OscillatorBank makeOscillatorBank(double dt, std::span<const double> periods,
                                  std::span<const double> dampings, std::size_t channels);

/// Takes the next sample of every channel (inputs.size() == channels); the first sample sets the
/// input at which the oscillators start from rest.
void advanceOscillators(OscillatorBank& bank, std::span<const double> inputs);

/// Steps over the samples still pending, so that the peaks hold every sample taken.
void settleOscillators(OscillatorBank& bank);

/// The peak relative displacement of one oscillator, of a settled bank.
double peakDisplacement(const OscillatorBank& bank, std::size_t channel, std::size_t damping,
                        std::size_t period);

/// `count` periods evenly spaced on a logarithmic scale from first to last (count >= 2), or
/// {first} when count is 1.
std::vector<double> logSpacedPeriods(double first, double last, int count);

/// For every period T of `periods` (ascending), the largest value over the periods within
/// T(1-r) .. T(1+r): the widening of a spectrum's peaks.
std::vector<double> broadenSpectrum(std::span<const double> periods, std::span<const double> values,
                                    double r);

}  // namespace tav
