#pragma once
// The reader of a run's demand file (outputs/demand_file.h), which takes back exactly what the
// writer gives, and the names of its demands taken apart for the order of a table's columns.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/error.h"
#include "outputs/demand_file.h"
#include "suite/json_reader.h"

namespace tav {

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

/// Reads a demand file from a stream, keeping only its records: memory grows with its demands,
/// not with its text; `source` names the file in the errors, which also give the line. An error
/// the input gives is passed on as it is.
Expected<RunDemands> readDemandStream(JsonInput input, const std::string& source);

/// Reads a demand file's text; `source` names the file in the errors, which also give the line.
Expected<RunDemands> readDemandFile(std::string_view text, const std::string& source);

}  // namespace tav
