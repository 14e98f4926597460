/*
 * Integrates a lumped-mass shear chain with bilinear kinematic-hardening springs under a synthetic
 * ground motion. makeShearChain gives a chain at rest, and setRayleighDamping fills a0 and a1.
 * startChain then sets u and v and derives a from equilibrium, and each stepChain advances u, v,
 * a, committed and springForce together. Spring i carries the drift between level i and the level
 * below, and level 0 is tied to the ground. Ground accelerations are sums of portableSine waves
 * under an envelope, scaled once by makeGroundMotion.
 */
#include "dynamics.h"

#include <cmath>
#include <cstddef>

namespace tav {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Beta 1/4 with gamma 1/2 is the average acceleration scheme: a linear chain keeps its amplitude
// and only lengthens its period.
constexpr double kBeta = 0.25;  // Newmark average acceleration
constexpr double kGamma = 0.5;
// After this many corrections stepChain commits whatever state it reached, converged or not.
constexpr int kMaxNewtonIterations = 30;

/// Solves the symmetric tridiagonal system (diag d, off-diagonal e) for rhs, in place.
void solveTridiagonal(std::vector<double> d, const std::vector<double>& e,
                      std::vector<double>& rhs) {
  // Thomas elimination without pivoting, so it needs at least one level and non-zero pivots. d is
  // a copy, so the caller's diagonal can be reused across calls.
  const std::size_t n = d.size();
  for (std::size_t i = 1; i < n; ++i) {
    const double w = e[i - 1] / d[i - 1];
    d[i] -= w * e[i - 1];
    rhs[i] -= w * rhs[i - 1];
  }
  rhs[n - 1] /= d[n - 1];
  for (std::size_t i = n - 1; i-- > 0;) rhs[i] = (rhs[i] - e[i] * rhs[i + 1]) / d[i];
}

// Level 0's drift is its own displacement relative to the ground; with u = {0.01, 0.03}, drift(u,
// 1) is 0.02.
double drift(const std::vector<double>& u, std::size_t i) {
  return i == 0 ? u[0] : u[i] - u[i - 1];
}

/// Initial (elastic) stiffness of spring i, 0 above the top spring.
double springStiffness(const ShearChain& chain, std::size_t i) {
  return i < chain.springs.size() ? chain.springs[i].modulus : 0.0;
}

/// Damping force C v at level i.
double dampingForce(const ShearChain& chain, const std::vector<double>& v, std::size_t i) {
  // C v with C = a0 M + a1 K0, where row i of K0 v is spring i's force on the drift below minus
  // spring i + 1's force on the drift above.
  const std::size_t n = v.size();
  const double below = springStiffness(chain, i) * drift(v, i);
  const double above = i + 1 < n ? springStiffness(chain, i + 1) * drift(v, i + 1) : 0.0;
  return chain.massDamping * chain.mass[i] * v[i] + chain.stiffnessDamping * (below - above);
}

// Spring i's force and tangent at `drift`, less what the weight above takes off through P-delta.
BilinearResponse storeyResponse(const ShearChain& chain, std::size_t i, double drift) {
  // Subtracting P / h softens the storey; enough weight makes the tangent negative.
  BilinearResponse r = updateBilinear(chain.springs[i], chain.committed[i], drift);
  if (!chain.geometricStiffness.empty()) {
    r.stress -= chain.geometricStiffness[i] * drift;
    r.tangent -= chain.geometricStiffness[i];
  }
  return r;
}

double restoringForce(const std::vector<double>& force, std::size_t i) {
  return force[i] - (i + 1 < force.size() ? force[i + 1] : 0.0);
}

double fractionalPart(double x) {
  return x - std::floor(x);
}

// Rises to 1 by 2 sec, stays there to 8 sec and decays to 0 at 18 sec; t = 1 and t = 13 both give
// 0.25.
double envelope(double t) {
  if (t <= 0.0) return 0.0;
  if (t < 2.0) return (t / 2.0) * (t / 2.0);
  if (t <= 8.0) return 1.0;
  if (t < 18.0) return ((18.0 - t) / 10.0) * ((18.0 - t) / 10.0);
  return 0.0;
}

constexpr int kWaveCount = 20;
constexpr double kDirectionPeak[3] = {1.0, 0.85, 0.5};
constexpr double kDirectionFrequency[3] = {1.0, 1.07, 1.6};

/// The unscaled ground motion of one direction; each record shifts the phases of its waves in
/// its own way, record 1 not at all.
double rawGroundMotion(int direction, double t, int record) {
  const double env = envelope(t);
  if (env == 0.0) return 0.0;
  double sum = 0.0;
  // Each wave is 1.2 times the last, so the 20 X waves span 0.3 Hz to about 0.3 * 1.2^19 = 9.6 Hz.
  double f = 0.3 * kDirectionFrequency[direction];
  for (int i = 0; i < kWaveCount; ++i) {
    // Amplitudes rise with frequency up to about 1 Hz, stay flat, and fall off above 12 Hz.
    const double x2 = f * f;
    const double roll = (f / 12.0) * (f / 12.0);
    const double amplitude = x2 / (1.0 + x2) / (1.0 + roll * roll);
    const double phase =
        2.0 * kPi *
        fractionalPart(0.61803398875 * (i + 1) + 0.41421356237 * direction * (i + 2) +
                       0.75487766625 * (record - 1) * (i + 3));
    sum += amplitude * portableSine(2.0 * kPi * f * t + phase);
    f *= 1.2;
  }
  return env * sum;
}

}  // namespace

