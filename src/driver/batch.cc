#include "driver/batch.h"

#include <algorithm>
#include <charconv>

#include "model/typed_numbers.h"
#include "model/selection_checks.h"
#include "driver/demand_options.h"
#include "driver/report_run.h"
#include "driver/spectra_options.h"
#include "model/file_errors.h"
#include "model/info_texts.h"
#include "model/number_format.h"
#include "model/text_util.h"
#include "platform/file_system.h"
#include "platform/model_file.h"

namespace tav {

namespace {

Error usageError(const std::string& message) {
  return Error{"tav: " + message + "\nTry 'tav --help' for more information.", 2};
}

// A whole number of digits; one too large for 32 bits is kept as the largest 64-bit value, so that
// the caller names it as out of range rather than as no number.
std::optional<int64_t> parsePositive(std::string_view text) {
  text = trimBlanks(text);
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
  int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) return INT64_MAX;
  return value;
}

std::string boundText(std::string_view item, int64_t value) {
  return value == INT64_MAX ? std::string(trimBlanks(item)) : std::to_string(value);
}

// Largest selection a report is written for: beyond it the lists alone would take gigabytes.
constexpr int64_t kMostSelected = int64_t{1} << 27;

// The numbers of overlapping ranges, ascending and each once.
Expected<std::vector<int32_t>> expandRanges(const std::vector<NumberRange>& given,
                                            const std::string& name) {
  std::vector<std::pair<int32_t, int32_t>> ranges;
  for (const NumberRange& range : given) ranges.emplace_back(range.first, range.last);
  std::sort(ranges.begin(), ranges.end());
  int64_t total = 0;
  int64_t covered = 0;  // numbers up to this one are counted already
  for (const auto& [first, last] : ranges) {
    total += std::max<int64_t>(0, last - std::max<int64_t>(first - 1, covered));
    covered = std::max<int64_t>(covered, last);
  }
  if (total > kMostSelected) {
    return usageError(name + " selects " + std::to_string(total) + ", more than the " +
                      std::to_string(kMostSelected) + " a report can list");
  }
  std::vector<int32_t> numbers;
  numbers.reserve(static_cast<std::size_t>(total));
  for (const auto& [first, last] : ranges) {
    const int64_t from =
        numbers.empty() ? first : std::max<int64_t>(first, int64_t{numbers.back()} + 1);
    for (int64_t number = from; number <= last; ++number) {
      numbers.push_back(static_cast<int32_t>(number));
    }
  }
  return numbers;
}

Status setReadingOption(BatchOptions& options, const std::string& value) {
  if (value == "mapped") {
    options.reading = ResultReading::mapped;
  } else if (value == "blocks") {
    options.reading = ResultReading::blocks;
  } else {
    return usageError("--read must be blocks or mapped, not '" + value + "'");
  }
  return {};
}

Status setLanguageOption(BatchOptions& options, const std::string& value) {
  const std::string lower = asciiLowered(value);
  if (lower == "english") {
    options.language = "English";
  } else if (lower == "romanian") {
    options.language = "Romanian";
  } else {
    return usageError("--language must be english or romanian, not '" + value + "'");
  }
  return {};
}

// A value read only to refuse it early: the status of its reading.
template <class T>
Status checked(const Expected<T>& read) {
  return read ? Status{} : Status{read.error()};
}

// An option that takes a value; each may be given once.
struct ValueOption {
  std::string_view name;
  Status (*set)(BatchOptions& options, const std::string& value);
};

const ValueOption kValueOptions[] = {
    {"--workdir", [](BatchOptions& o, const std::string& v) { return (o.workDir = v, Status{}); }},
    {"--report",
     [](BatchOptions& o, const std::string& v) { return (o.outputs.report = v, Status{}); }},
    {"--peaks",
     [](BatchOptions& o, const std::string& v) { return (o.outputs.peaks = v, Status{}); }},
    {"--csv",
     [](BatchOptions& o, const std::string& v) { return (o.outputs.csv = v, Status{}); }},
    {"--plot",
     [](BatchOptions& o, const std::string& v) { return (o.outputs.plot = v, Status{}); }},
    {"--drift",
     [](BatchOptions& o, const std::string& v) { return (o.outputs.drift = v, Status{}); }},
    {"--demands",
     [](BatchOptions& o, const std::string& v) { return (o.outputs.demands = v, Status{}); }},
    {"--floors", [](BatchOptions& o, const std::string& v) { return (o.floors = v, Status{}); }},
    {"--storey-heights",
     [](BatchOptions& o, const std::string& v) { return (o.storeyHeights = v, Status{}); }},
    {"--drift-limit",
     [](BatchOptions& o, const std::string& v) { return (o.driftLimit = v, Status{}); }},
    {"--label", [](BatchOptions& o, const std::string& v) { return (o.label = v, Status{}); }},
    {"--spectra",
     [](BatchOptions& o, const std::string& v) { return (o.outputs.spectra = v, Status{}); }},
    {"--spectra-plot",
     [](BatchOptions& o, const std::string& v) { return (o.outputs.spectraPlot = v, Status{}); }},
    {"--damping",
     [](BatchOptions& o, const std::string& v) { return (o.damping = v, checked(parseDampings(v))); }},
    {"--periods",
     [](BatchOptions& o, const std::string& v) { return (o.periods = v, checked(parsePeriods(v))); }},
    {"--broaden",
     [](BatchOptions& o, const std::string& v) { return (o.broaden = v, checked(parseBroadening(v))); }},
    {"--nodes", [](BatchOptions& o, const std::string& v) { return (o.nodes = v, Status{}); }},
    {"--elements",
     [](BatchOptions& o, const std::string& v) { return (o.elements = v, Status{}); }},
    {"--start", [](BatchOptions& o, const std::string& v) { return (o.start = v, Status{}); }},
    {"--end", [](BatchOptions& o, const std::string& v) { return (o.end = v, Status{}); }},
    {"--language", setLanguageOption},
    {"--read", setReadingOption},
};

Status setOption(BatchOptions& options, std::vector<std::string_view>& given, std::string_view name,
                 const std::string& value) {
  // Once per component: the component letters are checked when the model tells K.
  if (name == "--ground-acceleration") {
    options.ground.push_back(value);
    return {};
  }
  for (const ValueOption& option : kValueOptions) {
    if (option.name != name) continue;
    if (std::find(given.begin(), given.end(), option.name) != given.end()) {
      return usageError("option '" + std::string(name) + "' is given twice");
    }
    given.push_back(option.name);
    return option.set(options, value);
  }
  return usageError("unknown option '" + std::string(name) + "'");
}

bool isAll(std::string_view list) { return trimBlanks(list) == "all"; }

// A time option's text, read whole: nothing when it is absent or blank, so the default holds.
Expected<std::optional<float>> timeOption(const std::optional<std::string>& text,
                                          std::string_view name) {
  if (!text) return std::optional<float>();
  TimeReading reading = readWholeTime(*text, name);
  if (reading.refusal) return usageError(*reading.refusal);
  return reading.time;
}

// The plot is always SVG: a name that promises another format would mislead whoever opens it.
Status checkPlotName(const std::string& plot) {
  constexpr std::string_view kExtension = ".svg";
  const std::string_view name =
      std::string_view(plot).substr(std::min(plot.size(), plot.find_last_of("/\\") + 1));
  if (plot.empty() ||
      (name.size() > kExtension.size() &&
       equalIgnoringAsciiCase(name.substr(name.size() - kExtension.size()), kExtension))) {
    return {};
  }
  return usageError("--plot: the plot is written as SVG and wants a name ending in .svg, not '" +
                    plot + "'");
}

// Options that only the drift table or the demand file use are refused without them, rather
// than silently ignored.
Expected<BatchOptions> checkDemandOptions(BatchOptions& options) {
  const bool demands = !options.outputs.drift.empty() || !options.outputs.demands.empty();
  if (!demands && (!options.floors.empty() || !options.storeyHeights.empty())) {
    return usageError("--floors and --storey-heights are used by --drift and --demands only");
  }
  if (demands && (options.floors.empty() || options.storeyHeights.empty())) {
    return usageError("--drift and --demands need --floors and --storey-heights");
  }
  if (options.outputs.drift.empty() && !options.driftLimit.empty()) {
    return usageError("--drift-limit is used by --drift only");
  }
  if (options.outputs.demands.empty() && !options.label.empty()) {
    return usageError("--label is used by --demands only");
  }
  if (options.outputs.spectra.empty() && options.outputs.spectraPlot.empty() &&
      (!options.damping.empty() || !options.periods.empty() || !options.broaden.empty() ||
       !options.ground.empty())) {
    return usageError(
        "--damping, --periods, --broaden and --ground-acceleration are used by --spectra and "
        "--spectra-plot only");
  }
  return options;
}

// The spectra's dampings, periods, broadening and ground records, read once the model and the
// window are known.
Expected<SpectraChoice> spectraChoice(const BatchOptions& options, const ModelData& model,
                                      const StepWindow& window, const FileSystem& fileSystem) {
  SpectraChoice choice;
  if (!options.damping.empty()) {
    auto dampings = parseDampings(options.damping);
    if (!dampings) return dampings.error();
    choice.dampings = std::move(*dampings);
  }
  auto periods = parsePeriods(options.periods.empty() ? "0.02-10:100" : options.periods);
  if (!periods) return periods.error();
  choice.periods = std::move(*periods);
  if (!options.broaden.empty()) {
    auto broadening = parseBroadening(options.broaden);
    if (!broadening) return broadening.error();
    choice.broadening = *broadening;
  }
  const int K = shownComponents(model.dofPerNode);
  for (const std::string& given : options.ground) {
    auto ground = parseGroundOption(given, K);
    if (!ground) return ground.error();
    auto& record = choice.ground[static_cast<std::size_t>(ground->first)];
    if (!record.empty()) {
      return usageError("--ground-acceleration is given twice for component " +
                        given.substr(0, given.find('=')));
    }
    auto values = readGroundRecord(fileSystem, absolutePath(ground->second),
                                   static_cast<double>(model.DT), window.firstStep, window.lastStep);
    if (!values) return values.error();
    record = std::move(*values);
  }
  return choice;
}

}  // namespace

