#include "serve/history_columns.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

namespace tav {

namespace {

constexpr std::string_view kCharted[] = {"displacement", "velocity", "acceleration", "sigma"};

// One line of the table of values, split at its commas.
struct ValueRow {
  int64_t step = 0;
  double time = 0;
  std::string_view quantity;
  std::string_view id;
  std::string_view component;
  double value = 0;
  std::string_view unit;
};

bool readRow(std::string_view line, ValueRow& row) {
  std::string_view parts[7];
  for (std::string_view& part : parts) {
    const std::size_t comma = line.find(',');
    part = line.substr(0, comma);
    line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
  }
  const auto number = [](std::string_view text, auto& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
  };
  row.quantity = parts[2];
  row.id = parts[3];
  row.component = parts[4];
  row.unit = parts[6];
  return number(parts[0], row.step) && number(parts[1], row.time) && number(parts[5], row.value);
}

struct Curve {
  std::vector<double> low;
  std::vector<double> high;
};

struct Chart {
  std::string unit;
  std::vector<std::string> labels;  // in the table's order
  std::map<std::string, Curve> curves;
};

}  // namespace

Expected<std::string> historyColumnsJson(std::string_view csv, std::size_t columns) {
  std::vector<std::string_view> lines;
  for (std::size_t at = csv.find('\n'); at != std::string_view::npos; at = csv.find('\n')) {
    lines.push_back(csv.substr(0, at));
    csv.remove_prefix(at + 1);
  }
  if (!lines.empty()) lines.erase(lines.begin());  // the header
  ValueRow row;
  int64_t first = INT64_MAX;
  int64_t last = INT64_MIN;
  std::map<int64_t, double> times;
  for (std::string_view line : lines) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!readRow(line, row)) continue;
    first = std::min(first, row.step);
    last = std::max(last, row.step);
    times.emplace(row.step, row.time);
  }
  nlohmann::json json = {{"firstStep", 0}, {"lastStep", -1}, {"times", nlohmann::json::array()}};
  json["charts"] = nlohmann::json::array();
  if (first > last) return json.dump();  // no step: nothing to draw
  const auto span = static_cast<std::size_t>(last - first + 1);
  columns = std::max<std::size_t>(1, std::min(columns, span));
  const auto columnOf = [&](int64_t step) {
    return static_cast<std::size_t>(static_cast<std::size_t>(step - first) * columns / span);
  };
  std::vector<double> columnTimes(columns, NAN);
  for (const auto& [step, time] : times) {
    double& at = columnTimes[columnOf(step)];
    if (std::isnan(at)) at = time;
  }
  std::map<std::string_view, Chart> charts;
  for (std::string_view line : lines) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!readRow(line, row)) continue;
    if (std::find(std::begin(kCharted), std::end(kCharted), row.quantity) == std::end(kCharted)) {
      continue;
    }
    Chart& chart = charts[row.quantity];
    chart.unit = std::string(row.unit);
    std::string label =
        std::string(row.id) + (row.component.empty() ? "" : " ") + std::string(row.component);
    auto found = chart.curves.find(label);
    if (found == chart.curves.end()) {
      if (chart.curves.size() == kMostSeriesPerChart) {
        return Error{"the " + std::string(row.quantity) + " chart would draw more than " +
                         std::to_string(kMostSeriesPerChart) + " curves: select fewer",
                     2};
      }
      chart.labels.push_back(label);
      found = chart.curves
                  .emplace(label, Curve{std::vector<double>(columns, INFINITY),
                                        std::vector<double>(columns, -INFINITY)})
                  .first;
    }
    const std::size_t column = columnOf(row.step);
    found->second.low[column] = std::min(found->second.low[column], row.value);
    found->second.high[column] = std::max(found->second.high[column], row.value);
  }
  json["firstStep"] = first;
  json["lastStep"] = last;
  // A column that holds no step (none can, but a table with gaps could) is drawn as a gap.
  const auto values = [](const std::vector<double>& column) {
    nlohmann::json list = nlohmann::json::array();
    for (double value : column)
      list.push_back(std::isfinite(value) ? nlohmann::json(value) : nullptr);
    return list;
  };
  json["times"] = values(columnTimes);
  for (std::string_view quantity : kCharted) {
    auto found = charts.find(quantity);
    if (found == charts.end()) continue;
    nlohmann::json series = nlohmann::json::array();
    for (const std::string& label : found->second.labels) {
      const Curve& curve = found->second.curves.at(label);
      series.push_back(
          {{"label", label}, {"low", values(curve.low)}, {"high", values(curve.high)}});
    }
    json["charts"].push_back(
        {{"quantity", quantity}, {"unit", found->second.unit}, {"series", std::move(series)}});
  }
  // Units are the model's bytes: any that are not UTF-8 are replaced rather than refused.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tav
