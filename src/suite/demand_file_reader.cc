/*
 * Reads a run's demand file, a JSON object, into a RunDemands, and takes demand names apart and
 * orders them. readDemandStream walks the top object member by member: each member other than an
 * object "demands" is kept whole as a fact, while "demands" is read one demand at a time straight
 * into the run, with each demand's line kept beside it. Once the text ends, readFacts checks the
 * facts into the run and checkNamedOnce refuses a demand given twice, so syntax errors come before
 * fact errors.
 */
#include "suite/demand_file_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

#include "suite/json_reader.h"

namespace tav {

namespace {

constexpr std::string_view kTypeOrder[] = {"PID", "RID", "PFA", "PFV", "PFD", "PSE"};

// An unknown type gets the rank one past the last, 6, so every unknown type sorts after PSE.
std::size_t typeRank(std::string_view type) {
  return static_cast<std::size_t>(std::find(std::begin(kTypeOrder), std::end(kTypeOrder), type) -
                                  std::begin(kTypeOrder));
}

bool readCount(std::string_view text, int32_t& value) {
  // At most nine characters, so any digits fit in int32_t; an empty part is refused, and
  // from_chars takes no '+' and no spaces.
  if (text.empty() || text.size() > 9) return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole part must be the number: "1x" stops early and is refused.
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
  // kKindNames is indexed by Kind's integer value, so its order must follow Kind's.
  const std::string wanted = std::string(kKindNames[static_cast<int>(kind)]);
  // A missing member is reported at the line of its object, a mistyped one at its own line.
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
  // For an integral T, a number such as 1.5 or 1e3 stops from_chars early and is refused, as is
  // one out of T's range.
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
  // The name is checked before the value's kind, so a bad name is reported even when the value is
  // not an object.
  if (!parseDemandName(name, parts)) {
    return wrong(source, value,
                 "\"" + name +
                     "\" is not a demand name such as 1-PID-2-1 "
                     "(event, type, location, direction)");
  }
  if (value.kind != Kind::object) return wrong(source, value, "\"" + name + "\" is not an object");
  Demand demand;
  demand.name = name;
  // The braced list runs all four reads in order before the loop; the loop then returns the first
  // failure in that order: value, unit, step, time.
  for (Status status : {readNumber(source, value, k::kValue, demand.value),
                        readString(source, value, k::kUnit, demand.unit),
                        readNumber(source, value, k::kStep, demand.step),
                        readNumber(source, value, k::kTime, demand.time)}) {
    if (!status.ok()) return status.error;
  }
  if (demand.step < 0) {
    return wrong(source, value,
                 "\"" + name + "\": the step " + std::to_string(demand.step) + " is below 0");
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
  // A window of step 0 to step 0 holds one step; 5 to 4 holds none and is refused.
  if (run.firstStep < 0 || run.lastStep < run.firstStep) {
    return wrong(source, **window,
                 "the window from step " + std::to_string(run.firstStep) + " to step " +
                     std::to_string(run.lastStep) + " holds no step");
  }
  return {};
}

// The record and the intensity came later than the other facts: a file without them reads as a
// run of its label's record with no intensity.
Status readRunOfRecord(const std::string& source, const JsonValue& top, RunDemands& run) {
  // The record falls back on the label, so the label must already have been read when this runs.
  run.record = run.label;
  if (jsonMember(top, k::kRecord) != nullptr) {
    Status record = readString(source, top, k::kRecord, run.record);
    if (!record.ok()) return record;
  }
  const JsonValue* intensity = jsonMember(top, k::kIntensity);
  // An absent or null intensity leaves the run without one.
  if (intensity == nullptr || intensity->kind == Kind::null) return {};
  if (intensity->kind != Kind::object) {
    return wrong(source, *intensity, "\"" + std::string(k::kIntensity) + "\" is not an object");
  }
  RunIntensity measure;
  for (Status status : {readString(source, *intensity, k::kName, measure.name),
                        readNumber(source, *intensity, k::kValue, measure.value),
                        readString(source, *intensity, k::kUnit, measure.unit)}) {
    if (!status.ok()) return status;
  }
  // The curves take intensities from zero up and name a column by the intensity.
  if (measure.name.empty()) {
    return wrong(source, *intensity, "the intensity's \"" + std::string(k::kName) + "\" is empty");
  }
  // -0 passes this test, since -0 < 0 is false, and the next step turns it into +0.
  if (measure.value < 0.0) {
    return wrong(source, *intensity,
                 "the intensity's \"" + std::string(k::kValue) +
                     "\" = " + jsonMember(*intensity, k::kValue)->text + " is below 0");
  }
  measure.value += 0.0;  // -0 is written as 0
  run.intensity = std::move(measure);
  return {};
}

Status readFacts(const std::string& source, const JsonValue& top, RunDemands& run) {
  auto complete = need(source, top, k::kComplete, Kind::boolean);
  if (!complete) return complete.error();
  run.complete = (*complete)->boolean;
  // A braced list is evaluated left to right, so the label is read before readRunOfRecord falls
  // back on it; every read runs, and the first failure in this order is returned.
  for (Status status :
       {readString(source, top, k::kLabel, run.label),
        readString(source, top, k::kWorkDir, run.workDir),
        readNumber(source, top, k::kNodeCount, run.nodeCount),
        readNumber(source, top, k::kElementCount, run.elementCount),
        readNumber(source, top, k::kK, run.K), readNumber(source, top, k::kDT, run.DT),
        readNumber(source, top, k::kTT, run.TT), readWindow(source, top, run),
        readNumber(source, top, k::kStepsRead, run.stepsRead), readRunOfRecord(source, top, run)}) {
    if (!status.ok()) return status;
  }
  if (run.stepsRead < 0) {
    return wrong(source, top, "\"stepsRead\" = " + std::to_string(run.stepsRead) + " is below 0");
  }
  return {};
}

// One demand's value holds its four members; a fact at most the window's four.
constexpr std::size_t kMostFactValues = 16;

// The demands member by member, each read whole and kept only as its record.
bool readDemands(JsonStream& stream, RunDemands& run, std::vector<int>& lines) {
  return readJsonMembers(stream, [&](std::string name, int line) {
    // Each demand's value is read whole, bounded by kMostFactValues, turned into a Demand and
    // dropped; lines stays parallel to run.demands.
    JsonValue value;
    if (!readJsonValue(stream, value, kMostFactValues)) return false;
    auto demand = readDemand(stream.source, name, value);
    if (!demand) return failJson(stream, demand.error());
    run.demands.push_back(std::move(*demand));
    lines.push_back(line);
    return true;
  });
}

// A demand named twice is refused at the line of its second naming.
Expected<RunDemands> checkNamedOnce(const std::string& source, RunDemands& run,
                                    const std::vector<int>& lines) {
  std::vector<std::size_t> order(run.demands.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&run](std::size_t a, std::size_t b) {
    return std::tie(run.demands[a].name, a) < std::tie(run.demands[b].name, b);
  });
  for (std::size_t i = 1; i < order.size(); ++i) {
    if (run.demands[order[i]].name == run.demands[order[i - 1]].name) {
      return Error{source + ", line " + std::to_string(lines[order[i]]) + ": the member \"" +
                       run.demands[order[i]].name + "\" is given twice",
                   1};
    }
  }
  return std::move(run);
}

}  // namespace

bool parseDemandName(std::string_view name, DemandName& parts) {
  const std::size_t first = name.find('-');
  // A search that starts at npos finds nothing, so a name with fewer than three dashes ends with
  // third at npos and is refused.
  const std::size_t second = name.find('-', first == std::string_view::npos ? first : first + 1);
  const std::size_t third = name.find('-', second == std::string_view::npos ? second : second + 1);
  // Exactly three dashes; since no part can then hold '-', readCount never sees a sign and every
  // number is not negative.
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
  // Only two unknown types share a rank, and they go in letter order.
  if (a.type != b.type) return a.type < b.type;
  if (a.location != b.location) return a.location < b.location;
  return a.direction < b.direction;
}

Expected<RunDemands> readDemandStream(JsonInput input, const std::string& source) {
  JsonStream stream = jsonStream(std::move(input), source);
  RunDemands run;
  JsonValue facts;
  facts.kind = Kind::object;
  // A top value that is not an object is read for its line and refused; if even that read fails,
  // the stream's own error is returned.
  if (peekJson(stream) != '{') {
    JsonValue other;
    if (readJsonValue(stream, other, kMostFactValues)) {
      failJson(stream, wrong(source, other, "the demand file is not an object"));
    }
    return *stream.error;
  }
  // The facts take the line where the object opens, so a missing fact is reported there.
  facts.line = stream.line;
  std::vector<int> lines;
  bool sawDemands = false;
  const bool read = readJsonMembers(stream, [&](std::string name, int line) {
    // A fact named twice is refused, as is any "demands" after one read as an object.
    if (std::find(facts.names.begin(), facts.names.end(), name) != facts.names.end() ||
        (sawDemands && name == k::kDemands)) {
      return failJson(stream, line, "the member \"" + name + "\" is given twice");
    }
    // A "demands" that is not an object is kept as a fact, so need later refuses it as not an
    // object, and an object "demands" after it is refused as given twice.
    if (name != k::kDemands || peekJson(stream) != '{') {
      facts.names.push_back(std::move(name));
      facts.items.emplace_back();
      return readJsonValue(stream, facts.items.back(), kMostFactValues);
    }
    sawDemands = true;
    return readDemands(stream, run, lines);
  });
  // The facts are checked only after the whole text, closing brace included, has been read.
  if (!read || !endJson(stream)) return *stream.error;
  Status checked = readFacts(source, facts, run);
  if (!checked.ok()) return checked.error;
  if (!sawDemands) {
    // Here need can only fail, with either the missing member or its wrong kind.
    auto demands = need(source, facts, k::kDemands, Kind::object);
    return demands.error();
  }
  return checkNamedOnce(source, run, lines);
}

Expected<RunDemands> readDemandFile(std::string_view text, const std::string& source) {
  return readDemandStream(jsonTextInput(text), source);
}

}  // namespace tav
