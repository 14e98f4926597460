#pragma once
// The demand file of one run: its engineering demands under names such as 1-PID-2-1 (event,
// demand type, location, direction) with the run's facts, as one JSON document. Its member names
// are spelled here once, for the writer and for the reader of many runs (suite/).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

/// One demand: its peak (or residual) value, unit, and the first step and time where it occurs.
struct Demand {
  std::string name;  ///< EVENT-TYPE-LOCATION-DIRECTION
  float value = 0.0f;
  std::string unit;
  int32_t step = 0;
  float time = 0.0f;
};

/// The intensity measure of a run: given as the user scaled the record, or computed from it.
struct RunIntensity {
  std::string name;  ///< such as PGA or SA(1)
  double value = 0.0;
  std::string unit;
};

/// The facts of a run and its demands.
struct RunDemands {
  std::string label;
  std::string record;  ///< the ground motion the run belongs to (the label when none is named)
  std::optional<RunIntensity> intensity;  ///< none when the run was given none (null in the file)
  bool complete = false;
  std::string workDir;
  int32_t nodeCount = 0;
  int32_t elementCount = 0;
  int K = 3;
  float DT = 0.0f;
  float TT = 0.0f;
  float start = 0.0f;  ///< the window's start and end times
  float end = 0.0f;
  int32_t firstStep = 0;  ///< the window's steps
  int32_t lastStep = -1;
  int64_t stepsRead = 0;  ///< whole steps read from the window's first
  std::vector<Demand> demands;
};

/// The member names of the demand file.
namespace demand_keys {
inline constexpr std::string_view kLabel = "label";
inline constexpr std::string_view kRecord = "record";
inline constexpr std::string_view kIntensity = "intensity";
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kComplete = "complete";
inline constexpr std::string_view kWorkDir = "workDir";
inline constexpr std::string_view kNodeCount = "nodeCount";
inline constexpr std::string_view kElementCount = "elementCount";
inline constexpr std::string_view kK = "K";
inline constexpr std::string_view kDT = "DT";
inline constexpr std::string_view kTT = "TT";
inline constexpr std::string_view kWindow = "window";
inline constexpr std::string_view kStart = "start";
inline constexpr std::string_view kEnd = "end";
inline constexpr std::string_view kFirstStep = "firstStep";
inline constexpr std::string_view kLastStep = "lastStep";
inline constexpr std::string_view kStepsRead = "stepsRead";
inline constexpr std::string_view kDemands = "demands";
inline constexpr std::string_view kValue = "value";
inline constexpr std::string_view kUnit = "unit";
inline constexpr std::string_view kStep = "step";
inline constexpr std::string_view kTime = "time";
}  // namespace demand_keys

/// The most bytes of a run's label, record name, intensity name or unit.
inline constexpr std::size_t kLongestLabel = 256;

/// The largest intensity of a run: far beyond any measure of a ground motion, and small enough
/// that the pictures' axes over the intensities stay finite.
inline constexpr double kLargestIntensity = 1e300;

/// Why a text cannot label a run (nor name its record, its intensity or that one's unit): it holds
/// a control character (a line end or a tab would break the tables' rows) or is longer than
/// kLongestLabel bytes; nothing when it can.
std::optional<std::string> labelFault(std::string_view label);

/// The demand file: one JSON object with the facts, `demands` one member per line.
std::string demandFileJson(const RunDemands& run);

}  // namespace tav
