#pragma once
// The demands along the height over a suite's runs: per demand type, direction and storey or
// floor, the statistics of the runs' values; and the verdict of a limit per storey.

#include <cstdint>
#include <string>
#include <vector>

#include "outputs/demand_file.h"
#include "suite/collect_specs.h"
#include "suite/demand_table.h"

namespace tav {

/// One demand type in one direction over the height (of one event).
struct Profile {
  int32_t event = 1;
  std::string type;
  int32_t direction = 0;
  std::string unit;
  std::vector<int32_t> locations;         ///< storeys or floors, ascending
  std::vector<DemandStatistics> stats;    ///< per location
  std::vector<std::vector<double>> runs;  ///< per run, per location; NaN where a run has none
};

/// The profiles of the demand types along the height, in the order of the table's columns; the
/// runs in the given order (the table's). Units agree already (collectDemands refuses others).
std::vector<Profile> heightProfiles(const std::vector<const RunDemands*>& runs);

/// The profiles' table: a row per location, its unit in a column.
std::string profilesCsv(const std::vector<Profile>& profiles);

/// The fewest complete runs a verdict is given on without a note.
inline constexpr int64_t kFewestAcceptanceRuns = 7;

/// The acceptance: its table (per location and direction of a limited type: the statistic, the
/// limit, pass or fail) and the closing line that names the failing storeys or says all pass.
struct Acceptance {
  std::string table;
  std::string verdict;
  bool fails = false;
};

/// The statistic a verdict takes of a location's statistics.
double acceptedValue(const DemandStatistics& stats, AcceptStatistic statistic);

/// Compares each limited type's statistic with its limit: a value at or below the limit passes.
Acceptance acceptProfiles(const std::vector<Profile>& profiles,
                          const std::vector<DemandThreshold>& limits, AcceptStatistic statistic);

}  // namespace tav
