#pragma once
// Time-history analysis of the example frame: three shear chains (X, Y, Z) driven by the ground
// motion, every node of a floor following its chain with a small twist, and every element's
// monitored fibre following a bilinear law under the drifts around it.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame_model.h"
#include "model/error.h"

namespace tav {

/// Components per node written to the result files.
inline constexpr int kComponents = 3;

/// Peak ground acceleration of the X component at scale 1, m/sec2.
inline constexpr double kPeakGroundAcceleration = 3.5;

/// Step count and time step of the analysis.
struct AnalysisSettings {
  int64_t steps = 2001;  ///< steps 0 .. steps-1; step s lies at s * DT
  float DT = 0.01f;
  double peakGroundAcceleration = kPeakGroundAcceleration;  ///< m/sec2 of the X component
  int record = 1;                                           ///< which ground motion of the suite
  /// The nonlinear building when above 0: storeys X and Y yield at this drift ratio, with
  /// P-delta, and the analysis stops after the step where a storey's drift passes collapseDrift.
  double yieldDrift = 0.0;
  double hardening = 0.0;  ///< post-yield stiffness over the initial one (0: perfectly plastic)
  double collapseDrift = 0.10;
};

/// The files of the ground acceleration applied, X, Y and Z, in the work directory.
inline constexpr std::string_view kGroundFileNames[3] = {"ground-x.txt", "ground-y.txt",
                                                         "ground-z.txt"};

/// The text of a ground file: one value per line (LF), the shortest text that reads back to it.
std::string groundFileText(const std::vector<double>& history);

/// The ground acceleration (m/sec2) of direction 0 (X), 1 (Y) or 2 (Z) at steps 0..steps-1, as
/// the analysis applies it.
std::vector<double> groundHistory(const AnalysisSettings& settings, int direction);

/// The records of one step: nodes 1..N of U01.unf and U2.unf, elements 1..E of el.unf.
struct StepBlocks {
  std::span<const unsigned char> nodeMotion;
  std::span<const unsigned char> nodeAcceleration;
  std::span<const unsigned char> elementResults;
};

/// Receives the blocks of every step in order; a failed Status stops the analysis.
using StepSink = std::function<Status(int64_t step, const StepBlocks& blocks)>;

/// Rayleigh damping ratio of the analysis (at the first mode and four times its frequency).
inline constexpr double kDampingRatio = 0.05;

/// Runs the analysis and hands every step's blocks to `sink`; the nonlinear building's analysis
/// ends, as real ones end when they fail to converge, with the step of its collapse. Node records
/// hold displacements and velocities relative to the ground and absolute accelerations. Element
/// records hold: leading = fibre strain, plastic strain, accumulated plastic strain; aux1 = yield
/// stress; aux2 = peak |SIGMA| so far; IND = 1 while loading on the hardening branch, else 0; aux3
/// = peak |strain| over yield strain; slopeValue = the group's modulus while elastic, its hardening
/// modulus while yielding; SIGMA = fibre stress (kN/m2); aux4 = step time.
Status runAnalysis(const FrameModel& model, const AnalysisSettings& settings, const StepSink& sink);

}  // namespace tav