BilinearState elasticState(const BilinearLaw& law, double strain) {
  return {strain, (1.0 - law.hardeningRatio) * law.modulus * strain};
}

// A hardening spring of ratio * E works in parallel with an elastic-perfectly-plastic one of (1 -
// ratio) E capped at (1 - ratio) * yield. Take E 100, ratio 0.1, yield 10, committed {0.05, 4.5}
// and strain 0.2: trial q = 4.5 + 90 * 0.15 = 18 is clipped to 9, giving stress 10 * 0.2 + 9 = 11
// and tangent 10. The returned state is only a trial, which the caller may commit.
BilinearResponse updateBilinear(const BilinearLaw& law, const BilinearState& committed,
                                double strain) {
  const double softPart = (1.0 - law.hardeningRatio) * law.modulus;
  const double limit = (1.0 - law.hardeningRatio) * law.yieldLevel;
  double q = committed.plasticPart + softPart * (strain - committed.strain);
  bool plastic = false;
  if (q > limit) {
    q = limit;
    plastic = true;
  } else if (q < -limit) {
    q = -limit;
    plastic = true;
  }
  const double hardPart = law.hardeningRatio * law.modulus;
  return {hardPart * strain + q, plastic ? hardPart : law.modulus, plastic, {strain, q}};
}

ShearChain makeShearChain(std::vector<double> mass, std::vector<BilinearLaw> springs) {
  ShearChain chain;
  const std::size_t n = mass.size();
  chain.mass = std::move(mass);
  chain.springs = std::move(springs);
  chain.committed.assign(n, BilinearState{});
  chain.springForce.assign(n, 0.0);
  chain.u.assign(n, 0.0);
  chain.v.assign(n, 0.0);
  chain.a.assign(n, 0.0);
  return chain;
}

double fundamentalFrequency(const ShearChain& chain) {
  const std::size_t n = chain.mass.size();
  std::vector<double> d(n), e(n > 0 ? n - 1 : 0), x(n, 1.0);
  for (std::size_t i = 0; i < n; ++i)
    d[i] = springStiffness(chain, i) + springStiffness(chain, i + 1);
  for (std::size_t i = 0; i + 1 < n; ++i) e[i] = -springStiffness(chain, i + 1);
  double lambda = 0.0;
  // Inverse iteration from all ones: each pass solves K y = M x, rescales by the largest entry and
  // takes x'Kx / x'Mx. It always makes 200 passes, with no convergence test.
  for (int iteration = 0; iteration < 200; ++iteration) {
    std::vector<double> y(n);
    for (std::size_t i = 0; i < n; ++i) y[i] = chain.mass[i] * x[i];
    solveTridiagonal(d, e, y);
    double kxx = 0.0, mxx = 0.0, largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) largest = std::fmax(largest, std::fabs(y[i]));
    for (std::size_t i = 0; i < n; ++i) x[i] = y[i] / largest;
    for (std::size_t i = 0; i < n; ++i) {
      mxx += chain.mass[i] * x[i] * x[i];
      kxx += springStiffness(chain, i) * drift(x, i) * drift(x, i);
    }
    lambda = kxx / mxx;
  }
  return std::sqrt(lambda);
}

void setRayleighDamping(ShearChain& chain, double ratio, double wa, double wb) {
  // These give the ratio exactly at wa and wb. For 0.05 at 10 and 40, a0 = 0.8 and a1 = 0.002, and
  // 0.8 / 20 + 0.002 * 10 / 2 = 0.05.
  chain.massDamping = 2.0 * ratio * wa * wb / (wa + wb);
  chain.stiffnessDamping = 2.0 * ratio / (wa + wb);
}

void startChain(ShearChain& chain, const std::vector<double>& u, const std::vector<double>& v,
                double groundAcc) {
  const std::size_t n = chain.mass.size();
  chain.u = u;
  chain.v = v;
  for (std::size_t i = 0; i < n; ++i) {
    // springForce is filled for every level before the accelerations, because restoringForce reads
    // the level above.
    chain.committed[i] = elasticState(chain.springs[i], drift(u, i));
    chain.springForce[i] = storeyResponse(chain, i, drift(u, i)).stress;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const double force = -chain.mass[i] * groundAcc - dampingForce(chain, v, i) -
                         restoringForce(chain.springForce, i);
    chain.a[i] = force / chain.mass[i];
  }
}

