#include "spectra_reference.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tav::testing {

namespace {

// The motion inside one step: u(t) = up(t) + exp(-sigma t) (A cos(wd t) + B sin(wd t)), with
// up(t) = -(a0 + s t)/w^2 + 2 zeta s/w^3 for the input a0 + s t.
struct StepMotion {
  double w, zeta, sigma, wd, a0, s, A, B;

  double particular(double t) const { return -(a0 + s * t) / (w * w) + 2 * zeta * s / (w * w * w); }
  double u(double t) const {
    return particular(t) + std::exp(-sigma * t) * (A * std::cos(wd * t) + B * std::sin(wd * t));
  }
  double v(double t) const {
    const double e = std::exp(-sigma * t);
    const double c = std::cos(wd * t);
    const double n = std::sin(wd * t);
    return -s / (w * w) + e * ((-sigma * A + wd * B) * c + (-sigma * B - wd * A) * n);
  }
};

StepMotion motionFrom(double u0, double v0, double a0, double a1, double dt, double w,
                      double zeta) {
  StepMotion m{w, zeta, zeta * w, w * std::sqrt(1 - zeta * zeta), a0, (a1 - a0) / dt, 0, 0};
  m.A = u0 - m.particular(0);
  m.B = (v0 + m.s / (w * w) + m.sigma * m.A) / m.wd;
  return m;
}

// The largest |u| over [lo, hi], where |u| has one maximum, by golden sections.
double refine(const StepMotion& m, double lo, double hi) {
  const double g = (std::sqrt(5.0) - 1) / 2;
  double x1 = hi - g * (hi - lo);
  double x2 = lo + g * (hi - lo);
  double f1 = std::fabs(m.u(x1));
  double f2 = std::fabs(m.u(x2));
  for (int i = 0; i < 80 && hi - lo > 0; ++i) {
    if (f1 < f2) {
      lo = x1, x1 = x2, f1 = f2;
      x2 = lo + g * (hi - lo), f2 = std::fabs(m.u(x2));
    } else {
      hi = x2, x2 = x1, f2 = f1;
      x1 = hi - g * (hi - lo), f1 = std::fabs(m.u(x1));
    }
  }
  return std::max({f1, f2, std::fabs(m.u(lo)), std::fabs(m.u(hi))});
}

}  // namespace

double referenceSpectralPeak(const std::vector<double>& record, double dt, double period,
                             double zeta) {
  const double w = 2 * std::numbers::pi / period;
  // The grid turns the oscillator at most 0.25 rad between two points.
  const int grid = std::max(8, static_cast<int>(std::ceil(w * dt / 0.25)));
  std::vector<double> sizes(static_cast<std::size_t>(grid) + 1);
  double u = 0.0;
  double v = 0.0;
  double peak = 0.0;
  for (std::size_t i = 0; i + 1 < record.size(); ++i) {
    const StepMotion m = motionFrom(u, v, record[i], record[i + 1], dt, w, zeta);
    for (int k = 0; k <= grid; ++k)
      sizes[static_cast<std::size_t>(k)] = std::fabs(m.u(dt * k / grid));
    for (int k = 0; k <= grid; ++k) {
      const auto at = static_cast<std::size_t>(k);
      const bool top =
          (k == 0 || sizes[at] >= sizes[at - 1]) && (k == grid || sizes[at] >= sizes[at + 1]);
      if (top && sizes[at] > 0.9 * peak) {
        peak = std::max(
            peak, refine(m, dt * std::max(k - 1, 0) / grid, dt * std::min(k + 1, grid) / grid));
      }
    }
    u = m.u(dt);
    v = m.v(dt);
  }
  return peak;
}

}  // namespace tav::testing
