/*
 * Builds a simplified time-history response of a frame and streams it as binary result records,
 * one set of blocks per step. runAnalysis makes three shear chains, X and Y from storey shears and
 * Z from column axial stiffness, and can make the lateral ones yield before stepping all three
 * under ground acceleration. After each step updatePoints spreads floor motion to every column
 * line and computes overturning moments, which packNodes and packElements then read. The Analysis
 * struct carries all state between steps, so these calls must run once per step in this order.
 */
#include "simulation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "dynamics.h"
#include "record_packing.h"

namespace tav {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kGravity = 9.81;
constexpr double kTwist = 0.1;  // floor rotation per unit of lateral motion over the radius
constexpr double kStoreyHardening = 0.05;

/// Storey springs shaped like the design shears (sum of m z above), scaled so that the first
/// period is `period`; storey strength follows the same shape with base shear coefficient cy.
ShearChain lateralChain(const FrameModel& m, double period) {
  const int floors = m.size.floors;
  std::vector<double> shape(static_cast<std::size_t>(floors));
  double sum = 0.0, weight = 0.0;
  // Walks from the top down, so sum holds m_i * i * h over floor i and those above; with two equal
  // masses m, shape is 3mh for storey 1 and 2mh for storey 2.
  for (int i = floors; i >= 1; --i) {
    sum += m.floorMass[static_cast<std::size_t>(i - 1)] * i * m.storeyHeight;
    shape[static_cast<std::size_t>(i - 1)] = sum;
    weight += m.floorMass[static_cast<std::size_t>(i - 1)] * kGravity;
  }
  std::vector<BilinearLaw> springs;
  for (const double s : shape) springs.push_back({s / shape[0], kStoreyHardening, 1.0});
  const double unitOmega = fundamentalFrequency(makeShearChain(m.floorMass, springs));
  const double omega = 2.0 * kPi / period;
  // Masses stay fixed while stiffness goes with omega squared, so multiplying every modulus by
  // this squared ratio moves the first frequency from unitOmega to omega.
  const double scale = (omega / unitOmega) * (omega / unitOmega);
  // A period of 0.4 gives 0.25; a period of 2 gives 0.05, which is raised to 0.06.
  const double cy = std::clamp(0.1 / period, 0.06, 0.3);
  for (auto& law : springs) {
    // The yield level uses the still-normalised modulus, so the bottom storey yields at cy times
    // the total weight and each storey above at its shape fraction of that; swapping these two
    // lines would change the strengths.
    law.yieldLevel = cy * weight * law.modulus;
    law.modulus *= scale;
  }
  ShearChain chain = makeShearChain(m.floorMass, springs);
  setRayleighDamping(chain, kDampingRatio, omega, 4.0 * omega);
  return chain;
}

/// Axial springs of the columns; they stay elastic.
ShearChain verticalChain(const FrameModel& m) {
  const GroupMaterial& c = m.groups[0];
  // All column lines of a storey act in parallel, from the first group's material; every storey
  // gets the same value.
  const double k = m.lineCount * double{c.modulus} * double{c.area} / m.storeyHeight;
  std::vector<BilinearLaw> springs(m.floorMass.size(), BilinearLaw{k, 0.0, 1e30});
  ShearChain chain = makeShearChain(m.floorMass, springs);
  const double omega = fundamentalFrequency(chain);
  setRayleighDamping(chain, kDampingRatio, omega, 4.0 * omega);
  return chain;
}

/// Motion of one floor point: displacement, velocity and relative acceleration per component.
struct PointMotion {
  double u[3], v[3], a[3];
};

struct Analysis {
  const FrameModel* model = nullptr;
  ShearChain chains[3];
  GroundMotion ground;
  std::vector<BilinearLaw> laws;  // per group
  std::vector<BilinearState> fibres;
  std::vector<double> plasticStrain, plasticSum, peakStress, peakDuctility;
  std::vector<PointMotion> points;  // (floors + 1) * lines, base first
  std::vector<double> overturn[2];  // per storey, about Y (from X shears) and about X
};

/// The nonlinear building's storeys: each yields at the drift ratio `yieldDrift` and loses the
/// stiffness P / h to the weight P above it.
void makeYielding(ShearChain& chain, const FrameModel& m, const AnalysisSettings& settings) {
  double weight = 0.0;
  chain.geometricStiffness.assign(chain.springs.size(), 0.0);
  // Runs from the top storey down, so weight covers this floor and all floors above when P / h is
  // stored.
  for (std::size_t i = chain.springs.size(); i-- > 0;) {
    weight += m.floorMass[i] * kGravity;
    // This is the force that brings the drift to yieldDrift * h on the elastic modulus; with
    // yieldDrift 0.01 and h 3, that drift is 0.03.
    chain.springs[i].yieldLevel = chain.springs[i].modulus * settings.yieldDrift * m.storeyHeight;
    chain.springs[i].hardeningRatio = settings.hardening;
    chain.geometricStiffness[i] = weight / m.storeyHeight;
  }
}

/// True when a storey's drift ratio in X or Y has passed the collapse drift.
bool collapsed(const Analysis& an, const AnalysisSettings& settings) {
  for (int d = 0; d < 2; ++d) {
    const std::vector<double>& u = an.chains[d].u;
    for (std::size_t i = 0; i < u.size(); ++i) {
      // The bottom storey's drift is its floor displacement itself, because chain displacements
      // are measured from the ground.
      const double drift = i == 0 ? u[0] : u[i] - u[i - 1];
      if (std::fabs(drift) > settings.collapseDrift * an.model->storeyHeight) return true;
    }
  }
  return false;
}

void updatePoints(Analysis& an) {
  const FrameModel& m = *an.model;
  const double h = m.storeyHeight;
  for (int level = 1; level <= m.size.floors; ++level) {
    const auto f = static_cast<std::size_t>(level - 1);
    const ShearChain &x = an.chains[0], &y = an.chains[1], &z = an.chains[2];
    // Twist is driven by X motion less half the Y motion, divided by torsionRadius, and is applied
    // to displacement, velocity and acceleration alike.
    const double twist[3] = {kTwist * (x.u[f] - 0.5 * y.u[f]) / m.torsionRadius,
                             kTwist * (x.v[f] - 0.5 * y.v[f]) / m.torsionRadius,
                             kTwist * (x.a[f] - 0.5 * y.a[f]) / m.torsionRadius};
    const double floor[3][3] = {
        {x.u[f], y.u[f], z.u[f]}, {x.v[f], y.v[f], z.v[f]}, {x.a[f], y.a[f], z.a[f]}};
    for (int l = 0; l < m.lineCount; ++l) {
      const double dx = m.lineX[static_cast<std::size_t>(l)] - m.centreX;
      const double dy = m.lineY[static_cast<std::size_t>(l)] - m.centreY;
      PointMotion& p = an.points[static_cast<std::size_t>(level * m.lineCount + l)];
      double* out[3] = {p.u, p.v, p.a};
      for (int q = 0; q < 3; ++q) {
        // This is a small-angle rotation about the centre: a point at offset (dx, dy) moves by
        // -twist*dy in X and by +twist*dx in Y, while Z is not twisted.
        out[q][0] = floor[q][0] - twist[q] * dy;
        out[q][1] = floor[q][1] + twist[q] * dx;
        out[q][2] = floor[q][2];
      }
    }
  }
  for (int d = 0; d < 2; ++d) {
    double moment = 0.0;
    // Summing storey shear times h from the top down gives each storey the moment of the shears at
    // and above it.
    for (int storey = m.size.floors; storey >= 1; --storey) {
      moment += an.chains[d].springForce[static_cast<std::size_t>(storey - 1)] * h;
      an.overturn[d][static_cast<std::size_t>(storey - 1)] = moment;
    }
  }
}

/// Drift of component c between floor `level` and the floor below it, at column line `line`.
double driftAt(const Analysis& an, int level, int line, int c) {
  // Points are stored level by level, lineCount per level, so level 1 compares against the base
  // row, which updatePoints never writes and which stays zero.
  const int lines = an.model->lineCount;
  return an.points[static_cast<std::size_t>(level * lines + line)].u[c] -
         an.points[static_cast<std::size_t>((level - 1) * lines + line)].u[c];
}

double elementStrain(const Analysis& an, const FrameElement& e) {
  const int floors = an.model->size.floors;
  switch (e.kind) {
    case ElementKind::column: {
      const auto storey = static_cast<std::size_t>(e.level - 1);
      return e.restStrain + driftAt(an, e.level, e.line, 2) / an.model->storeyHeight +
             e.overturnX * an.overturn[0][storey] + e.overturnY * an.overturn[1][storey] +
             e.strainPerDrift * (driftAt(an, e.level, e.line, 0) + driftAt(an, e.level, e.line, 1));
    }
    case ElementKind::beamX:
    case ElementKind::beamY: {
      // The joint turns by about the mean drift ratio of the storeys below and above.
      const int c = e.kind == ElementKind::beamX ? 0 : 1;
      double drift = driftAt(an, e.level, e.line, c);
      // Below the top floor, the drifts of the storeys below and above are averaged; at the roof
      // only the storey below exists.
      if (e.level < floors) drift = 0.5 * (drift + driftAt(an, e.level + 1, e.line, c));
      return e.restStrain + e.strainPerDrift * drift;
    }
    case ElementKind::braceX:
      return e.strainPerDrift * driftAt(an, e.level, e.line, 0);
    case ElementKind::braceY:
      return e.strainPerDrift * driftAt(an, e.level, e.line, 1);
  }
  // Reached only for a kind not listed above, which then gets zero strain.
  return 0.0;
}

void packNodes(const Analysis& an, const double ground[3], std::vector<unsigned char>& motion,
               std::vector<unsigned char>& acceleration) {
  const std::size_t count = an.points.size();
  for (std::size_t n = 0; n < count; ++n) {
    const PointMotion& p = an.points[n];
    NodeMotionRecord kinematics;
    NodeAccelerationRecord absolute;
    for (std::size_t c = 0; c < 3; ++c) {
      kinematics.displacement[c] = static_cast<float>(p.u[c]);
      kinematics.velocity[c] = static_cast<float>(p.v[c]);
      // Displacement and velocity stay relative to the ground, while the ground value is added to
      // make the acceleration absolute.
      absolute.acceleration[c] = static_cast<float>(p.a[c] + ground[c]);
    }
    packNodeMotion(motion.data() + n * nodeMotionRecordBytes(kComponents), kComponents, kinematics);
    packNodeAcceleration(acceleration.data() + n * nodeAccelerationRecordBytes(kComponents),
                         kComponents, absolute);
  }
}

void packElements(Analysis& an, float time, std::vector<unsigned char>& out) {
  const FrameModel& m = *an.model;
  for (std::size_t i = 0; i < m.elements.size(); ++i) {
    const FrameElement& e = m.elements[i];
    const auto g = static_cast<std::size_t>(e.group - 1);
    const GroupMaterial& mat = m.groups[g];
    const double strain = elementStrain(an, e);
    // updateBilinear continues from the fibre's previous state, so each element must be updated
    // exactly once per step.
    const BilinearResponse r = updateBilinear(an.laws[g], an.fibres[i], strain);
    an.fibres[i] = r.state;
    // This removes the elastic part: strain 0.002 with stress 3e5 and modulus 2e8 leaves 0.002 -
    // 0.0015 = 0.0005.
    const double plasticStrain = strain - r.stress / mat.modulus;
    // Absolute changes are summed, so load reversals add to the total instead of cancelling.
    an.plasticSum[i] += std::fabs(plasticStrain - an.plasticStrain[i]);
    an.plasticStrain[i] = plasticStrain;
    an.peakStress[i] = std::max(an.peakStress[i], std::fabs(r.stress));
    // With strain 0.003, modulus 2e8 and yield stress 3e5, the ductility is 2.
    an.peakDuctility[i] =
        std::max(an.peakDuctility[i], std::fabs(strain) * mat.modulus / mat.yieldStress);
    ElementResultRecord fields;
    fields.leading[0] = static_cast<float>(strain);
    fields.leading[1] = static_cast<float>(plasticStrain);
    fields.leading[2] = static_cast<float>(an.plasticSum[i]);
    fields.aux1 = mat.yieldStress;
    fields.aux2 = static_cast<float>(an.peakStress[i]);
    fields.IND = r.plastic ? 1 : 0;
    fields.aux3 = static_cast<float>(an.peakDuctility[i]);
    // While elastic the slope is the group's modulus itself, bit for bit.
    fields.slopeValue = r.plastic ? mat.hardeningModulus : mat.modulus;
    fields.SIGMA = static_cast<float>(r.stress);
    fields.aux4 = time;
    packElementResult(out.data() + i * elementRecordBytes(kComponents), kComponents, fields);
  }
}

// The time of a step, in the analysis and in the ground files alike.
double groundTime(const AnalysisSettings& settings, int64_t step) {
  // Multiplying the step by DT, rather than adding DT each step, avoids accumulated rounding, so
  // runAnalysis and groundHistory get identical times.
  return static_cast<double>(step) * static_cast<double>(settings.DT);
}

}  // namespace