Expected<BatchOptions> parseBatchArguments(const std::vector<std::string>& arguments) {
  BatchOptions options;
  std::vector<std::string_view> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (const std::size_t equals = argument.find('=');
               argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      Status set = setOption(options, given, std::string_view(argument).substr(0, equals),
                             argument.substr(equals + 1));
      if (!set.ok()) return set.error;
    } else if (argument.rfind("--", 0) == 0) {
      if (i + 1 >= arguments.size()) return usageError("option '" + argument + "' needs a value");
      Status set = setOption(options, given, argument, arguments[++i]);
      if (!set.ok()) return set.error;
    } else {
      return usageError("unexpected argument '" + argument + "'");
    }
  }
  if (options.help || options.version) return options;
  // Trailing blanks are no part of a name: the file written and the file named agree.
  bool anyOutput = false;
  for (const OutputEntry& entry : kOutputEntries) {
    std::string& name = options.outputs.*entry.path;
    name = std::string(trimTrailing(name));
    const bool named = std::find(given.begin(), given.end(), entry.option) != given.end();
    if (named && name.empty()) return usageError(std::string(entry.option) + " needs a file name");
    anyOutput = anyOutput || !name.empty();
  }
  Status plotName = checkPlotName(options.outputs.plot);
  if (!plotName.ok()) return plotName.error;
  if (options.workDir.empty()) return usageError("--workdir is required");
  if (!anyOutput) {
    return usageError(
        "--report, --peaks, --csv, --plot, --drift, --demands, --spectra or --spectra-plot is "
        "required");
  }
  return checkDemandOptions(options);
}

