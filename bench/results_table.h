#pragma once
// The measured figures of the whole-run benchmark and their table.

#include <string>
#include <vector>

#include "report_compare.h"

namespace tav::bench {

/// Repeated measurements of one program in one scenario and core mode.
struct Samples {
  std::vector<double> wallSeconds;
  std::vector<double> cpuSeconds;
  std::vector<double> peakRssBytes;
  std::vector<double> readBytes;  ///< read from the device
};

/// One scenario in one core mode: the baseline and the program under test, run in pairs.
struct ModeResult {
  bool pinned = false;
  Samples baseline;
  Samples tav;
  std::vector<double> ratios;  ///< baseline wall / tav wall of each pair
};

/// One scenario: its report size and both core modes.
struct ScenarioResult {
  std::string label;
  ReportSize size;
  std::vector<ModeResult> modes;
};

/// The runs of one program in one condition of the rounds on files not in the page cache.
struct ColdRow {
  std::string scenario;
  std::string program;
  Samples samples;
};

/// The rounds on files not in the page cache, with the ratios of each round.
struct ColdResult {
  std::vector<ColdRow> rows;
  std::vector<double> sparseSpeedups;    ///< baseline wall / tav wall, both cold
  std::vector<double> sparseReadRatios;  ///< tav's bytes read / the baseline's
  std::vector<double> coldOverWarm;      ///< tav's cold wall / its warm wall in scenario (a)
};

/// The median of the values (the mean of the two middle ones for an even count).
double median(std::vector<double> values);

/// The table of wall times, lines per second, MB per second, ratios and peak memory.
std::string resultsTable(const std::vector<ScenarioResult>& results);

/// The table of the cold rounds: wall and cpu times, bytes read, peak memory.
std::string coldTable(const ColdResult& result);

/// The targets of the cold rounds, each with its measured figure and whether it is met.
std::string coldTargetLines(const ColdResult& result);

/// The targets of the run, each with its measured figure and whether it is met.
std::string targetLines(const std::vector<ScenarioResult>& results);

}  // namespace tav::bench