Status runAnalysis(const FrameModel& model, const AnalysisSettings& settings,
                   const StepSink& sink) {
  const int floors = model.size.floors;
  // First periods of about 0.1 sec per storey; the braced X direction is a little stiffer.
  Analysis an;
  an.model = &model;
  an.chains[0] = lateralChain(model, 0.09 * floors + 0.04);
  an.chains[1] = lateralChain(model, 0.1 * floors + 0.05);
  an.chains[2] = verticalChain(model);
  // Yielding comes after lateralChain has fitted Rayleigh damping, so the damping stays based on
  // the elastic chain.
  if (settings.yieldDrift > 0.0) {
    for (int d = 0; d < 2; ++d) makeYielding(an.chains[d], model, settings);
  }
  an.ground = makeGroundMotion(settings.peakGroundAcceleration, settings.record);
  for (const GroupMaterial& g : model.groups) {
    an.laws.push_back({g.modulus, double{g.hardeningModulus} / g.modulus, g.yieldStress});
  }
  for (const FrameElement& e : model.elements) {
    an.fibres.push_back(elasticState(an.laws[static_cast<std::size_t>(e.group - 1)], e.restStrain));
  }
  const std::size_t elementCount = model.elements.size();
  an.plasticStrain.assign(elementCount, 0.0);
  an.plasticSum.assign(elementCount, 0.0);
  an.peakStress.assign(elementCount, 0.0);
  an.peakDuctility.assign(elementCount, 0.0);
  an.points.assign(static_cast<std::size_t>(model.nodeCount), PointMotion{});
  for (auto& o : an.overturn) o.assign(static_cast<std::size_t>(floors), 0.0);

  // The buffers are reused every step, so a sink that keeps data past its call must copy it.
  std::vector<unsigned char> motion(an.points.size() * nodeMotionRecordBytes(kComponents));
  std::vector<unsigned char> acceleration(an.points.size() *
                                          nodeAccelerationRecordBytes(kComponents));
  std::vector<unsigned char> elements(elementCount * elementRecordBytes(kComponents));
  const double dt = settings.DT;
  const std::vector<double> rest(static_cast<std::size_t>(floors), 0.0);
  for (int64_t step = 0; step < settings.steps; ++step) {
    const double t = groundTime(settings, step);
    double ground[3];
    for (int d = 0; d < 3; ++d) {
      ground[d] = groundAcceleration(an.ground, d, t);
      // Step 0 starts each chain from rest under the ground acceleration at t = 0; later steps
      // integrate forward by dt.
      if (step == 0) {
        startChain(an.chains[d], rest, rest, ground[d]);
      } else {
        stepChain(an.chains[d], dt, ground[d]);
      }
    }
    updatePoints(an);
    packNodes(an, ground, motion, acceleration);
    packElements(an, static_cast<float>(step) * settings.DT, elements);
    const Status status = sink(step, {motion, acceleration, elements});
    if (!status.ok()) return status;
    // The collapse test comes after the sink call, so the step in which a storey passes
    // collapseDrift is still delivered.
    if (settings.yieldDrift > 0.0 && collapsed(an, settings)) break;
  }
  return {};
}

std::string groundFileText(const std::vector<double>& history) {
  std::string text;
  char number[32];
  for (double a : history) {
    // std::to_chars with no format writes the shortest text that reads back to the same double,
    // and 32 bytes hold any such text.
    text.append(number, std::to_chars(number, number + sizeof number, a).ptr);
    text += '\n';
  }
  return text;
}

std::vector<double> groundHistory(const AnalysisSettings& settings, int direction) {
  const GroundMotion motion = makeGroundMotion(settings.peakGroundAcceleration, settings.record);
  std::vector<double> history(static_cast<std::size_t>(settings.steps));
  for (int64_t step = 0; step < settings.steps; ++step) {
    history[static_cast<std::size_t>(step)] =
        groundAcceleration(motion, direction, groundTime(settings, step));
  }
  return history;
}

}  // namespace tav
