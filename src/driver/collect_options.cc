/*
 * Turns the words after "collect" into CollectOptions by way of the kCollectRows table:
 * parseOptions splits them into operands and per-row values, and each value is then read, checked
 * and copied into its field. `--help` returns before any check except the parse itself. After
 * that, each refusal is built by collectUsageError, so it has exit status 2 and ends with the
 * usage synopsis. The order of the checks decides which message a command line with several faults
 * gets.
 */
#include <algorithm>

#include "driver/collect_command.h"
#include "model/option_table.h"
#include "model/text_util.h"
#include "platform/output_writer.h"

namespace tav {

namespace {

// The synopsis is used twice: every usage error ends with it, and the `--help` text opens with it.
constexpr std::string_view kCollectUsage =
    "Usage: tav collect [--list FILE] [DEMANDS.json ...] --out TABLE.csv [--stats STATS.csv]\n"
    "                   [--failed FAILED.csv] [--profiles FILE.csv] [--profiles-plot FILE.svg]\n"
    "                   [--limit TYPE=VALUE ...] [--accept STAT] [--acceptance FILE.csv]\n"
    "                   [--ida FILE.csv] [--ida-plot FILE.svg] [--ida-demand TYPE]\n"
    "                   [--collapse TYPE=VALUE] [--fragility NAME:TYPE>VALUE ...]\n"
    "                   [--fragility-out FILE.csv] [--fragility-plot FILE.svg]";

// The rows define the accepted options, and their positions are the indices that row() returns for
// parsed->value, parsed->given and parsed->values. The "mean" of `--accept` matches the default of
// CollectOptions::accept.
constexpr OptionRow kCollectRows[] = {
    valueOption("--list", "FILE", "a file naming demand files, one per line"),
    valueOption("--out", "TABLE.csv", "the table: a row per complete run (- for standard output)"),
    valueOption("--stats", "STATS.csv", "the statistics of every column over the runs"),
    valueOption("--failed", "FAILED.csv", "the runs that gave no row, and why"),
    valueOption("--profiles", "FILE.csv",
                "per demand type along the height (PID, RID by storey; PFA, PFV, PFD\n"
                "by floor), direction and location: count, mean, median, beta, the 84th\n"
                "percentile (median exp(beta) and counted) and the maximum over the\n"
                "complete runs"),
    valueOption("--profiles-plot", "FILE.svg",
                "the profiles drawn: a panel per type and direction, a line per run"),
    repeatableOption("--limit", "TYPE=VALUE",
                     "a limit of a demand type along the height, in its unit (PID=0.02);\n"
                     "repeatable: the verdict per storey or floor on the console"),
    valueOption("--accept", "STAT", "the statistic compared with the limit: mean, median or p84",
                "mean", "--limit"),
    valueOption("--acceptance", "FILE.csv",
                "per location and direction: the statistic, the limit, pass or fail", {},
                "--limit"),
    valueOption("--ida", "FILE.csv",
                "per record the runs' intensity and demand in order of intensity,\n"
                "collapses marked; across the records the 16%, 50% and 84% curves"),
    valueOption("--ida-plot", "FILE.svg", "the IDA curves drawn, with the three fractiles"),
    valueOption("--ida-demand", "TYPE",
                "the demand of a run in its IDA: its largest value of the type over\n"
                "storeys, floors and directions",
                "PID", "--ida --ida-plot"),
    valueOption("--collapse", "TYPE=VALUE",
                "a run whose largest demand of the type passes VALUE collapsed (as\n"
                "does a run that stopped early)",
                {}, "--ida --ida-plot --fragility"),
    repeatableOption("--fragility", "NAME:TYPE>VALUE",
                     "a damage state (NAME:collapse for collapse), fitted as a lognormal\n"
                     "function of the intensity by maximum likelihood; repeatable"),
    valueOption("--fragility-out", "FILE.csv",
                "per damage state: median theta, dispersion beta, runs and exceedances", {},
                "--fragility"),
    valueOption("--fragility-plot", "FILE.svg",
                "the fitted functions and the fractions observed at each intensity", {},
                "--fragility"),
    flagOption("--help", "this text", "-h"),
};

// The lookup is constexpr over the fixed table, so each row("--name") in the parser is a plain
// index into the parsed values.
constexpr std::size_t row(std::string_view name) {
  return optionIndex(kCollectRows, name);
}

}  // namespace

// Every collect refusal uses exit status 2, and the synopsis follows the message on its own line.
Error collectUsageError(const std::string& message) {
  return Error{"tav collect: " + message + "\n" + std::string(kCollectUsage), 2};
}

// The table path comes first, so callers can tell it apart by address, as the parser does when
// only --out may be "-". The pointers point into `options` and are valid only while it lives.
// Empty paths are included, and callers skip them.
std::vector<const std::string*> collectOutputPaths(const CollectOptions& options) {
  return {&options.out,          &options.stats,        &options.failed, &options.profiles,
          &options.profilesPlot, &options.acceptance,   &options.ida,    &options.idaPlot,
          &options.fragilityOut, &options.fragilityPlot};
}

Expected<CollectOptions> parseCollectArguments(const std::vector<std::string>& arguments) {
  auto parsed = parseOptions(kCollectRows, arguments, true);
  if (!parsed) return collectUsageError(parsed.error().message);
  CollectOptions options;
  // Operands are kept in the order given, and duplicates are kept too; readCollectSources reads
  // each file once.
  options.files = parsed->operands;
  // Each path is trimmed at its end before use; --ida-demand below is not trimmed.
  options.list = std::string(trimTrailing(parsed->value(row("--list"))));
  options.out = std::string(trimTrailing(parsed->value(row("--out"))));
  options.stats = std::string(trimTrailing(parsed->value(row("--stats"))));
  options.failed = std::string(trimTrailing(parsed->value(row("--failed"))));
  options.profiles = std::string(trimTrailing(parsed->value(row("--profiles"))));
  options.profilesPlot = std::string(trimTrailing(parsed->value(row("--profiles-plot"))));
  options.acceptance = std::string(trimTrailing(parsed->value(row("--acceptance"))));
  options.help = parsed->given(row("--help"));
  // Help returns before --out is required, so `tav collect --help` alone succeeds.
  if (options.help) return options;
  if (options.out.empty()) return collectUsageError("--out is required");
  // This runs after the --out check, so a line with no --out reports that first.
  Status users = checkOptionUsers(*parsed);
  if (!users.ok()) return collectUsageError(users.error.message);
  // Each --limit must parse, be a height type and name a type not given before. For example,
  // `--limit PID=0.02 --limit PID=0.03` is refused on the second, while PID and RID limits
  // together are accepted.
  for (const std::string& text : parsed->values[row("--limit")]) {
    auto limit = parseThreshold(text);
    if (!limit) return collectUsageError("--limit " + limit.error().message);
    if (!isHeightType(limit->type)) {
      return collectUsageError("--limit '" + text +
                               "': a limit is for a demand along the height: PID, RID, PFA, PFV "
                               "or PFD");
    }
    for (const DemandThreshold& earlier : options.limits) {
      if (earlier.type == limit->type) {
        return collectUsageError("--limit: " + limit->type + " is given two limits");
      }
    }
    options.limits.push_back(*limit);
  }
  options.ida = std::string(trimTrailing(parsed->value(row("--ida"))));
  options.idaPlot = std::string(trimTrailing(parsed->value(row("--ida-plot"))));
  options.fragilityOut = std::string(trimTrailing(parsed->value(row("--fragility-out"))));
  options.fragilityPlot = std::string(trimTrailing(parsed->value(row("--fragility-plot"))));
  // The type must be 1 to 16 capital letters with nothing else: "PID" passes, but "pid", "PID "
  // and an empty value are refused.
  options.idaDemand = parsed->value(row("--ida-demand"));
  if (options.idaDemand.empty() || options.idaDemand.size() > 16 ||
      !std::all_of(options.idaDemand.begin(), options.idaDemand.end(),
                   [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return collectUsageError("--ida-demand '" + options.idaDemand +
                             "': the demand type is not capital letters, such as PID");
  }
  // The collapse threshold is only set when --collapse is given, so options.collapse stays empty
  // otherwise.
  if (parsed->given(row("--collapse"))) {
    auto collapse = parseThreshold(parsed->value(row("--collapse")));
    if (!collapse) return collectUsageError("--collapse " + collapse.error().message);
    options.collapse = *collapse;
  }
  // Damage states are kept in command-line order, and a second state with an earlier state's name
  // is refused, even if its threshold differs.
  for (const std::string& text : parsed->values[row("--fragility")]) {
    auto state = parseDamageState(text);
    if (!state) return collectUsageError("--fragility " + state.error().message);
    for (const DamageState& earlier : options.states) {
      if (earlier.name == state->name) {
        return collectUsageError("--fragility: the damage state " + state->name +
                                 " is given twice");
      }
    }
    options.states.push_back(*state);
  }
  // The statistic is read even when no --limit is given, so a bad --accept is always refused.
  auto accept = parseAcceptStatistic(parsed->value(row("--accept")));
  if (!accept) return collectUsageError("--accept " + accept.error().message);
  options.accept = *accept;
  // Comparing addresses exempts --out itself. Any other output named "-" would share standard
  // output with the table.
  for (const std::string* path : collectOutputPaths(options)) {
    if (path != &options.out && isStandardOutput(*path)) {
      return collectUsageError("only --out may be - (standard output)");
    }
  }
  // The list is an input, and standard input is not read for it.
  if (isStandardOutput(options.list)) {
    return collectUsageError("only --out may be - (standard output)");
  }
  // Either source is enough; a list may still name no file, which readCollectSources handles.
  if (options.list.empty() && options.files.empty()) {
    return collectUsageError("no demand file given (name them, or --list FILE)");
  }
  return options;
}

std::string collectUsage() {
  return std::string(kCollectUsage) + "\n" +
         "Merges the demand files of many runs (tav --demands) into one table.\n" +
         optionHelp(kCollectRows);
}

}  // namespace tav
