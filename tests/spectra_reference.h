#pragma once
// An independent reference for the response spectra's peaks: each step carried by the closed
// form of the damped oscillator under a linear input (particular response plus free vibration),
// |u| sampled on a fine grid inside every step, and each local maximum of the grid refined by a
// golden-section search on the closed form.

#include <vector>

namespace tav::testing {

/// The largest |u| of the oscillator of `period` and damping `zeta` (< 1), from rest, under the
/// record taken as linear between its samples `dt` apart.
double referenceSpectralPeak(const std::vector<double>& record, double dt, double period,
                             double zeta);

}  // namespace tav::testing