Expected<Selection> batchSelection(const BatchOptions& options, const ModelData& model) {
  Selection selection;
  auto nodes = selectNodes(options.nodes, model);
  if (!nodes) return nodes.error();
  const int32_t elementCount = std::max(model.elementCount, 0);
  auto elements = isAll(options.elements)
                      ? parseNumberList(elementCount > 0 ? "1-" + std::to_string(elementCount) : "",
                                        "--elements", elementCount)
                      : parseNumberList(options.elements, "--elements", elementCount);
  if (!elements) return elements.error();
  // "all" of nothing would end in the dialog's "nothing selected", which does not say why.
  if (nodes->empty() && elements->empty()) {
    if (isAll(options.nodes)) {
      return usageError("--nodes all: the model offers no node for selection (every node's codes "
                        "are non-zero)");
    }
    if (isAll(options.elements)) return usageError("--elements all: the model has no element");
  }
  auto start = timeOption(options.start, "--start");
  if (!start) return start.error();
  auto end = timeOption(options.end, "--end");
  if (!end) return end.error();
  selection.selectedNodes = std::move(*nodes);
  selection.selectedElements = std::move(*elements);
  selection.tStart = start->value_or(0.0f);
  // Without an end the window ends at TT itself, not at the dialog's shorter text of it.
  selection.tEnd = end->value_or(model.TT);
  selection.isRomanian = languageIsRomanian(options.language.value_or(model.languageName));
  return selection;
}

