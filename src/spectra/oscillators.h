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

/// Oscillators side by side in one group; they share the group's sub-points.
inline constexpr std::size_t kLanes = 4;

/// The coefficients that carry (u, v) over a time tau for an input linear from a0 to a1 over
/// the step dt: u(tau) = u[0] u0 + u[1] v0 + u[2] a0 + u[3] a1, and likewise v.
struct StepCoefficients {
  double u[4] = {0, 0, 0, 0};
  double v[4] = {0, 0, 0, 0};
};

/// The exact coefficients for circular frequency omega (> 0), damping ratio zeta (0 <= zeta < 1),
/// over tau within a step of length dt (0 < tau <= dt).
StepCoefficients stepCoefficients(double omega, double zeta, double tau, double dt);

/// What four oscillators side by side share, whatever the history they follow; arrays by lane.
struct alignas(32) OscillatorLanes {
  double step[8][kLanes] = {};     ///< u then v coefficients over the whole step (u0, v0, a0, a1)
  double gateFactor[kLanes] = {};  ///< a turn between two points no larger than peak*gateFactor
  double gateInput[kLanes] = {};   ///< - gateInput*|a|max cannot beat the peak
  double omega[kLanes] = {};
  double zeta[kLanes] = {};
  bool refine[kLanes] = {};  ///< false where the points are too far apart to refine between
  int subPoints = 1;         ///< points per step after its start, the step's end included
  std::size_t inner = 0;     ///< offset of the interior points' coefficients in the bank
};

/// The state of four oscillators following one history; arrays by lane.
struct alignas(32) OscillatorState {
  double u[kLanes] = {};     ///< relative displacement at the last sample
  double v[kLanes] = {};     ///< relative velocity at the last sample
  double peak[kLanes] = {};  ///< largest |u| so far, between the samples too
};

/// Oscillators for every input history (channel) × damping × period, periods ascending.
struct OscillatorBank {
  double dt = 0.0;
  std::size_t channels = 0;
  std::vector<double> periods;
  std::vector<double> dampings;
  std::vector<OscillatorLanes> lanes;   ///< damping by damping, period by period, in fours
  std::vector<OscillatorState> states;  ///< channel by channel, then as `lanes`
  std::vector<double> inner;            ///< interior points: 8 coefficient lanes each
  std::vector<double> lastInput;        ///< by channel
  int64_t samples = 0;                  ///< samples taken so far
  int64_t refinements = 0;              ///< sub-points looked at closely (the gate's cost)
};

/// A bank at rest for `channels` histories sampled every dt seconds. Periods > 0, dampings in
/// [0, 1).
OscillatorBank makeOscillatorBank(double dt, std::span<const double> periods,
                                  std::span<const double> dampings, std::size_t channels);

/// Takes the next sample of every channel (inputs.size() == channels); the first sample sets the
/// input at which the oscillators start from rest.
void advanceOscillators(OscillatorBank& bank, std::span<const double> inputs);

/// The peak relative displacement of one oscillator.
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
