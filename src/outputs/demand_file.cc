/*
 * Writes the demand file as JSON by joining strings under the member names of demand_keys, and
 * checks the texts that may label a run. member puts a member on its own indented line of the top
 * object, inlineMember one inside a one-line object such as the window, the intensity or a demand.
 */
#include "outputs/demand_file.h"

#include "outputs/json_text.h"
#include "outputs/value_table.h"

namespace tav {

namespace {

std::string member(std::string_view name, const std::string& value) {
  return "  " + jsonString(name) + ": " + value;
}

std::string inlineMember(std::string_view name, const std::string& value) {
  return jsonString(name) + ": " + value;
}

std::string intensityJson(const RunIntensity& intensity) {
  namespace k = demand_keys;
  return "{" + inlineMember(k::kName, jsonString(intensity.name)) + ", " +
         inlineMember(k::kValue, jsonNumber(intensity.value)) + ", " +
         inlineMember(k::kUnit, jsonString(intensity.unit)) + "}";
}

}  // namespace

// Length is checked first, so a text both too long and holding a control character is reported
// only for its length.
std::optional<std::string> labelFault(std::string_view label) {
  if (label.size() > kLongestLabel) {
    return "is " + std::to_string(label.size()) + " bytes long, more than the " +
           std::to_string(kLongestLabel) + " it may have";
  }
  for (char c : label) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so multi-byte UTF-8 texts are kept; tab, line ends and DEL are
    // refused.
    if (byte < 0x20 || byte == 0x7F) {
      return "holds the control character " + std::to_string(byte) + ", which it may not hold";
    }
  }
  return std::nullopt;
}

std::string demandFileJson(const RunDemands& run) {
  namespace k = demand_keys;
  const auto count = [](int64_t value) { return std::to_string(value); };
  std::string json = "{\n";
  json += member(k::kLabel, jsonString(run.label)) + ",\n";
  json += member(k::kRecord, jsonString(run.record)) + ",\n";
  // A run without an intensity writes null, not an empty object.
  json += member(k::kIntensity, run.intensity ? intensityJson(*run.intensity) : "null") + ",\n";
  json += member(k::kComplete, run.complete ? "true" : "false") + ",\n";
  json += member(k::kWorkDir, jsonString(run.workDir)) + ",\n";
  json += member(k::kNodeCount, count(run.nodeCount)) + ",\n";
  json += member(k::kElementCount, count(run.elementCount)) + ",\n";
  json += member(k::kK, count(run.K)) + ",\n";
  json += member(k::kDT, jsonReal(run.DT)) + ",\n";
  json += member(k::kTT, jsonReal(run.TT)) + ",\n";
  json += member(k::kWindow, "{" + inlineMember(k::kStart, jsonReal(run.start)) + ", " +
                                 inlineMember(k::kEnd, jsonReal(run.end)) + ", " +
                                 inlineMember(k::kFirstStep, count(run.firstStep)) + ", " +
                                 inlineMember(k::kLastStep, count(run.lastStep)) + "}") +
          ",\n";
  json += member(k::kStepsRead, count(run.stepsRead)) + ",\n";
  json += "  " + jsonString(k::kDemands) + ": {";
  for (std::size_t i = 0; i < run.demands.size(); ++i) {
    const Demand& demand = run.demands[i];
    json += (i == 0 ? "\n    " : ",\n    ") + jsonString(demand.name) + ": {" +
            inlineMember(k::kValue, jsonReal(demand.value)) + ", " +
            inlineMember(k::kUnit, jsonString(demand.unit)) + ", " +
            inlineMember(k::kStep, count(demand.step)) + ", " +
            inlineMember(k::kTime, jsonReal(stepTimeValue(demand.step, run.DT))) + "}";
  }
  // Each demand but the first is preceded by a comma; with none the member reads "demands": {} on
  // one line.
  json += run.demands.empty() ? "}\n" : "\n  }\n";
  return json + "}\n";
}

}  // namespace tav