Expected<std::vector<NumberRange>> parseNumberRanges(std::string_view text, std::string_view what,
                                                     int32_t largest) {
  std::vector<NumberRange> ranges;
  if (trimBlanks(text).empty()) return ranges;
  const std::string name(what);
  const bool nodes = name == "--nodes";
  const std::string noun = nodes ? "node" : "element";
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const std::size_t dash = item.find('-');
    const std::string_view firstText = item.substr(0, dash);
    const std::string_view lastText =
        dash == std::string_view::npos ? firstText : item.substr(dash + 1);
    const auto first = parsePositive(firstText);
    const auto last = parsePositive(lastText);
    if (!first || !last) {
      return usageError(name + ": '" + std::string(trimBlanks(item)) + "' is neither " +
                        (nodes ? "a node" : "an element") + " number nor a range such as 1-10");
    }
    for (const auto& [bound, written] : {std::pair{*first, firstText}, {*last, lastText}}) {
      if (bound < 1 || bound > largest) {
        return usageError(name + ": " + noun + " " + boundText(written, bound) + " is outside 1.." +
                          std::to_string(largest));
      }
    }
    if (*last < *first) {
      return usageError(name + ": the range " + std::string(trimBlanks(item)) +
                        " runs the wrong way: write it as " + std::to_string(*last) + "-" +
                        std::to_string(*first));
    }
    ranges.push_back({static_cast<int32_t>(*first), static_cast<int32_t>(*last),
                      dash == std::string_view::npos});
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return ranges;
}

Expected<std::vector<int32_t>> parseNumberList(std::string_view text, std::string_view what,
                                               int32_t largest) {
  auto ranges = parseNumberRanges(text, what, largest);
  if (!ranges) return ranges.error();
  return expandRanges(*ranges, std::string(what));
}

Expected<std::vector<int32_t>> selectNodes(std::string_view text, const ModelData& model) {
  const int32_t nodeCount = std::max(model.nodeCount, 0);
  const bool all = isAll(text);
  auto ranges = all ? Expected<std::vector<NumberRange>>(std::vector<NumberRange>{})
                    : parseNumberRanges(text, "--nodes", nodeCount);
  if (!ranges) return ranges.error();
  if (all && nodeCount > 0) ranges->push_back({1, nodeCount, false});
  for (const NumberRange& range : *ranges) {
    if (range.single && !isNodeOffered(model, range.first)) {
      return usageError("--nodes: node " + std::to_string(range.first) +
                        " is not offered for selection: all its codes are non-zero");
    }
    bool holdsOffered = false;
    for (int64_t node = range.first; node <= range.last && !holdsOffered; ++node) {
      holdsOffered = isNodeOffered(model, static_cast<int32_t>(node));
    }
    if (!holdsOffered && !all) {
      return usageError("--nodes: the range " + std::to_string(range.first) + "-" +
                        std::to_string(range.last) + " holds no node offered for selection");
    }
  }
  auto nodes = expandRanges(*ranges, "--nodes");
  if (!nodes) return nodes.error();
  std::erase_if(*nodes, [&model](int32_t node) { return !isNodeOffered(model, node); });
  return nodes;
}

