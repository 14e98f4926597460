#include "suite/demand_file_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "suite/json_reader.h"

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

// What the reader finds wrong in one value: the file, the line, and what was wanted.
Error wrong(const std::string& source, const JsonValue& value, const std::string& what) {
  return Error{source + ", line " + std::to_string(value.line) + ": " + what, 1};
}

using Kind = JsonValue::Kind;
namespace k = demand_keys;

Expected<const JsonValue*> need(const std::string& source, const JsonValue& object,
                                std::string_view name, Kind kind) {
  static constexpr std::string_view kKindNames[] = {"null",     "true or false", "a number",
                                                    "a string", "an array",      "an object"};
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
                 "\"" + name +
                     "\" is not a demand name such as 1-PID-2-1 "
                     "(event, type, location, direction)");
  }
  if (value.kind != Kind::object) return wrong(source, value, "\"" + name + "\" is not an object");
  Demand demand;
  demand.name = name;
  for (Status status : {readNumber(source, value, k::kValue, demand.value),
                        readString(source, value, k::kUnit, demand.unit),
                        readNumber(source, value, k::kStep, demand.step),
                        readNumber(source, value, k::kTime, demand.time)}) {
    if (!status.ok()) return status.error;
  }
  return demand;
}

Status readWindow(const std::string& source, const JsonValue& top, RunDemands& run) {
  auto window = need(source, top, k::kWindow, Kind::object);
  if (!window) return window.error();
  for (Status status : {readNumber(source, **window, k::kStart, run.start),
                        readNumber(source, **window, k::kEnd, run.end),
                        readNumber(source, **window, k::kFirstStep, run.firstStep),
                        readNumber(source, **window, k::kLastStep, run.lastStep)}) {
    if (!status.ok()) return status;
  }
  return {};
}

Status readFacts(const std::string& source, const JsonValue& top, RunDemands& run) {
  auto complete = need(source, top, k::kComplete, Kind::boolean);
  if (!complete) return complete.error();
  run.complete = (*complete)->boolean;
  for (Status status :
       {readString(source, top, k::kLabel, run.label),
        readString(source, top, k::kWorkDir, run.workDir),
        readNumber(source, top, k::kNodeCount, run.nodeCount),
        readNumber(source, top, k::kElementCount, run.elementCount),
        readNumber(source, top, k::kK, run.K), readNumber(source, top, k::kDT, run.DT),
        readNumber(source, top, k::kTT, run.TT), readWindow(source, top, run),
        readNumber(source, top, k::kStepsRead, run.stepsRead)}) {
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
  if (type.empty() ||
      !std::all_of(type.begin(), type.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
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

Expected<RunDemands> readDemandFile(std::string_view text, const std::string& source) {
  auto json = readJson(text, source);
  if (!json) return json.error();
  if (json->kind != Kind::object) return wrong(source, *json, "the demand file is not an object");
  RunDemands run;
  Status facts = readFacts(source, *json, run);
  if (!facts.ok()) return facts.error;
  auto demands = need(source, *json, k::kDemands, Kind::object);
  if (!demands) return demands.error();
  for (std::size_t i = 0; i < (*demands)->names.size(); ++i) {
    auto demand = readDemand(source, (*demands)->names[i], (*demands)->items[i]);
    if (!demand) return demand.error();
    run.demands.push_back(std::move(*demand));
  }
  return run;
}

}  // namespace tav
