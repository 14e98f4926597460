#pragma once
// One table of the demands of many runs, its statistics, and the runs that gave none: what
// `tav collect` writes. The texts depend only on the runs, never on the order they came in.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
  int64_t collapsedCount = 0;           ///< runs that stopped early with an intensity
  std::vector<const RunDemands*> rows;  ///< the runs of the table's rows, in its order
};

/// The record a run belongs to: its own, or its label when it names none.
const std::string& recordOf(const RunDemands& run);

/// A run that stopped before its window's end and has an intensity: a collapse of a suite
/// over intensities, for its IDA curves and fragility functions, not a failure of the suite.
bool isCollapse(const RunDemands& run);

/// True when label a comes before b: the digits inside a label compared as numbers (eq-5
/// before eq-10), then, for labels equal as numbers (eq-05, eq-5), byte by byte.
bool labelBefore(std::string_view a, std::string_view b);

/// Merges the runs: a row per complete run, ordered by label (labelBefore), its intensity
/// (the column named by the intensity) and its record after the label when any run has an
/// intensity or a record other than its label; an unread run or an incomplete one that is no
/// collapse goes to `failed`, a collapse to neither. Two runs with one label, a demand given in
/// two units, or two intensities, are refused with both files named.
Expected<DemandTables> collectDemands(const std::vector<DemandSource>& sources);

/// The statistics of one demand's values: count, mean, median, and the sample standard
/// deviation (n - 1) of the logarithms of the positive values, empty below two of them; the
/// 84th percentile counted among the values (countedPercentile) and the largest value.
struct DemandStatistics {
  int64_t count = 0;
  double mean = 0.0;
  double median = 0.0;
  std::optional<double> logDeviation;
  double counted84 = 0.0;
  double maximum = 0.0;
  /// The 84th percentile of a lognormal spread: median times exp(beta), empty without beta.
  std::optional<double> lognormal84() const {
    if (!logDeviation) return std::nullopt;
    return median * std::exp(*logDeviation);
  }
};

/// The fraction p (0..1) of values sorted ascending, not empty: between the values at ranks
/// floor(h) and floor(h) + 1, h = (n - 1) p, on the straight line between them.
double countedPercentile(const std::vector<double>& sorted, double p);

/// The value a table shows of a demand: the shortest text of the float, read back as a double,
/// so that statistics take the value the table shows, not the binary float's long expansion.
double shownValue(float value);

/// The text of a statistic: nine significant digits, as many as the values themselves carry, and
/// a last digit that the logarithms of one system's library and another's do not change.
std::string statisticText(double value);

/// The statistics of values in any order.
DemandStatistics demandStatistics(std::vector<double> values);

}  // namespace tav
