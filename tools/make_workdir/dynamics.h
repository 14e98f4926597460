#pragma once
// Building blocks of the example analysis: a bilinear material law, a shear chain integrated
// with the Newmark average-acceleration method, and a synthetic ground motion.
// Only +, -, *, / and sqrt are used, so the numbers come out bit-identical on every platform.

#include <vector>

namespace tav {

/// Bilinear law with kinematic hardening: initial modulus, post-yield ratio and yield level.
/// Serves both storey springs (drift -> shear) and element fibres (strain -> stress).
struct BilinearLaw {
  double modulus = 0.0;
  double hardeningRatio = 0.0;
  double yieldLevel = 0.0;
};

/// Committed state of one bilinear law: last strain and the force of its elastic-plastic part.
struct BilinearState {
  double strain = 0.0;
  double plasticPart = 0.0;
};

/// Outcome of moving a bilinear law to a new strain.
struct BilinearResponse {
  double stress = 0.0;
  double tangent = 0.0;
  bool plastic = false;  ///< true while loading on the hardening branch
  BilinearState state;
};

/// State of a law resting elastically at `strain`.
BilinearState elasticState(const BilinearLaw& law, double strain);

/// Moves the law from its committed state to `strain`.
BilinearResponse updateBilinear(const BilinearLaw& law, const BilinearState& committed,
                                double strain);

/// A chain of lumped masses linked by bilinear springs, the first spring tied to the ground.
/// Motions are relative to the ground; damping is Rayleigh, built on the initial stiffness.
struct ShearChain {
  std::vector<double> mass;
  std::vector<BilinearLaw> springs;
  std::vector<BilinearState> committed;
  std::vector<double> springForce;
  /// By spring: the stiffness the weight above takes off it through P-delta (P / h), or none.
  std::vector<double> geometricStiffness;
  double massDamping = 0.0;       ///< a0 of C = a0 M + a1 K
  double stiffnessDamping = 0.0;  ///< a1 of C = a0 M + a1 K
  std::vector<double> u, v, a;
};

/// A chain at rest. `mass` and `springs` have one entry per level.
ShearChain makeShearChain(std::vector<double> mass, std::vector<BilinearLaw> springs);

/// Lowest circular frequency of the chain's elastic system (inverse iteration).
double fundamentalFrequency(const ShearChain& chain);

/// Sets Rayleigh damping to `ratio` of critical at the circular frequencies wa and wb.
void setRayleighDamping(ShearChain& chain, double ratio, double wa, double wb);

/// Starts the chain from displacements u and velocities v; accelerations follow from equilibrium
/// under the ground acceleration `groundAcc`.
void startChain(ShearChain& chain, const std::vector<double>& u, const std::vector<double>& v,
                double groundAcc);

/// Advances the chain by dt to a time where the ground acceleration is `groundAcc`
/// (Newmark average acceleration, Newton iterations on the bilinear springs).
void stepChain(ShearChain& chain, double dt, double groundAcc);

/// Kinetic plus elastic spring energy; equals the total energy while every spring is elastic.
double chainEnergy(const ShearChain& chain);

/// sin(x) from a polynomial, identical on every platform.
double portableSine(double x);

/// Synthetic three-component ground motion: per direction a sum of sines under a
/// rise-plateau-decay envelope that ends at 18 sec, scaled to a chosen peak. Each record number
/// gives its own phases, so a suite of records gives a suite of distinct motions.
struct GroundMotion {
  double scale[3] = {0.0, 0.0, 0.0};
  int record = 1;
};

/// Record `record` of the ground motion with peaks of `peakX` in X, 0.85 of it in Y and 0.5 of
/// it in Z (m/sec2).
GroundMotion makeGroundMotion(double peakX, int record = 1);

/// Ground acceleration (m/sec2) of direction 0 (X), 1 (Y) or 2 (Z) at time t (sec).
double groundAcceleration(const GroundMotion& motion, int direction, double t);

}  // namespace tav
