#pragma once
// The demand file of one run: its engineering demands under names such as 1-PID-2-1 (event,
// demand type, location, direction) with the run's facts, as one JSON document; and its reader,
// which takes back exactly what the writer gives.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/error.h"

namespace tav {

/// One demand: its peak (or residual) value, unit, and the first step and time where it occurs.
struct Demand {
  std::string name;  ///< EVENT-TYPE-LOCATION-DIRECTION
  float value = 0.0f;
  std::string unit;
  int32_t step = 0;
  float time = 0.0f;
};

/// The facts of a run and its demands.
struct RunDemands {
  std::string label;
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

/// A demand name taken apart; the order of demand columns is by type, location, direction.
struct DemandName {
  int32_t event = 0;
  std::string type;
  int32_t location = 0;
  int32_t direction = 0;
};

/// Takes a name EVENT-TYPE-LOCATION-DIRECTION apart: the numbers not negative, the type capital
/// letters; nothing when the name is not of that form.
bool parseDemandName(std::string_view name, DemandName& parts);

/// True when demand a comes before b: event, then the type (PID, RID, PFA, PFV, PFD, PSE, then
/// any other in letter order), location and direction.
bool demandBefore(const DemandName& a, const DemandName& b);

/// The demand file: one JSON object with the facts, `demands` one member per line.
std::string demandFileJson(const RunDemands& run);

/// Reads a demand file's text; `source` names the file in the errors, which also give the line.
Expected<RunDemands> readDemandFile(std::string_view text, const std::string& source);

}  // namespace tav
