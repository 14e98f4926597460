/*
 * Joins the demand files of many runs into three CSV texts with CRLF line ends: a table of each
 * complete run's demands, a statistics row per demand column, and a list of the failed runs.
 * collectDemands sorts the sources, gathers the columns with their units and checks that the
 * intensities agree, stopping at the first refusal. It then writes a header and a unit row, one
 * row per complete run in labelBefore order with each value under its column, and feeds the values
 * as the table shows them to demandStatistics.
 */
#include "suite/demand_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "model/number_format.h"
#include "outputs/json_text.h"
#include "outputs/value_table.h"

namespace tav {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A demand column: its name taken apart for the order, its unit and the file that gave it.
struct Column {
  std::string name;
  DemandName parts;
  std::string unit;
  std::string unitSource;
};

// The complete runs by label (refusing a label given twice) and the failures, each sorted.
struct Sorted {
  // Complete runs only; an incomplete run with an intensity is a collapse, counted below and
  // listed in neither vector.
  std::vector<const DemandSource*> rows;
  // Sources with no run, and incomplete runs without an intensity.
  std::vector<const DemandSource*> failed;
  int64_t collapsed = 0;
};

// The intensity's name and unit of the runs that have one, refused when two runs differ in it:
// the first file (by path) that has one against the first that differs from it.
Expected<std::optional<RunIntensity>> intensityOf(const std::vector<DemandSource>& sources) {
  std::vector<const DemandSource*> given;
  for (const DemandSource& source : sources) {
    // Every source counts here, not only the complete rows, and only the name and unit are
    // compared, never the value.
    if (source.run && source.run->intensity) given.push_back(&source);
  }
  if (given.empty()) return std::optional<RunIntensity>();
  // Sorting by path makes the first file, and so the message, independent of the sources' order.
  std::sort(given.begin(), given.end(),
            [](const DemandSource* a, const DemandSource* b) { return a->path < b->path; });
  const RunIntensity& first = *given.front()->run->intensity;
  for (const DemandSource* source : given) {
    const RunIntensity& other = *source->run->intensity;
    if (other.name != first.name || other.unit != first.unit) {
      return Error{"tav collect: the intensity is " + first.name + " (" + first.unit + ") in " +
                       given.front()->path + " but " + other.name + " (" + other.unit + ") in " +
                       source->path,
                   1};
    }
  }
  return std::optional<RunIntensity>(first);
}

Expected<Sorted> sortSources(const std::vector<DemandSource>& sources) {
  Sorted sorted;
  std::map<std::string, const DemandSource*> byLabel;
  for (const DemandSource& source : sources) {
    if (source.run) {
      // Labels must be unique among all runs read, failed ones included; the two paths are named
      // in sorted order.
      auto [place, added] = byLabel.emplace(source.run->label, &source);
      if (!added) {
        const auto& [first, second] = std::minmax(place->second->path, source.path);
        return Error{"tav collect: the label \"" + source.run->label + "\" is given by two runs: " +
                         first + " and " + second + "; give each run its own --label",
                     1};
      }
    }
    if (!source.run || (!source.run->complete && !isCollapse(*source.run))) {
      sorted.failed.push_back(&source);
    }
  }
  for (const auto& [label, source] : byLabel) {
    if (source->run->complete) sorted.rows.push_back(source);
    if (isCollapse(*source->run)) ++sorted.collapsed;
  }
  std::sort(sorted.rows.begin(), sorted.rows.end(),
            [](const DemandSource* a, const DemandSource* b) {
              return labelBefore(a->run->label, b->run->label);
            });
  std::sort(sorted.failed.begin(), sorted.failed.end(),
            [](const DemandSource* a, const DemandSource* b) { return a->path < b->path; });
  return sorted;
}

Expected<std::vector<Column>> columnsOf(const std::vector<const DemandSource*>& rows) {
  std::map<std::string, Column> byName;
  for (const DemandSource* source : rows) {
    for (const Demand& demand : source->run->demands) {
      // The first row in label order to give a name sets its unit and source; a later row with
      // another unit is refused.
      auto [place, added] = byName.try_emplace(demand.name);
      Column& column = place->second;
      if (added) {
        column.name = demand.name;
        parseDemandName(demand.name, column.parts);
        column.unit = demand.unit;
        column.unitSource = source->path;
      } else if (column.unit != demand.unit) {
        return Error{"tav collect: " + demand.name + " is in " + column.unit + " in " +
                         column.unitSource + " but in " + demand.unit + " in " + source->path,
                     1};
      }
    }
  }
  std::vector<Column> columns;
  for (auto& [name, column] : byName) columns.push_back(std::move(column));
  // stable_sort keeps the map's byte order among names with equal parts, such as 01-PID-1-1 and
  // 1-PID-1-1.
  std::stable_sort(columns.begin(), columns.end(),
                   [](const Column& a, const Column& b) { return demandBefore(a.parts, b.parts); });
  return columns;
}

std::string failureReason(const DemandSource& source) {
  if (!source.run) return source.failure;
  const RunDemands& run = *source.run;
  // Widened to int64_t before subtracting; a window of steps 0 to 99 holds 100.
  const int64_t windowSteps = int64_t{run.lastStep} - run.firstStep + 1;
  return "the run is incomplete: it read " + std::to_string(run.stepsRead) + " of the " +
         std::to_string(windowSteps) + " steps of its window";
}

std::string failedText(const std::vector<const DemandSource*>& failed) {
  std::string text = "file,label,reason";
  text += kLineEnd;
  for (const DemandSource* source : failed) {
    // A source with no run has an empty label and its own failure text.
    text += csvField(source->path) + "," + csvField(source->run ? source->run->label : "") + "," +
            csvField(failureReason(*source));
    text += kLineEnd;
  }
  return text;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The digits from `at` on, without their leading zeros; `at` moves past them.
std::string_view digitRun(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && isDigit(text[at])) ++at;
  std::string_view run = text.substr(start, at - start);
  while (run.size() > 1 && run.front() == '0') run.remove_prefix(1);
  return run;
}

}  // namespace

