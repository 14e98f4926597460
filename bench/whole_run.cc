// The whole-run benchmark: times batch runs of tav on a large example work directory against a
// baseline report writer of its own, checks that both write the same bytes, and prints a table.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "baseline_report.h"
#include "child_run.h"
#include "comdin_values.h"
#include "report_compare.h"
#include "results_table.h"
#include "work_dirs.h"

namespace tav::bench {
namespace {

// Defaults for the benchmark. The `tav` and `generator` paths come from build-time macros and can
// be overridden on the command line.
struct Options {
  std::string dir;
  std::string tav = TAV_BINARY;
  std::string generator = TAV_MAKE_WORKDIR;
  std::string targetBytes = "2G";
  int repeat = 3;
  std::string read = "blocks";  ///< how tav reads the result files: blocks or mapped
  std::string only;             ///< "warm" or "cold": only those timed runs
  // A run with this set stops once the small examples have been checked, before the large work
  // directory is written.
  bool checkOnly = false;       ///< only the identity checks on the small examples
  bool help = false;
};

/// One batch run: what it selects and where its reports go.
struct Scenario {
  // Printed before each scenario's runs and used as the row heading in the tables.
  std::string label;
  ReportChoice choice;  // the report path is set per program
  std::optional<std::string> language;
  // Multiplies `--repeat` for this scenario, so shorter scenarios can be run more times.
  int repeatFactor = 1;
};

// Flushing after every message shows progress at once, even when stdout is piped.
void say(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

// Seconds with three decimals and a unit, for example 1.5 gives "1.500 s".
std::string seconds(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
  return std::string(text, end.ptr) + " s";
}

// Joins with commas and writes "-" for an empty list. The hidden baseline command relies on this,
// because an empty argument would be ambiguous.
std::string listText(const std::vector<int32_t>& numbers) {
  std::string text;
  for (const int32_t n : numbers) text += (text.empty() ? "" : ",") + std::to_string(n);
  return text.empty() ? "-" : text;
}

// The inverse of `listText`: "-" gives no numbers, and "3,17" gives {3, 17}. Pieces are read with
// atoi, so any non-numeric piece becomes 0. The `<=` bound makes the text after the last comma one
// more piece. An empty string (not "-") therefore yields a single 0.
std::vector<int32_t> listNumbers(const std::string& text) {
  std::vector<int32_t> numbers;
  if (text == "-") return numbers;
  for (std::size_t begin = 0; begin <= text.size();) {
    const std::size_t comma = std::min(text.find(',', begin), text.size());
    numbers.push_back(std::atoi(text.substr(begin, comma - begin).c_str()));
    begin = comma + 1;
  }
  return numbers;
}

// Leaves `report` unset, because each program's report path is chosen when the run is made.
ReportChoice makeChoice(const std::string& dir, std::vector<int32_t> nodes,
                        std::vector<int32_t> elements, std::string start,
                        std::optional<std::string> end) {
  ReportChoice choice;
  choice.workDir = dir;
  choice.nodes = std::move(nodes);
  choice.elements = std::move(elements);
  choice.start = std::move(start);
  choice.end = std::move(end);
  return choice;
}

// The hidden command that runs the baseline in a process of its own, so that its time and memory
// are measured like those of tav: WORKDIR REPORT NODES ELEMENTS START END LANGUAGE ("-" = none).
int baselineMain(const std::vector<std::string>& args) {
  // `args[0]` is "--baseline-run" itself, so the seven fields follow it for eight arguments in
  // all. Any other count exits with status 2.
  if (args.size() != 8) return 2;
  ReportChoice choice =
      makeChoice(args[1], listNumbers(args[3]), listNumbers(args[4]), args[5], std::nullopt);
  choice.report = args[2];
  if (args[6] != "-") choice.end = args[6];
  // "-" leaves the language to the model. Any value other than "romanian" selects English.
  if (args[7] != "-") choice.romanian = args[7] == "romanian";
  const Status written = writeBaselineReport(choice);
  if (written.ok()) return 0;
  std::fputs((written.error.message + "\n").c_str(), stderr);
  return written.error.exitStatus;
}

// Must list the fields in the order `baselineMain` reads them. The end and the language use "-"
// when they are absent.
std::vector<std::string> baselineArguments(const Scenario& s, const std::string& report) {
  return {"--baseline-run",
          s.choice.workDir,
          report,
          listText(s.choice.nodes),
          listText(s.choice.elements),
          s.choice.start,
          s.choice.end.value_or("-"),
          s.language.value_or("-")};
}

// Empty node or element lists are left out instead of being passed as "-", and so are an absent
// end and language.
std::vector<std::string> tavArguments(const Scenario& s, const std::string& report,
                                      const std::string& read) {
  std::vector<std::string> args{"--workdir", s.choice.workDir, "--report", report,
                                "--start",   s.choice.start,   "--read",   read};
  if (!s.choice.nodes.empty()) args.insert(args.end(), {"--nodes", listText(s.choice.nodes)});
  if (!s.choice.elements.empty()) {
    args.insert(args.end(), {"--elements", listText(s.choice.elements)});
  }
  if (s.choice.end) args.insert(args.end(), {"--end", *s.choice.end});
  if (s.language) args.insert(args.end(), {"--language", *s.language});
  return args;
}

// The machine's load average over the last minute, a hint of how far other work skews the times.
std::string loadAverage() {
  // Only the first field is read, the one-minute average. A missing or unreadable file gives
  // "unknown".
  std::ifstream in("/proc/loadavg");
  std::string oneMinute;
  in >> oneMinute;
  return oneMinute.empty() ? "unknown" : oneMinute;
}

std::string selfPath() {
  std::error_code ec;
  // Resolves the running binary so the baseline child runs this same executable. If the link
  // cannot be read, the link path itself is used.
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("/proc/self/exe") : path.string();
}

// One pair: the baseline, then tav, in the same core mode; both reports must be identical.
struct PairCost {
  ChildCost baseline, tav;
  ReportSize size;
};

// Both children share the same core mode and stderr file. Either run's failure or nonzero status
// stops the pair before the comparison. The baseline's report is the expected file, so the size
// returned is the baseline report's.
Expected<PairCost> runPair(const Options& o, const Scenario& s, const std::string& stem,
                           bool pinned) {
  ChildOptions child;
  child.pinned = pinned;
  child.stderrPath = stem + ".err";
  // The paths depend only on `stem`, so each repeat of a pair overwrites the previous reports.
  const std::string baselineReport = stem + "-baseline.rez", tavReport = stem + "-tav.rez";
  PairCost pair;
  auto baseline = runChild(selfPath(), baselineArguments(s, baselineReport), child);
  if (!baseline) return baseline.error();
  if (baseline->exitStatus != 0) {
    return Error{"the baseline failed (status " + std::to_string(baseline->exitStatus) + "), see " +
                     child.stderrPath,
                 1};
  }
  auto tav = runChild(o.tav, tavArguments(s, tavReport, o.read), child);
  if (!tav) return tav.error();
  if (tav->exitStatus != 0) {
    return Error{
        "tav failed (status " + std::to_string(tav->exitStatus) + "), see " + child.stderrPath, 1};
  }
  auto size = compareReports(baselineReport, tavReport);
  if (!size) return size.error();
  return PairCost{*baseline, *tav, *size};
}

// The small example work directories and the selections whose reports must agree byte for byte.
std::vector<Scenario> identityCases(const std::string& small, const std::string& smallRomanian) {
  // A short alias for `makeChoice`, so that each case below fits on its line.
  const auto choice = makeChoice;
  std::vector<int32_t> allNodes, allElements;
  // These ranges, nodes 10 to 45 and elements 1 to 100, are what the small examples' "all" cases
  // select.
  for (int32_t n = 10; n <= 45; ++n) allNodes.push_back(n);
  for (int32_t e = 1; e <= 100; ++e) allElements.push_back(e);
  return {
      {"all nodes and elements, whole window", choice(small, allNodes, allElements, "0.0", {}),
       std::nullopt},
      {"nodes only, 0.25 .. 0.5", choice(small, {10, 13, 45}, {}, "0.25", "0.5"), std::nullopt},
      {"elements only, -1 .. 99 corrected, Romanian",
       choice(small, {}, {1, 37, 60, 100}, "-1", "99"), "romanian"},
      {"half step at the start, 0.005 .. 0.03", choice(small, {45}, {7}, "0.005", "0.03"),
       std::nullopt},
      {"CR LF model, DT 0.0005, Romanian by the model",
       choice(smallRomanian, {10, 11, 44}, {2, 50, 99}, "0.0", {}), std::nullopt},
      {"CR LF model, DT 0.0005, English", choice(smallRomanian, allNodes, {}, "0.01", "0.02"),
       "english"},
  };
}

// Runs in two-core mode and stops at the first failing case. Reports go to small-1, small-2, … in
// case order.
Status checkIdentity(const Options& o, const std::vector<Scenario>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string stem = o.dir + "/reports/small-" + std::to_string(i + 1);
    auto pair = runPair(o, cases[i], stem, false);
    if (!pair) return pair.error();
    say("  identical (" + std::to_string(pair->size.lines) + " lines): " + cases[i].label + "\n");
  }
  return {};
}

// 200 offered nodes and 200 elements spread evenly over the model, the whole window; then all
// elements of half a second, a short run repeated more often.
std::vector<Scenario> largeScenarios(const std::string& work, const ComdinValues& model) {
  // Takes up to 200 entries spread evenly by index. With 1,000 offered nodes that is every fifth
  // one, starting with the first. With 1,000 elements it is 1, 6, 11, …, 996. With 200 or fewer,
  // every one is taken.
  const std::vector<int32_t> offered = offeredNodes(model);
  std::vector<int32_t> nodes, elements, allElements;
  const std::size_t count = 200;
  for (std::size_t i = 0; i < count && i < offered.size(); ++i) {
    nodes.push_back(offered[i * offered.size() / count]);
  }
  const auto elementCount = static_cast<std::size_t>(model.elementCount);
  for (std::size_t i = 0; i < count && i < elementCount; ++i) {
    elements.push_back(static_cast<int32_t>(1 + i * elementCount / count));
  }
  for (int32_t e = 1; e <= model.elementCount; ++e) allElements.push_back(e);
  const std::string nodeWords = std::to_string(nodes.size()) + " nodes and " +
                                std::to_string(elements.size()) + " elements, whole window";
  // The second scenario is a shorter run, so its repeat factor of 3 gives three times as many
  // pairs.
  return {
      {nodeWords, makeChoice(work, nodes, elements, "0.0", std::nullopt), std::nullopt, 1},
      {"all " + std::to_string(model.elementCount) + " elements, 1.0 .. 1.5 s",
       makeChoice(work, {}, allElements, "1.0", "1.5"), std::nullopt, 3},
  };
}

// Each run does a pinned pair and then a free pair, interleaving the two modes so that drifting
// machine load affects both alike. `size` is overwritten by every pair, and each pair's reports
// have already been checked identical.
Expected<ScenarioResult> measure(const Options& o, const Scenario& s, const std::string& stem) {
  ScenarioResult result;
  result.label = s.label;
  result.modes.resize(2);
  // The first mode is pinned and the second is left free, which is the order both tables print
  // them in.
  result.modes[0].pinned = true;
  const int runs = o.repeat * s.repeatFactor;
  for (int run = 1; run <= runs; ++run) {
    for (ModeResult& mode : result.modes) {
      auto pair = runPair(o, s, stem, mode.pinned);
      if (!pair) return pair.error();
      result.size = pair->size;
      mode.baseline.wallSeconds.push_back(pair->baseline.wallSeconds);
      mode.baseline.cpuSeconds.push_back(pair->baseline.cpuSeconds);
      mode.baseline.peakRssBytes.push_back(pair->baseline.peakRssBytes);
      mode.tav.wallSeconds.push_back(pair->tav.wallSeconds);
      mode.tav.cpuSeconds.push_back(pair->tav.cpuSeconds);
      mode.tav.peakRssBytes.push_back(pair->tav.peakRssBytes);
      mode.baseline.readBytes.push_back(pair->baseline.readBytes);
      mode.tav.readBytes.push_back(pair->tav.readBytes);
      // The ratio is taken within each pair, so the printed x base is a median of ratios rather
      // than a ratio of medians.
      mode.ratios.push_back(pair->baseline.wallSeconds / pair->tav.wallSeconds);
      say("  run " + std::to_string(run) + "/" + std::to_string(runs) +
          (mode.pinned ? ", one core:  " : ", two cores: ") + "baseline " +
          seconds(pair->baseline.wallSeconds) + ", tav " + seconds(pair->tav.wallSeconds) +
          ", reports identical\n");
    }
  }
  return result;
}

// Three nodes (the first, middle and last offered) and the middle element for the whole window:
// every step reads a few records that lie pages apart.
Scenario sparseScenario(const std::string& work, const ComdinValues& model) {
  const std::vector<int32_t> offered = offeredNodes(model);
  std::vector<int32_t> nodes;
  // With no offered nodes the list stays empty. `tavArguments` then passes no `--nodes`, and the
  // baseline receives "-".
  if (!offered.empty()) nodes = {offered.front(), offered[offered.size() / 2], offered.back()};
  // The middle element by number, at least 1. For example, 1,001 elements gives element 500.
  const std::vector<int32_t> element{std::max(1, model.elementCount / 2)};
  return {"sparse: 3 nodes and 1 element, whole window",
          makeChoice(work, nodes, element, "0.0", std::nullopt), std::nullopt, 1};
}

// One run on one core, the result files first dropped from the page cache (cold) or read into it.
Expected<ChildCost> timedRun(const Options& o, const Scenario& s, const std::string& report,
                             bool baseline, bool cold) {
  // A cold run first drops the work directory's result files from the page cache. A warm run first
  // reads them all into it, so either state is set just before the child starts.
  if (cold) {
    const Status evicted = evictResultFiles(s.choice.workDir);
    if (!evicted.ok()) return evicted.error;
  } else {
    auto warmed = warmResultFiles(s.choice.workDir);
    if (!warmed) return warmed.error();
  }
  ChildOptions child;
  // Cold and warm rounds always run on one core, so that device reads rather than parallelism
  // dominate the difference.
  child.pinned = true;
  child.stderrPath = report + ".err";
  auto cost = baseline ? runChild(selfPath(), baselineArguments(s, report), child)
                       : runChild(o.tav, tavArguments(s, report, o.read), child);
  if (!cost) return cost.error();
  if (cost->exitStatus != 0) {
    return Error{(baseline ? "the baseline" : "tav") + std::string(" failed (status ") +
                     std::to_string(cost->exitStatus) + "), see " + child.stderrPath,
                 1};
  }
  return cost;
}

// Appends one child's four measurements to the matching sample vectors, keeping them
// index-aligned.
void addSample(Samples& samples, const ChildCost& cost) {
  samples.wallSeconds.push_back(cost.wallSeconds);
  samples.cpuSeconds.push_back(cost.cpuSeconds);
  samples.peakRssBytes.push_back(cost.peakRssBytes);
  samples.readBytes.push_back(cost.readBytes);
}

// Whole megabytes, truncated: 2,999,999 bytes prints "2 MB".
std::string megabytes(double bytes) {
  return std::to_string(static_cast<long long>(bytes / 1e6)) + " MB";
}

// Rounds of the sparse selection, baseline and tav both cold, and of scenario (a), tav warm and
// cold; the programs alternate which goes first from round to round.
Expected<ColdResult> measureCold(const Options& o, const Scenario& sparse, const Scenario& a) {
  ColdResult result;
  // The row order must match the run index below: 0 is the baseline and 1 is tav on the sparse
  // selection, both cold, and 2 is tav warm and 3 tav cold on scenario (a).
  result.rows = {{"sparse", "baseline, cold", {}},
                 {"sparse", "tav, cold", {}},
                 {"(a)", "tav, warm", {}},
                 {"(a)", "tav, cold", {}}};
  const std::string stem = o.dir + "/reports/cold";
  // At least three rounds are run even with `--repeat 1`, so that the medians have something to
  // choose from.
  const int rounds = std::max(3, o.repeat);
  for (int round = 0; round < rounds; ++round) {
    ChildCost costs[4];
    for (int i = 0; i < 4; ++i) {
      // Even rounds run in the order 0, 1, 2, 3 and odd rounds in the order 1, 0, 3, 2. Each
      // program thus goes first half the time, evening out cache and device effects.
      const int run = round % 2 == 0 ? i : (i ^ 1);  // baseline, tav / warm, cold swap places
      const bool isSparse = run < 2;
      // Runs 0 and 1 write sparse-0 and sparse-1. Runs 2 and 3 write a-0 and a-1. Only run 2 is
      // warm, and only run 0 is the baseline.
      auto cost =
          timedRun(o, isSparse ? sparse : a,
                   stem + (isSparse ? "-sparse-" : "-a-") + std::to_string(run % 2) + ".rez",
                   run == 0, run != 2);
      if (!cost) return cost.error();
      costs[run] = *cost;
      addSample(result.rows[static_cast<std::size_t>(run)].samples, *cost);
    }
    // Only the sparse reports are compared. The two (a) runs are both tav, so their reports are
    // not checked against each other.
    auto same = compareReports(stem + "-sparse-0.rez", stem + "-sparse-1.rez");
    if (!same) return same.error();
    // Above 1 means tav was faster than the baseline, both cold.
    result.sparseSpeedups.push_back(costs[0].wallSeconds / costs[1].wallSeconds);
    // Inverted relative to the speedup: below 1 means tav read fewer bytes from the device than
    // the baseline.
    result.sparseReadRatios.push_back(costs[1].readBytes / costs[0].readBytes);
    result.coldOverWarm.push_back(costs[3].wallSeconds / costs[2].wallSeconds);
    say("  round " + std::to_string(round + 1) + "/" + std::to_string(rounds) +
        ": sparse cold baseline " + seconds(costs[0].wallSeconds) + " (" +
        megabytes(costs[0].readBytes) + " read), tav " + seconds(costs[1].wallSeconds) + " (" +
        megabytes(costs[1].readBytes) + "); (a) tav warm " + seconds(costs[2].wallSeconds) +
        ", cold " + seconds(costs[3].wallSeconds) + " (" + megabytes(costs[3].readBytes) +
        "); load average " + loadAverage() + "\n");
  }
  return result;
}

Expected<Options> parseOptions(const std::vector<std::string>& args) {
  Options o;
  const char* dir = std::getenv("TAV_BENCH_DIR");
  // An empty TAV_BENCH_DIR counts as unset.
  o.dir = dir != nullptr && *dir != '\0' ? dir : "/tmp/tav-bench";
  for (std::size_t i = 0; i < args.size(); ++i) {
    // These two are the only options without a value. Every other one consumes the next argument.
    if (args[i] == "--help" || args[i] == "--check-only") {
      (args[i] == "--help" ? o.help : o.checkOnly) = true;
      continue;
    }
    // An option given last without its value ends parsing with status 2 before it is even
    // recognized.
    if (i + 1 >= args.size()) return Error{"option " + args[i] + " needs a value", 2};
    const std::string& value = args[++i];
    // Later options override earlier ones, and `--read` is passed on to tav without being checked.
    if (args[i - 1] == "--dir")
      o.dir = value;
    else if (args[i - 1] == "--tav")
      o.tav = value;
    else if (args[i - 1] == "--make-workdir")
      o.generator = value;
    else if (args[i - 1] == "--target-bytes")
      o.targetBytes = value;
    else if (args[i - 1] == "--read")
      o.read = value;
    else if (args[i - 1] == "--only" && (value == "warm" || value == "cold"))
      o.only = value;
    else if (args[i - 1] == "--repeat")
      o.repeat = std::max(1, std::atoi(value.c_str()));
    else
      return Error{"unknown option " + args[i - 1], 2};
  }
  return o;
}

constexpr const char* kUsage =
    "usage: whole_run [--dir DIR] [--repeat N] [--target-bytes B] [--tav PATH]\n"
    "                 [--make-workdir PATH] [--read blocks|mapped] [--only warm|cold]\n"
    "                 [--check-only]\n"
    "Writes the example work directories into DIR (default $TAV_BENCH_DIR or /tmp/tav-bench;\n"
    "reused when present), checks that tav and the baseline write identical reports, times both\n"
    "N times per scenario (default 3) pinned to core 0 and free, and prints the medians.\n"
    "--read tells tav how to read the result files (default blocks).\n"
    "Then, in N rounds (at least 3), the result files dropped from the page cache before each\n"
    "run, times a sparse selection (baseline and tav) and the first scenario (tav cold and warm),\n"
    "one core, with the bytes each run read from the device. --only skips the other half.\n"
    "--check-only stops after the identity checks on the small examples.\n";

Status runBenchmark(const Options& o) {
  // The reports directory is made first because every stem used below writes into it.
  std::filesystem::create_directories(o.dir + "/reports");
  say("Work directories in " + o.dir + " (tav: " + o.tav + " --read " + o.read +
      "), load average " + loadAverage() + "\n");
  const std::string small = o.dir + "/small", smallRomanian = o.dir + "/small-romanian";
  const std::string work = o.dir + "/work";
  // The Romanian example is generated only after the plain one succeeds. A failure in either
  // returns before any run.
  Status made = ensureWorkDir(o.generator, small, {});
  if (made.ok()) {
    made = ensureWorkDir(o.generator, smallRomanian,
                         {"--crlf", "--language", "romanian", "--steps", "301", "--dt", "0.0005"});
  }
  if (!made.ok()) return made;
  say("Small examples, tav against the baseline:\n");
  const Status identical = checkIdentity(o, identityCases(small, smallRomanian));
  // Identity comes first: a mismatch stops the benchmark before any timing, and `--check-only`
  // stops it here as well.
  if (!identical.ok() || o.checkOnly) return identical;

  made = ensureWorkDir(o.generator, work, {"--target-bytes", o.targetBytes});
  if (!made.ok()) return made;
  // Warming the large work directory here also yields the total size of its result files, printed
  // below in MB.
  auto warmed = warmResultFiles(work);
  if (!warmed) return warmed.error();
  auto model = readComdinValues(work + "/comdin.dat");
  if (!model) return model.error();
  say("Large example: " + std::to_string(model->nodeCount) + " nodes, " +
      std::to_string(model->elementCount) + " elements, " +
      std::to_string(static_cast<long long>(*warmed / 1e6)) + " MB of result files\n");
  std::vector<ScenarioResult> results;
  const std::vector<Scenario> scenarios = largeScenarios(work, *model);
  // With `--only cold`, the scenarios are still built but none is timed. The cold rounds still use
  // the first one.
  for (std::size_t i = 0; i < scenarios.size() && o.only != "cold"; ++i) {
    const std::string letter(1, static_cast<char>('a' + i));
    say("(" + letter + ") " + scenarios[i].label + "\n");
    auto result = measure(o, scenarios[i], o.dir + "/reports/" + letter);
    if (!result) return result.error();
    results.push_back(std::move(*result));
  }
  if (o.only != "cold") {
    say("\nMedians of the runs; cpu s = user + system time; x base = median of baseline/tav\n"
        "wall time of the pairs; peak RSS is the largest of the runs; MB = 10^6 bytes; the files\n"
        "are in the page cache; load average " +
        loadAverage() + ".\n\n" + resultsTable(results) + "\n" + targetLines(results));
  }
  // `--only warm` returns here, after the warm table, before any cache eviction.
  if (o.only == "warm") return {};
  say("\nCold: result files dropped from the page cache before each run, one core\n");
  // scenarios[0] always exists, because `largeScenarios` returns two entries.
  auto cold = measureCold(o, sparseScenario(work, *model), scenarios[0]);
  if (!cold) return cold.error();
  say("\nMedians of the rounds; read MB = bytes read from the device (10^6); the ratios are\n"
      "medians of the ratios within each round; load average " +
      loadAverage() + ".\n\n" + coldTable(*cold) + "\n" + coldTargetLines(*cold));
  return {};
}

}  // namespace
}  // namespace tav::bench

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The hidden baseline command must come first and is dispatched before option parsing, so
  // `parseOptions` never sees it.
  if (!args.empty() && args[0] == "--baseline-run") return tav::bench::baselineMain(args);
  auto options = tav::bench::parseOptions(args);
  if (!options) {
    // Parse errors print the message followed by the usage, and exit with the error's status (2).
    std::fputs((options.error().message + "\n" + tav::bench::kUsage).c_str(), stderr);
    return options.error().exitStatus;
  }
  if (options->help) {
    std::fputs(tav::bench::kUsage, stdout);
    return 0;
  }
  const tav::Status status = tav::bench::runBenchmark(*options);
  if (status.ok()) return 0;
  // Failures exit with the status carried by the error, after printing its message.
  std::fputs(("whole_run: " + status.error.message + "\n").c_str(), stderr);
  return status.error.exitStatus;
}
