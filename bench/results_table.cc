/*
 * Turns benchmark samples into fixed-width text tables and target lines. Each figure is the median
 * of a sample vector, except peak RSS, which is the largest sample. Scenarios are lettered (a),
 * (b), … in the order given. Rates come from the report's line and byte counts divided by the
 * median wall time. The column widths in the header strings must match those used in `row` and in
 * the body of `coldTable`, or the columns drift out of line.
 */
#include "results_table.h"

#include <algorithm>
#include <charconv>

namespace tav::bench {
namespace {

// Formats with a fixed number of decimals, for example (2.5, 3) gives "2.500".
std::string fixed(double value, int decimals) {
  char text[64];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, result.ptr);
}

// Text already as wide as `width`, or wider, comes back unchanged rather than cut, so an overlong
// cell pushes the rest of its row to the right.
std::string padLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string padRight(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Returns 0 for no samples, so an empty peak-memory column prints 0.0.
double maximum(const std::vector<double>& values) {
  return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

constexpr double kMegabyte = 1e6;

std::string row(const std::string& scenario, const std::string& cores, const std::string& program,
                const Samples& samples, const ReportSize& size, const std::string& ratio) {
  const double wall = median(samples.wallSeconds);
  // With a median wall time of 0, which includes an empty sample, both rates print as 0 instead of
  // dividing by zero. For example, 5,000,000 lines in 2 s gives 2.50 M lines/s.
  const double lines = wall > 0 ? static_cast<double>(size.lines) / wall / 1e6 : 0;
  const double megabytes = wall > 0 ? static_cast<double>(size.bytes) / wall / kMegabyte : 0;
  const double rss = maximum(samples.peakRssBytes) / kMegabyte;
  return padRight(scenario, 4) + padRight(cores, 7) + padRight(program, 10) +
         padLeft(fixed(wall, 3), 9) + padLeft(fixed(median(samples.cpuSeconds), 3), 8) +
         padLeft(fixed(lines, 2), 11) + padLeft(fixed(megabytes, 1), 9) + padLeft(ratio, 10) +
         padLeft(fixed(rss, 1), 13) + "\n";
}

std::string verdict(bool met) {
  return met ? "met" : "NOT MET";
}

}  // namespace

// The vector is taken by value, so sorting leaves the caller's samples in their order. An even
// count averages the two middle values, so {1, 4, 2, 3} gives 2.5.
double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

std::string resultsTable(const std::vector<ScenarioResult>& results) {
  std::string table;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const ScenarioResult& r = results[i];
    // Each scenario first gets a summary line with its report size, for example "(a) label: 1200
    // lines, 3.4 MB".
    table += "(" + std::string(1, static_cast<char>('a' + i)) + ") " + r.label + ": " +
             std::to_string(r.size.lines) + " lines, " +
             fixed(static_cast<double>(r.size.bytes) / kMegabyte, 1) + " MB\n";
  }
  table += "\n" + padRight("", 4) + padRight("cores", 7) + padRight("program", 10) +
           padLeft("wall s", 9) + padLeft("cpu s", 8) + padLeft("M lines/s", 11) +
           padLeft("MB/s", 9) + padLeft("x base", 10) + padLeft("peak RSS MB", 13) + "\n";
  for (std::size_t i = 0; i < results.size(); ++i) {
    const std::string name = "(" + std::string(1, static_cast<char>('a' + i)) + ")";
    for (const ModeResult& mode : results[i].modes) {
      // Pinned runs print as one core and every other mode as two. The baseline row's ratio is
      // fixed at "1.0", and tav's is the median of the per-pair ratios, not the ratio of the two
      // medians.
      const std::string cores = mode.pinned ? "1" : "2";
      table += row(name, cores, "baseline", mode.baseline, results[i].size, "1.0");
      table += row(name, cores, "tav", mode.tav, results[i].size, fixed(median(mode.ratios), 1));
    }
  }
  return table;
}

// Unlike the warm table, the rows here carry their own scenario and program names, and bytes read
// takes the place of the rates.
std::string coldTable(const ColdResult& result) {
  std::string table = padRight("", 12) + padRight("program", 16) + padLeft("wall s", 9) +
                      padLeft("cpu s", 8) + padLeft("read MB", 10) + padLeft("peak RSS MB", 13) +
                      "\n";
  for (const ColdRow& row : result.rows) {
    const Samples& s = row.samples;
    table += padRight(row.scenario, 12) + padRight(row.program, 16) +
             padLeft(fixed(median(s.wallSeconds), 3), 9) +
             padLeft(fixed(median(s.cpuSeconds), 3), 8) +
             padLeft(fixed(median(s.readBytes) / kMegabyte, 1), 10) +
             padLeft(fixed(maximum(s.peakRssBytes) / kMegabyte, 1), 13) + "\n";
  }
  return table;
}

// Each target compares a median against a fixed threshold: a speedup of at least 4, a read ratio
// of at most 1.5, and a cold-over-warm ratio of at most 1.3.
std::string coldTargetLines(const ColdResult& result) {
  const double speedup = median(result.sparseSpeedups);
  const double read = median(result.sparseReadRatios);
  const double slower = median(result.coldOverWarm);
  return "sparse cold: " + fixed(speedup, 1) + "x baseline (>= 4x) " + verdict(speedup >= 4) +
         ", " + fixed(read, 2) + "x its bytes read (<= 1.5x) " + verdict(read <= 1.5) + "\n" +
         "(a) cold, one core: " + fixed(slower, 2) + "x tav's warm time (<= 1.3x) " +
         verdict(slower <= 1.3) + "\n";
}

// A pinned mode is held to 10x and to 3 M lines per second, using the median of tav's wall time.
// Any other mode is held to 30x.
std::string targetLines(const std::vector<ScenarioResult>& results) {
  std::string text;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const std::string name = "(" + std::string(1, static_cast<char>('a' + i)) + ")";
    for (const ModeResult& mode : results[i].modes) {
      const double ratio = median(mode.ratios);
      if (mode.pinned) {
        const double lines =
            static_cast<double>(results[i].size.lines) / median(mode.tav.wallSeconds) / 1e6;
        text += name + " one core:  " + fixed(ratio, 1) + "x baseline (>= 10x) " +
                verdict(ratio >= 10) + ", " + fixed(lines, 2) + " M lines/s (>= 3) " +
                verdict(lines >= 3) + "\n";
      } else {
        text += name + " two cores: " + fixed(ratio, 1) + "x baseline (>= 30x) " +
                verdict(ratio >= 30) + "\n";
      }
    }
    // The memory target uses the largest tav sample across both core modes. It ignores the
    // baseline and must stay below 64 MB.
    double rss = 0;
    for (const ModeResult& mode : results[i].modes)
      rss = std::max(rss, maximum(mode.tav.peakRssBytes));
    rss = rss / kMegabyte;
    text += name + " peak RSS:  " + fixed(rss, 1) + " MB (< 64 MB) " + verdict(rss < 64) + "\n";
  }
  return text;
}

}  // namespace tav::bench
