/*
 * Turns make_workdir's arguments into WorkdirOptions. parseWorkdirOptions runs the generic parser
 * over the kWorkdirRows table and returns at once for --help. Otherwise takeSizes reads the
 * building size, record, scale, time step, nonlinear ratios and language, and the step count and
 * optional byte target follow. A target may grow the building through sizeForTarget. checkSizes
 * runs last, so a grown building is checked too. Every refusal is an Error with the "make_workdir:
 * " prefix and exit status 2.
 */
#include "workdir_options.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>

#include "model/option_table.h"

namespace tav {
namespace {

Error usageError(const std::string& message) {
  return Error{"make_workdir: " + message, 2};
}

std::optional<int64_t> parseInteger(std::string_view text, int64_t low, int64_t high) {
  int64_t value = 0;
  // from_chars has to consume the whole text, so empty text or trailing characters such as "4x"
  // fail. Both bounds are inclusive.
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
    // Only a recognised suffix is stripped. Any other trailing letter stays, and parseInteger then
    // refuses it.
    if (unit != 1) text.remove_suffix(1);
  }
  const auto value = parseInteger(text, 0, int64_t{1} << 40);
  // The limit of 2^40 bytes applies after scaling by the unit: "1024G" is exactly 2^40 and
  // accepted, while "1025G" is refused.
  if (!value || static_cast<uint64_t>(*value) * unit > (uint64_t{1} << 40)) return std::nullopt;
  return static_cast<uint64_t>(*value) * unit;
}

std::optional<float> parseTimeStep(std::string_view text) {
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Writing !(value > 0.0) refuses NaN as well as zero and negatives.
  if (ec != std::errc{} || end != text.data() + text.size() || !(value > 0.0) || value > 1e3) {
    return std::nullopt;
  }
  const auto dt = static_cast<float>(value);
  // A small positive double such as 1e-50 becomes 0 when narrowed to float, so positivity is
  // checked again after the cast.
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

/// A ratio within low < R < high (low <= R with `withLow`).
std::optional<double> parseRatio(std::string_view text, bool withLow) {
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The negated comparisons also refuse NaN. withLow admits 0, which --hardening uses for
  // elastic-perfectly-plastic.
  if (ec != std::errc{} || end != text.data() + text.size() || !(value < 1.0) ||
      !(withLow ? value >= 0.0 : value > 0.0)) {
    return std::nullopt;
  }
  return value;
}

/// True when a run over 0..TT reads exactly steps 0..steps-1 in single precision.
bool windowMatchesSteps(int64_t steps, float DT) {
  const float TT = static_cast<float>(steps - 1) * DT;
  const float after = static_cast<float>(steps) * DT;
  // Dividing TT by DT must give back steps-1, and the time one step further must lie more than
  // half a step past TT. Then a reader deriving the step count from TT and DT gets exactly steps.
  // For 2001 steps at DT 0.01, TT is about 20.0, the quotient rounds to 2000, and after is about
  // 20.01, which exceeds 20.005.
  return std::lround(TT / DT) == steps - 1 && after > DT * 0.5f + TT;
}

Status checkSizes(const WorkdirOptions& o) {
  // The reader forms record numbers step * count + number in 32-bit integers.
  constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
  const int64_t nodes = nodeCountOf(o.size), elements = elementCountOf(o.size);
  const int64_t blocks = o.analysis.steps + 1;
  // Dividing the limit keeps the product out of int64 arithmetic. With 2001 steps there are 2002
  // blocks, so at most 2147483647 / 2002 = 1072669 nodes or elements pass.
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

// The order of the rows is the order of the help text. --steps and --target-bytes have no default,
// so only parsed.given shows whether they were set.
constexpr OptionRow kWorkdirRows[] = {
    valueOption("--floors", "N", "storeys", "4"),
    valueOption("--bays-x", "N", "bays along X", "2"),
    valueOption("--bays-y", "N", "bays along Y", "2"),
    valueOption("--steps", "N", "stored steps 0..N-1 (default 2001, or 5000 with --target-bytes)"),
    valueOption("--dt", "X", "time step in sec; TT = (N-1) * DT", "0.01"),
    valueOption("--target-bytes", "B",
                "grow the building until the result files reach B bytes\n"
                "(suffix K, M or G for binary multiples)"),
    valueOption("--record", "N", "ground motion N of the suite; each N its own motion", "1"),
    valueOption("--scale", "S", "scale factor on the ground motion, 0 < S <= 20", "1"),
    valueOption("--yield-drift", "R",
                "the nonlinear building: storeys yield at the drift ratio R\n"
                "(0 < R < 1), with P-delta, and may collapse"),
    valueOption("--hardening", "H",
                "post-yield stiffness over the initial one, 0 <= H < 1\n"
                "(0: elastic-perfectly-plastic)",
                "0", "--yield-drift"),
    valueOption("--collapse-drift", "R",
                "the drift ratio of collapse: the analysis stops after the step\n"
                "where a storey passes it; comdin.dat keeps the planned TT",
                "0.10", "--yield-drift"),
    valueOption("--language", "L", "english or romanian", "english"),
    flagOption("--crlf", "end the lines of comdin.dat with CR LF"),
    flagOption("--help", "show this text", "-h"),
};

constexpr std::size_t row(std::string_view name) {
  return optionIndex(kWorkdirRows, name);
}

// The whole number of a row within low..high, or the refusal that quotes it.
Expected<int64_t> integerOption(const ParsedOptions& parsed, std::string_view name, int64_t low,
                                int64_t high) {
  const std::string value = parsed.value(row(name));
  const auto n = parseInteger(value, low, high);
  // The refusal quotes the raw text the user gave, not a parsed value.
  if (!n) return usageError("bad value for " + std::string(name) + ": " + value);
  return *n;
}

Status takeSizes(const ParsedOptions& parsed, WorkdirOptions& o) {
  // Each tuple names an option, the field it fills and its inclusive maximum. The minimum is 1 for
  // all three, so the value always fits an int.
  for (auto [name, field, most] : {std::tuple{"--floors", &o.size.floors, 10000},
                                   {"--bays-x", &o.size.baysX, 1000},
                                   {"--bays-y", &o.size.baysY, 1000}}) {
    auto n = integerOption(parsed, name, 1, most);
    if (!n) return n.error();
    *field = static_cast<int>(*n);
  }
  auto record = integerOption(parsed, "--record", 1, 1000000);
  if (!record) return record.error();
  o.analysis.record = static_cast<int>(*record);
  const auto bad = [&parsed](std::string_view name) {
    return usageError("bad value for " + std::string(name) + ": " + parsed.value(row(name)));
  };
  const auto scale = parseScale(parsed.value(row("--scale")));
  if (!scale) return bad("--scale");
  // --scale multiplies the fixed kPeakGroundAcceleration rather than replacing it.
  o.analysis.peakGroundAcceleration = kPeakGroundAcceleration * *scale;
  const auto dt = parseTimeStep(parsed.value(row("--dt")));
  if (!dt) return bad("--dt");
  o.analysis.DT = *dt;
  // The three ratios are read only with --yield-drift. Otherwise the analysis keeps yieldDrift,
  // hardening and collapseDrift as AnalysisSettings initialises them.
  if (parsed.given(row("--yield-drift"))) {
    const auto yield = parseRatio(parsed.value(row("--yield-drift")), false);
    if (!yield) return bad("--yield-drift");
    const auto hardening = parseRatio(parsed.value(row("--hardening")), true);
    if (!hardening) return bad("--hardening");
    const auto collapse = parseRatio(parsed.value(row("--collapse-drift")), false);
    // Collapse has to lie strictly above yield. A yield of 0.02 with the default collapse of 0.10
    // passes, but a yield of 0.2 with that default is refused even though both are valid ratios.
    if (!collapse || !(*collapse > *yield)) {
      return usageError("bad value for --collapse-drift: " + parsed.value(row("--collapse-drift")) +
                        " (a ratio above --yield-drift and below 1)");
    }
    o.analysis.yieldDrift = *yield;
    o.analysis.hardening = *hardening;
    o.analysis.collapseDrift = *collapse;
  }
  const std::string language = parsed.value(row("--language"));
  if (language != "english" && language != "romanian") return bad("--language");
  o.comdin.romanian = language == "romanian";
  // --crlf is a flag, so its presence alone sets it.
  o.comdin.crlf = parsed.given(row("--crlf"));
  return {};
}

}  // namespace

std::string workdirUsage() {
  return "usage: make_workdir [options] DIR\n"
         "Writes comdin.dat, U01.unf, U2.unf and el.unf of an example frame analysis into DIR\n"
         "(created if missing), and the ground acceleration it applied (m/sec2), one value\n"
         "per step from step 0, in ground-x.txt, ground-y.txt and ground-z.txt, as tav's\n"
         "--ground-acceleration reads them.\n" +
         optionHelp(kWorkdirRows);
}

Expected<WorkdirOptions> parseWorkdirOptions(const std::vector<std::string_view>& args) {
  auto parsed = parseOptions(kWorkdirRows, {args.begin(), args.end()}, true);
  if (!parsed) return usageError(parsed.error().message);
  WorkdirOptions o;
  o.help = parsed->given(row("--help"));
  // --help wins over everything else, so a missing directory or bad values are not reported with
  // it.
  if (o.help) return o;
  if (parsed->operands.size() > 1) return usageError("more than one directory given");
  // The checks that options appear with the options they need run before any value is read.
  Status users = checkOptionUsers(*parsed);
  if (!users.ok()) return usageError(users.error.message);
  if (!parsed->operands.empty()) o.directory = parsed->operands.front();
  Status sizes = takeSizes(*parsed, o);
  if (!sizes.ok()) return sizes.error;
  std::optional<int64_t> steps;
  if (parsed->given(row("--steps"))) {
    auto given = integerOption(*parsed, "--steps", 1, std::numeric_limits<int32_t>::max());
    if (!given) return given.error();
    steps = *given;
  }
  std::optional<uint64_t> target;
  if (parsed->given(row("--target-bytes"))) {
    target = parseBytes(parsed->value(row("--target-bytes")));
    if (!target) {
      return usageError("bad value for --target-bytes: " + parsed->value(row("--target-bytes")));
    }
  }
  // The directory check comes after the values have been read, so a bad value is reported before a
  // missing directory.
  if (o.directory.empty()) return usageError("no directory given");
  // An explicit --steps wins. Otherwise a byte target implies 5000 steps, and plain runs use 2001.
  o.analysis.steps = steps ? *steps : target ? 5000 : 2001;
  // sizeForTarget gets the final step count, so the same target gives a smaller building when
  // there are more steps.
  if (target) o.size = sizeForTarget(o.size, o.analysis.steps, *target);
  const Status fits = checkSizes(o);
  if (!fits.ok()) return fits.error;
  return o;
}

}  // namespace tav