const std::string& recordOf(const RunDemands& run) {
  return run.record.empty() ? run.label : run.record;
}

bool isCollapse(const RunDemands& run) {
  return !run.complete && run.intensity.has_value();
}

bool labelBefore(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      const std::string_view x = digitRun(a, i);
      const std::string_view y = digitRun(b, j);
      // With zeros stripped, a longer run is a larger number, so "run2" comes before "run10"; runs
      // of equal length compare as text.
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i, ++j;
  }
  // When one label ends first it comes first, so "a" is before "ab".
  if ((i < a.size()) != (j < b.size())) return j < b.size();
  // Both ended with all parts equal: the byte order still separates labels such as "x07" and "x7",
  // keeping the order strict.
  return a < b;
}

double countedPercentile(const std::vector<double>& sorted, double p) {
  // Linear interpolation at rank (n - 1) p: six values and p = 0.84 give h = 4.2, so the result is
  // sorted[4] plus 0.2 of the step to sorted[5]. The vector must not be empty.
  const double h = static_cast<double>(sorted.size() - 1) * p;
  const auto below = static_cast<std::size_t>(std::floor(h));
  // With one value h is 0, and that value is returned.
  if (below + 1 >= sorted.size()) return sorted.back();
  return sorted[below] + (h - static_cast<double>(below)) * (sorted[below + 1] - sorted[below]);
}

double shownValue(float value) {
  const std::string text = shortestReal(value);
  double shown = 0.0;
  // The float's shortest text read back as a double, so 0.1f gives 0.1 rather than its longer
  // binary expansion.
  std::from_chars(text.data(), text.data() + text.size(), shown);
  return shown;
}

std::string statisticText(double value) {
  char text[32];
  // Nine significant digits in the general format; 32 characters hold any such text.
  return std::string(
      text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9).ptr);
}

