#pragma once
// One table of the demands of many runs, its statistics, and the runs that gave none: what
// `tav collect` writes. The texts depend only on the runs, never on the order they came in.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/error.h"
#include "outputs/demand_file.h"
#include "suite/demand_file_reader.h"

namespace tav {

/// One demand file asked for: the run read from it, or why there is none.
struct DemandSource {
  std::string path;
  std::optional<RunDemands> run;
  std::string failure;  ///< set when `run` is empty
};

/// The three CSV texts (CR LF lines) and the number of runs listed in `failed`.
struct DemandTables {
  std::string table;   ///< label, then a column per demand; a second row of units
  std::string stats;   ///< per demand: count, mean, median, dispersion of the logarithms
  std::string failed;  ///< file, label and reason of every run that gave no row
  int64_t failedCount = 0;
};

/// Merges the runs: a row per complete run, ordered by label; an incomplete or unread run goes
/// to `failed`. Two runs with one label, or a demand given in two units, are refused with both
/// files named.
Expected<DemandTables> collectDemands(const std::vector<DemandSource>& sources);

/// The statistics of one demand's values: count, mean, median, and the sample standard
/// deviation (n - 1) of the logarithms of the positive values, empty below two of them.
struct DemandStatistics {
  int64_t count = 0;
  double mean = 0.0;
  double median = 0.0;
  std::optional<double> logDeviation;
};

/// The statistics of values in any order.
DemandStatistics demandStatistics(std::vector<double> values);

}  // namespace tav