std::string batchUsage() {
  return "Usage: tav --workdir DIR [--report FILE|-] [--peaks FILE] [--csv FILE]\n"
         "           [--plot FILE.svg] [--nodes LIST|all] [--elements LIST|all]\n"
         "           [--start SECONDS] [--end SECONDS] [--language english|romanian]\n"
         "           [--read blocks|mapped] [--drift FILE] [--demands FILE.json]\n"
         "           [--floors NODE,NODE,... --storey-heights H|H1,H2,...]\n"
         "           [--drift-limit RATIO] [--label TEXT]\n"
         "           [--spectra FILE.csv [--damping LIST] [--periods LIST|FIRST-LAST:COUNT]\n"
         "            [--broaden R] [--ground-acceleration C=FILE ...]]\n"
         "           [--spectra-plot FILE.svg]\n"
         "       tav info --workdir DIR [--json]\n"
         "       tav collect [--list FILE] [DEMANDS.json ...] --out TABLE.csv\n"
         "                   [--stats STATS.csv] [--failed FAILED.csv]\n"
         "       tav --help | --version\n"
         "\n"
         "Writes the history report of the chosen nodes and elements over the time window\n"
         "from the model description and result files of the work directory DIR.\n"
         "At least one of --report (- for standard output), --peaks (the maximum, minimum\n"
         "and largest absolute value of every series), --csv (every value, one per line)\n"
         "and --plot (an SVG picture of the histories) is required; all are written in\n"
         "one pass over the result files.\n"
         "LIST is comma-separated numbers and ranges, such as 5,117 or 1-10,15; a range\n"
         "takes the offered nodes inside it; all selects every offered node or element.\n"
         "Times default to 0.0 and the analysed duration TT; the language to the model's.\n"
         "A time is one number such as 1.5 or 2.5E-3; the start may not follow the end.\n"
         "--read mapped reads the result files through windows mapped into memory instead\n"
         "of positioned reads (blocks, the default); it is faster on some machines.\n"
         "--drift writes the peak and residual drift ratio of every storey between the\n"
         "--floors nodes (ground first); --demands the run's demands (drifts, floor peaks,\n"
         "element stresses) as JSON for tav collect, labelled --label (default: the\n"
         "work directory's name).\n"
         "--spectra writes the response spectra (sd, psv, psa) of the selected nodes'\n"
         "accelerations for each --damping (default 0.05) and --periods (default\n"
         "0.02-10:100, log-spaced); --broaden R adds psa widened by +-R in period;\n"
         "--ground-acceleration C=FILE adds a ground record to component C first;\n"
         "--spectra-plot draws them (psa against the period), with the same options.\n"
         "tav info describes the work directory and checks its files (--json for scripts).\n"
         "tav collect merges the demand files of many runs into one table (a row per run).\n"
         "Exit status: 0 report written, 1 file or model error, 2 bad command line or\n"
         "selection, 3 an element that belongs to no element group, 4 report written but\n"
         "console lines lost, 130 interrupted (Ctrl+C), 143 terminated; tav info: 0 when\n"
         "the files are consistent, 1 otherwise.\n";
}

Status runBatch(const BatchOptions& options, const Platform& console,
                const StepProgress& progress) {
  const FileSystem& fileSystem = *console.fileSystem;
  const std::string workDir = absolutePath(options.workDir);
  if (!fileSystem.isDirectory(workDir)) return usageError("work directory not found: " + workDir);
  auto files = findWorkFiles(workDir, fileSystem);
  if (!files) return files.error();
  RunOutputs outputs;
  for (const OutputEntry& entry : kOutputEntries) {
    const std::string& given = options.outputs.*entry.path;
    if (!given.empty()) outputs.*entry.path = outputPath(given);
  }
  Status distinct = checkOutputPaths(outputs, *files);
  if (!distinct.ok()) return distinct;

  auto model = readModel(fileSystem, files->model, kModelUnit);
  if (!model) return model.error();
  const InfoTexts texts = buildInfoTexts(*model);
  if (!outputs.drift.empty() || !outputs.demands.empty()) {
    auto floors = parseFloorChoice(options.floors, options.storeyHeights, model->nodeCount);
    if (!floors) return floors.error();
    auto limit = parseDriftLimit(options.driftLimit);
    if (!limit) return limit.error();
    outputs.floors = std::move(*floors);
    outputs.driftLimit = *limit;
    outputs.label = options.label;
  }
  auto selection = batchSelection(options, *model);
  if (!selection) return selection.error();
  if (auto refusal = checkSelection(*selection, *model, console.writeLine)) {
    return Error{std::string(refusal->text), 2};
  }
  // The batch command refuses what would be an empty window, as the dialog's checks do.
  if (auto refusal = checkWindowOrder(*selection)) return usageError(refusal->text);
  auto window = prepareSteps(*model, *selection, *files);
  if (!window) return window.error();

  if (!outputs.spectra.empty() || !outputs.spectraPlot.empty()) {
    if (selection->selectedNodes.empty()) {
      return usageError("--spectra and --spectra-plot need nodes (--nodes)");
    }
    auto spectra = spectraChoice(options, *model, *window, fileSystem);
    if (!spectra) return spectra.error();
    outputs.spectraChoice = std::move(*spectra);
  }
  echoSelection(*selection, *model, texts, console.writeLine);
  StepProgress hooks = progress;
  hooks.interrupted = console.interruption;
  const ReportRun run{*model, *selection, texts, *window, *files, outputs,
                      hooks, StepLoopTuning{.reading = options.reading}};
  noteFilesEndingEarly(run, console.writeLine);
  Status written = writeOutputs(run);
  if (!written.ok()) return written;
  writeClosingLines(console, outputs, selection->isRomanian);
  return {};
}

}  // namespace tav