DemandStatistics demandStatistics(std::vector<double> values) {
  DemandStatistics stats;
  stats.count = static_cast<int64_t>(values.size());
  // An empty column gives only its count of 0.
  if (values.empty()) return stats;
  std::sort(values.begin(), values.end());
  // Sums about the first value, so that equal values have exactly their own mean and a
  // dispersion of exactly zero, not the rounding of a sum.
  double sum = 0.0;
  for (double value : values) sum += value - values.front();
  stats.mean = values.front() + sum / static_cast<double>(values.size());
  const std::size_t middle = values.size() / 2;
  // For an even count the two middle values are averaged: 1, 2, 3, 4 give 2.5.
  stats.median =
      values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  stats.counted84 = countedPercentile(values, 0.84);
  stats.maximum = values.back();
  std::vector<double> logs;
  for (double value : values) {
    // Zero and negative values enter the count, mean and median but not beta.
    if (value > 0.0) logs.push_back(std::log(value));
  }
  // Beta needs at least two positive values; otherwise logDeviation stays unset and the statistics
  // row leaves its cell empty.
  if (logs.size() < 2) return stats;
  double logSum = 0.0;
  for (double value : logs) logSum += value - logs.front();
  const double logMean = logSum / static_cast<double>(logs.size());
  double squares = 0.0;
  for (double value : logs) {
    const double deviation = (value - logs.front()) - logMean;
    squares += deviation * deviation;
  }
  // The sample deviation, divided by n - 1, of the logs about their mean.
  stats.logDeviation = std::sqrt(squares / static_cast<double>(logs.size() - 1));
  return stats;
}

Expected<DemandTables> collectDemands(const std::vector<DemandSource>& sources) {
  auto sorted = sortSources(sources);
  if (!sorted) return sorted.error();
  auto columns = columnsOf(sorted->rows);
  if (!columns) return columns.error();
  auto intensity = intensityOf(sources);
  if (!intensity) return intensity.error();
  // A record column tells something only when a run has an intensity or a record of its own.
  const bool records =
      intensity->has_value() ||
      std::any_of(sorted->rows.begin(), sorted->rows.end(), [](const DemandSource* source) {
        return recordOf(*source->run) != source->run->label;
      });
  DemandTables tables;
  tables.collapsedCount = sorted->collapsed;
  std::string units = "unit";
  tables.table = "label";
  if (*intensity) {
    tables.table += "," + csvField((*intensity)->name);
    units += "," + csvField((*intensity)->unit);
  }
  if (records) {
    tables.table += ",record";
    units += ",";
  }
  for (const Column& column : *columns) {
    tables.table += "," + csvField(column.name);
    units += "," + csvField(column.unit);
  }
  tables.table += std::string(kLineEnd) + units + std::string(kLineEnd);
  std::map<std::string_view, std::size_t> place;
  // place holds views of the column names, so columns must not change while it is used; every
  // demand of a row is found, since the columns came from these rows.
  for (std::size_t i = 0; i < columns->size(); ++i) place.emplace((*columns)[i].name, i);
  std::vector<std::vector<double>> values(columns->size());
  for (const DemandSource* source : sorted->rows) {
    // rows point into the sources' runs, so the sources must outlive the tables.
    tables.rows.push_back(&*source->run);
    // A column this run lacks stays an empty cell and adds no value to its statistics, so counts
    // can differ by column.
    std::vector<std::string> cells(columns->size());
    for (const Demand& demand : source->run->demands) {
      const std::size_t at = place.find(demand.name)->second;
      // The statistics take the value the table shows, not the binary float's long expansion.
      cells[at] = shortestReal(demand.value);
      double shown = 0.0;
      std::from_chars(cells[at].data(), cells[at].data() + cells[at].size(), shown);
      values[at].push_back(shown);
    }
    tables.table += csvField(source->run->label);
    if (*intensity) {
      // A row without an intensity leaves that cell empty.
      tables.table +=
          "," + (source->run->intensity ? jsonNumber(source->run->intensity->value) : "");
    }
    if (records) tables.table += "," + csvField(recordOf(*source->run));
    for (const std::string& cell : cells) tables.table += "," + cell;
    tables.table += kLineEnd;
  }
  tables.stats = "demand,unit,count,mean,median,beta";
  tables.stats += kLineEnd;
  for (std::size_t i = 0; i < columns->size(); ++i) {
    const DemandStatistics stats = demandStatistics(values[i]);
    tables.stats += csvField((*columns)[i].name) + "," + csvField((*columns)[i].unit) + "," +
                    std::to_string(stats.count) + "," + statisticText(stats.mean) + "," +
                    statisticText(stats.median) + "," +
                    (stats.logDeviation ? statisticText(*stats.logDeviation) : std::string());
    tables.stats += kLineEnd;
  }
  tables.failed = failedText(sorted->failed);
  tables.failedCount = static_cast<int64_t>(sorted->failed.size());
  return tables;
}

}  // namespace tav
