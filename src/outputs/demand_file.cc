#include "outputs/demand_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "outputs/json_reader.h"
#include "outputs/json_text.h"

namespace tav {

namespace {

constexpr std::string_view kTypeOrder[] = {"PID", "RID", "PFA", "PFV", "PFD", "PSE"};

std::size_t typeRank(std::string_view type) {
  return static_cast<std::size_t>(std::find(std::begin(kTypeOrder), std::end(kTypeOrder), type) -
                                  std::begin(kTypeOrder));
}

bool readCount(std::string_view text, int32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

std::string member(std::string_view name, const std::string& value) {
  return "  " + jsonString(name) + ": " + value;
}

// What the reader finds wrong in one value: the file, the line, and what was wanted.
Error wrong(const std::string& source, const JsonValue& value, const std::string& what) {
  return Error{source + ", line " + std::to_string(value.line) + ": " + what, 1};
}

using Kind = JsonValue::Kind;

Expected<const JsonValue*> need(const std::string& source, const JsonValue& object,
                                std::string_view name, Kind kind) {
  static constexpr std::string_view kKindNames[] = {"null", "true or false", "a number",
                                                    "a string", "an array", "an object"};
  const JsonValue* value = jsonMember(object, name);
  const std::string wanted = std::string(kKindNames[static_cast<int>(kind)]);
  if (value == nullptr) return wrong(source, object, "\"" + std::string(name) + "\" is missing");
  if (value->kind != kind) {
    return wrong(source, *value, "\"" + std::string(name) + "\" is not " + wanted);
  }
  return value;
}

template <class T>
Status readNumber(const std::string& source, const JsonValue& object, std::string_view name,
                  T& out) {
  auto value = need(source, object, name, Kind::number);
  if (!value) return value.error();
  const std::string& text = (*value)->text;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return wrong(source, **value,
                 "\"" + std::string(name) + "\" = " + text + " is out of range or not " +
                     (std::is_integral_v<T> ? "a whole number" : "a number"));
  }
  return {};
}

Status readString(const std::string& source, const JsonValue& object, std::string_view name,
                  std::string& out) {
  auto value = need(source, object, name, Kind::string);
  if (!value) return value.error();
  out = (*value)->text;
  return {};
}

Expected<Demand> readDemand(const std::string& source, const std::string& name,
                            const JsonValue& value) {
  DemandName parts;
  if (!parseDemandName(name, parts)) {
    return wrong(source, value,
                 "\"" + name + "\" is not a demand name such as 1-PID-2-1 "
                               "(event, type, location, direction)");
  }
  if (value.kind != Kind::object) return wrong(source, value, "\"" + name + "\" is not an object");
  Demand demand;
  demand.name = name;
  for (Status status : {readNumber(source, value, "value", demand.value),
                        readString(source, value, "unit", demand.unit),
                        readNumber(source, value, "step", demand.step),
                        readNumber(source, value, "time", demand.time)}) {
    if (!status.ok()) return status.error;
  }
  return demand;
}

Status readWindow(const std::string& source, const JsonValue& top, RunDemands& run) {
  auto window = need(source, top, "window", Kind::object);
  if (!window) return window.error();
  for (Status status : {readNumber(source, **window, "start", run.start),
                        readNumber(source, **window, "end", run.end),
                        readNumber(source, **window, "firstStep", run.firstStep),
                        readNumber(source, **window, "lastStep", run.lastStep)}) {
    if (!status.ok()) return status;
  }
  return {};
}

Status readFacts(const std::string& source, const JsonValue& top, RunDemands& run) {
  auto complete = need(source, top, "complete", Kind::boolean);
  if (!complete) return complete.error();
  run.complete = (*complete)->boolean;
  for (Status status : {readString(source, top, "label", run.label),
                        readString(source, top, "workDir", run.workDir),
                        readNumber(source, top, "nodeCount", run.nodeCount),
                        readNumber(source, top, "elementCount", run.elementCount),
                        readNumber(source, top, "K", run.K),
                        readNumber(source, top, "DT", run.DT),
                        readNumber(source, top, "TT", run.TT), readWindow(source, top, run),
                        readNumber(source, top, "stepsRead", run.stepsRead)}) {
    if (!status.ok()) return status;
  }
  return {};
}

}  // namespace

bool parseDemandName(std::string_view name, DemandName& parts) {
  const std::size_t first = name.find('-');
  const std::size_t second = name.find('-', first == std::string_view::npos ? first : first + 1);
  const std::size_t third = name.find('-', second == std::string_view::npos ? second : second + 1);
  if (third == std::string_view::npos || name.find('-', third + 1) != std::string_view::npos) {
    return false;
  }
  const std::string_view type = name.substr(first + 1, second - first - 1);
  if (type.empty() || !std::all_of(type.begin(), type.end(), [](char c) {
        return c >= 'A' && c <= 'Z';
      })) {
    return false;
  }
  parts.type = std::string(type);
  return readCount(name.substr(0, first), parts.event) &&
         readCount(name.substr(second + 1, third - second - 1), parts.location) &&
         readCount(name.substr(third + 1), parts.direction);
}

bool demandBefore(const DemandName& a, const DemandName& b) {
  const std::size_t rankA = typeRank(a.type);
  const std::size_t rankB = typeRank(b.type);
  if (a.event != b.event) return a.event < b.event;
  if (rankA != rankB) return rankA < rankB;
  if (a.type != b.type) return a.type < b.type;
  if (a.location != b.location) return a.location < b.location;
  return a.direction < b.direction;
}

std::string demandFileJson(const RunDemands& run) {
  const auto count = [](int64_t value) { return std::to_string(value); };
  std::string json = "{\n";
  json += member("label", jsonString(run.label)) + ",\n";
  json += member("complete", run.complete ? "true" : "false") + ",\n";
  json += member("workDir", jsonString(run.workDir)) + ",\n";
  json += member("nodeCount", count(run.nodeCount)) + ",\n";
  json += member("elementCount", count(run.elementCount)) + ",\n";
  json += member("K", count(run.K)) + ",\n";
  json += member("DT", jsonReal(run.DT)) + ",\n";
  json += member("TT", jsonReal(run.TT)) + ",\n";
  json += member("window", "{\"start\": " + jsonReal(run.start) + ", \"end\": " +
                               jsonReal(run.end) + ", \"firstStep\": " + count(run.firstStep) +
                               ", \"lastStep\": " + count(run.lastStep) + "}") +
          ",\n";
  json += member("stepsRead", count(run.stepsRead)) + ",\n";
  json += "  \"demands\": {";
  for (std::size_t i = 0; i < run.demands.size(); ++i) {
    const Demand& demand = run.demands[i];
    json += (i == 0 ? "\n    " : ",\n    ") + jsonString(demand.name) +
            ": {\"value\": " + jsonReal(demand.value) + ", \"unit\": " + jsonString(demand.unit) +
            ", \"step\": " + count(demand.step) + ", \"time\": " + jsonReal(demand.time) + "}";
  }
  json += run.demands.empty() ? "}\n" : "\n  }\n";
  return json + "}\n";
}

Expected<RunDemands> readDemandFile(std::string_view text, const std::string& source) {
  auto json = readJson(text, source);
  if (!json) return json.error();
  if (json->kind != Kind::object) return wrong(source, *json, "the demand file is not an object");
  RunDemands run;
  Status facts = readFacts(source, *json, run);
  if (!facts.ok()) return facts.error;
  auto demands = need(source, *json, "demands", Kind::object);
  if (!demands) return demands.error();
  for (std::size_t i = 0; i < (*demands)->names.size(); ++i) {
    auto demand = readDemand(source, (*demands)->names[i], (*demands)->items[i]);
    if (!demand) return demand.error();
    run.demands.push_back(std::move(*demand));
  }
  return run;
}

}  // namespace tav