void stepChain(ShearChain& chain, double dt, double groundAcc) {
  const std::size_t n = chain.mass.size();
  const std::vector<double> un = chain.u, vn = chain.v, an = chain.a;
  const double ca = 1.0 / (kBeta * dt * dt);
  const double cv = kGamma / (kBeta * dt);
  std::vector<double> u = un, vNew(n), aNew(n), force(n), tangent(n), residual(n), d(n);
  std::vector<double> e(n > 0 ? n - 1 : 0);
  std::vector<BilinearState> trial(n);
  bool converged = false;
  // Each pass evaluates springs, a and v at the current u before testing convergence. After the
  // last correction, or at the cap, they therefore match the u that is committed.
  for (int iteration = 0;; ++iteration) {
    for (std::size_t i = 0; i < n; ++i) {
      const BilinearResponse r = storeyResponse(chain, i, drift(u, i));
      force[i] = r.stress;
      tangent[i] = r.tangent;
      trial[i] = r.state;
      aNew[i] = ca * (u[i] - un[i]) - vn[i] / (kBeta * dt) - (0.5 / kBeta - 1.0) * an[i];
      vNew[i] = cv * (u[i] - un[i]) + (1.0 - kGamma / kBeta) * vn[i] +
                dt * (1.0 - kGamma / (2.0 * kBeta)) * an[i];
    }
    if (converged || iteration == kMaxNewtonIterations) break;
    for (std::size_t i = 0; i < n; ++i) {
      residual[i] = -chain.mass[i] * (groundAcc + aNew[i]) - dampingForce(chain, vNew, i) -
                    restoringForce(force, i);
      const double kAbove = i + 1 < n ? tangent[i + 1] : 0.0;
      const double k0 = springStiffness(chain, i) + springStiffness(chain, i + 1);
      // Damping keeps the initial stiffness K0, so only the spring tangents change with yielding.
      d[i] = tangent[i] + kAbove + ca * chain.mass[i] +
             cv * (chain.massDamping * chain.mass[i] + chain.stiffnessDamping * k0);
      if (i + 1 < n) e[i] = -kAbove - cv * chain.stiffnessDamping * springStiffness(chain, i + 1);
    }
    solveTridiagonal(d, e, residual);
    double change = 0.0, size = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      u[i] += residual[i];
      change = std::fmax(change, std::fabs(residual[i]));
      size = std::fmax(size, std::fabs(u[i]));
    }
    // The absolute 1e-13 lets a chain near rest converge, where 1e-11 of a tiny size alone would
    // be too strict.
    converged = change <= 1e-13 + 1e-11 * size;
  }
  chain.u = u;
  chain.v = vNew;
  chain.a = aNew;
  chain.committed = trial;
  chain.springForce = force;
}

// Sums kinetic energy, the hardening spring's energy and q2 / (2 (1 - ratio) E) for the
// elastic-plastic spring; geometricStiffness is left out.
double chainEnergy(const ShearChain& chain) {
  double energy = 0.0;
  for (std::size_t i = 0; i < chain.mass.size(); ++i) {
    const BilinearLaw& law = chain.springs[i];
    const double x = drift(chain.u, i);
    const double q = chain.committed[i].plasticPart;
    energy += 0.5 * chain.mass[i] * chain.v[i] * chain.v[i];
    energy += 0.5 * law.hardeningRatio * law.modulus * x * x;
    energy += 0.5 * q * q / ((1.0 - law.hardeningRatio) * law.modulus);
  }
  return energy;
}

double portableSine(double x) {
  // Reduce to [-pi, pi], then to [-pi/2, pi/2], where the Taylor series to x^21 is exact to
  // double precision.
  constexpr double kTwoPi = 2.0 * kPi;
  // Subtracting the nearest multiple of 2pi leaves r in [-pi, pi]; the reflections use sin(pi - r)
  // = sin r.
  double r = x - kTwoPi * std::floor(x / kTwoPi + 0.5);
  if (r > 0.5 * kPi) r = kPi - r;
  if (r < -0.5 * kPi) r = -kPi - r;
  const double r2 = r * r;
  double term = 1.0;
  // Horner form from the x^21 term inwards: term = 1 - r2 / (k (k - 1)) * term.
  for (int k = 21; k > 1; k -= 2) term = 1.0 - term * r2 / (k * (k - 1));
  return r * term;
}

GroundMotion makeGroundMotion(double peakX, int record) {
  GroundMotion motion;
  motion.record = record;
  for (int direction = 0; direction < 3; ++direction) {
    double peak = 0.0;
    // Samples every 0.005 sec up to 18 sec, where the envelope is 0. The scale sets the peak on
    // this grid to peakX times the direction's factor.
    for (int k = 0; k <= 3600; ++k) {
      peak = std::fmax(peak, std::fabs(rawGroundMotion(direction, 0.005 * k, record)));
    }
    motion.scale[direction] = peakX * kDirectionPeak[direction] / peak;
  }
  return motion;
}

double groundAcceleration(const GroundMotion& motion, int direction, double t) {
  return motion.scale[direction] * rawGroundMotion(direction, t, motion.record);
}

}  // namespace tav
