#include "workdir_options.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace tav {
namespace {

Error usageError(const std::string& message) {
  return Error{"make_workdir: " + message, 2};
}

std::optional<int64_t> parseInteger(std::string_view text, int64_t low, int64_t high) {
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

/// A byte count, optionally with the binary suffix K, M or G.
std::optional<uint64_t> parseBytes(std::string_view text) {
  uint64_t unit = 1;
  if (!text.empty()) {
    const char last = text.back();
    if (last == 'K' || last == 'k') unit = uint64_t{1} << 10;
    if (last == 'M' || last == 'm') unit = uint64_t{1} << 20;
    if (last == 'G' || last == 'g') unit = uint64_t{1} << 30;
    if (unit != 1) text.remove_suffix(1);
  }
  const auto value = parseInteger(text, 0, int64_t{1} << 40);
  if (!value || static_cast<uint64_t>(*value) * unit > (uint64_t{1} << 40)) return std::nullopt;
  return static_cast<uint64_t>(*value) * unit;
}

std::optional<float> parseTimeStep(std::string_view text) {
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || !(value > 0.0) || value > 1e3) {
    return std::nullopt;
  }
  const auto dt = static_cast<float>(value);
  return dt > 0.0f ? std::optional<float>(dt) : std::nullopt;
}

/// A factor on the ground motion: a positive number up to 20.
std::optional<double> parseScale(std::string_view text) {
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || !(value > 0.0) || value > 20.0) {
    return std::nullopt;
  }
  return value;
}

/// True when a run over 0..TT reads exactly steps 0..steps-1 in single precision.
bool windowMatchesSteps(int64_t steps, float DT) {
  const float TT = static_cast<float>(steps - 1) * DT;
  const float after = static_cast<float>(steps) * DT;
  return std::lround(TT / DT) == steps - 1 && after > DT * 0.5f + TT;
}

Status checkSizes(const WorkdirOptions& o) {
  // The reader forms record numbers step * count + number in 32-bit integers.
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  const int64_t nodes = nodeCountOf(o.size), elements = elementCountOf(o.size);
  const int64_t blocks = o.analysis.steps + 1;
  if (nodes > kLimit / blocks || elements > kLimit / blocks) {
    return usageError("model too large: " + std::to_string(nodes) + " nodes, " +
                      std::to_string(elements) + " elements and " +
                      std::to_string(o.analysis.steps) +
                      " steps give record numbers beyond 32 bits");
  }
  if (!windowMatchesSteps(o.analysis.steps, o.analysis.DT)) {
    return usageError("the step count does not fit the time step in single precision");
  }
  return {};
}

}  // namespace

Expected<WorkdirOptions> parseWorkdirOptions(const std::vector<std::string_view>& args) {
  WorkdirOptions o;
  std::optional<int64_t> steps;
  std::optional<uint64_t> target;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      return o;
    }
    if (arg == "--crlf") {
      o.comdin.crlf = true;
      continue;
    }
    if (arg.size() < 2 || arg.substr(0, 2) != "--") {
      if (!o.directory.empty()) return usageError("more than one directory given");
      o.directory = std::string(arg);
      continue;
    }
    std::string_view name = arg, value;
    if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return usageError("option " + std::string(arg) + " needs a value");
    }
    const std::string bad = "bad value for " + std::string(name) + ": " + std::string(value);
    if (name == "--floors" || name == "--bays-x" || name == "--bays-y") {
      const auto n = parseInteger(value, 1, name == "--floors" ? 10000 : 1000);
      if (!n) return usageError(bad);
      int& field = name == "--floors"   ? o.size.floors
                   : name == "--bays-x" ? o.size.baysX
                                        : o.size.baysY;
      field = static_cast<int>(*n);
    } else if (name == "--steps") {
      steps = parseInteger(value, 1, std::numeric_limits<int32_t>::max());
      if (!steps) return usageError(bad);
    } else if (name == "--record") {
      const auto record = parseInteger(value, 1, 1000000);
      if (!record) return usageError(bad);
      o.analysis.record = static_cast<int>(*record);
    } else if (name == "--scale") {
      const auto scale = parseScale(value);
      if (!scale) return usageError(bad);
      o.analysis.peakGroundAcceleration = kPeakGroundAcceleration * *scale;
    } else if (name == "--dt") {
      const auto dt = parseTimeStep(value);
      if (!dt) return usageError(bad);
      o.analysis.DT = *dt;
    } else if (name == "--target-bytes") {
      target = parseBytes(value);
      if (!target) return usageError(bad);
    } else if (name == "--language") {
      if (value != "english" && value != "romanian") return usageError(bad);
      o.comdin.romanian = value == "romanian";
    } else {
      return usageError("unknown option " + std::string(name));
    }
  }
  if (o.directory.empty()) return usageError("no directory given");
  o.analysis.steps = steps ? *steps : target ? 5000 : 2001;
  if (target) o.size = sizeForTarget(o.size, o.analysis.steps, *target);
  const Status sizes = checkSizes(o);
  if (!sizes.ok()) return sizes.error;
  return o;
}

}  // namespace tav
