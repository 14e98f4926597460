/*
 * Turns the batch command line into checked choices and writes the asked outputs from a work
 * directory's model and result files. parseBatchArguments matches the arguments against the
 * kBatchRows table, and takeChoices copies each row's value into BatchOptions. checkBatch then
 * finds the work files, reads the model, builds the Selection through batchSelection (its lists
 * come from parseNumberRanges, expandRanges and selectNodes) and fixes the step window. runBatch
 * reads the intensity and spectra choices only when an asked output uses them, then writes the
 * outputs. Outputs are addressed by their position in kOutputs, which the rows after --workdir
 * repeat.
 */
#include "driver/batch.h"

#include <algorithm>
#include <charconv>

#include "driver/demand_options.h"
#include "driver/intensity_options.h"
#include "driver/option_items.h"
#include "driver/report_run.h"
#include "driver/spectra_options.h"
#include "model/file_errors.h"
#include "model/info_texts.h"
#include "model/number_format.h"
#include "model/option_table.h"
#include "model/selection_checks.h"
#include "model/text_util.h"
#include "model/typed_numbers.h"
#include "outputs/demand_file.h"
#include "platform/file_system.h"
#include "platform/model_file.h"
#include "report/step_tables.h"

namespace tav {

namespace {

// A whole number of digits; one too large for 32 bits is kept as the largest 64-bit value, so that
// the caller names it as out of range rather than as no number.
std::optional<int64_t> parsePositive(std::string_view text) {
  // Only digits are accepted after trimming, so a sign, an inner blank or an empty text gives no
  // number. A digit string too long for 64 bits, such as twenty nines, becomes INT64_MAX; one that
  // fits 64 bits but not 32, such as 5000000000, is returned as is for the caller's range check.
  text = trimBlanks(text);
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
  int64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) return INT64_MAX;
  return value;
}

std::string boundText(std::string_view item, int64_t value) {
  // INT64_MAX marks a number that did not fit, so the refusal quotes the user's own digits rather
  // than a wrong value.
  return value == INT64_MAX ? std::string(trimBlanks(item)) : std::to_string(value);
}

// Largest selection a report is written for: beyond it the lists alone would take gigabytes.
constexpr int64_t kMostSelected = int64_t{1} << 27;

// The numbers of overlapping ranges, ascending and each once.
Expected<std::vector<int32_t>> expandRanges(const std::vector<NumberRange>& given,
                                            const std::string& name) {
  // Sorting by first number lets one pass count the union without building it: covered is the
  // largest last seen so far, and each range adds only its part above that. For 1-10, 3-4 and 5-12
  // this adds 10, then 0, then 12 - 10 = 2, a total of 12, compared with kMostSelected before any
  // memory is reserved.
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
    return optionRefusal(name + " selects " + std::to_string(total) + ", more than the " +
                         std::to_string(kMostSelected) + " a report can list");
  }
  std::vector<int32_t> numbers;
  numbers.reserve(static_cast<std::size_t>(total));
  for (const auto& [first, last] : ranges) {
    // Each range starts just after the last number pushed, so overlaps are skipped: after 1-10,
    // the range 3-4 adds nothing and 5-12 adds only 11 and 12. The 64-bit arithmetic keeps the
    // step past a last of INT32_MAX from overflowing.
    const int64_t from =
        numbers.empty() ? first : std::max<int64_t>(first, int64_t{numbers.back()} + 1);
    for (int64_t number = from; number <= last; ++number) {
      numbers.push_back(static_cast<int32_t>(number));
    }
  }
  return numbers;
}

Status setReadingOption(BatchOptions& options, const std::string& value) {
  // Matched exactly, case included; takeChoices passes the --read row's value even when the option
  // is absent, so its default blocks also goes through this check.
  if (value == "mapped") {
    options.reading = ResultReading::mapped;
  } else if (value == "blocks") {
    options.reading = ResultReading::blocks;
  } else {
    return optionRefusal("--read must be blocks or mapped, not '" + value + "'");
  }
  return {};
}

Status setLanguageOption(BatchOptions& options, const std::string& value) {
  // Matched without regard to ASCII case, and stored in the capitalised spelling that
  // batchSelection hands to languageIsRomanian in place of the model's languageName.
  const std::string lower = asciiLowered(value);
  if (lower == "english") {
    options.language = "English";
  } else if (lower == "romanian") {
    options.language = "Romanian";
  } else {
    return optionRefusal("--language must be english or romanian, not '" + value + "'");
  }
  return {};
}

// Space-separated option names, passed to rows as the outputs those options serve; serves() and
// usedByAnAsked read them.
constexpr std::string_view kDemandOutputs = "--drift --drift-plot --demands";
constexpr std::string_view kSpectraOutputs = "--spectra --spectra-plot";

// The batch command's options: the outputs first (each named as its row of kOutputs names it),
// then the choices, then the options that only some outputs use.
constexpr OptionRow kBatchRows[] = {
    valueOption("--workdir", "DIR", "the work directory: comdin.dat and the result files"),
    valueOption("--report", "FILE|-",
                "the history report (- for standard output, the console lines\n"
                "then to standard error)"),
    valueOption("--peaks", "FILE", "the peaks: maximum, minimum, largest absolute value"),
    valueOption("--csv", "FILE", "the table of values: every value, one per line"),
    valueOption("--plot", "FILE.svg", "an SVG picture of the histories"),
    valueOption("--drift", "FILE", "peak and residual drift ratio of every storey"),
    valueOption("--drift-plot", "FILE.svg", "their picture (the ratios over the height)"),
    valueOption("--demands", "FILE.json",
                "the run's demands (drifts, floor peaks, element stresses)\n"
                "as JSON for tav collect"),
    valueOption("--spectra", "FILE.csv", "response spectra (sd, psv, psa) of the selected nodes"),
    valueOption("--spectra-plot", "FILE.svg", "their picture (psa against the period)"),
    valueOption("--nodes", "LIST|all", "the nodes of the report and of the other outputs"),
    valueOption("--elements", "LIST|all", "the elements"),
    valueOption("--start", "SECONDS", "the window's first time (default 0.0)"),
    valueOption("--end", "SECONDS", "the window's last time (default the analysed duration TT)"),
    valueOption("--language", "english|romanian",
                "the language of the outputs (default the model's)"),
    valueOption("--read", "blocks|mapped",
                "positioned reads of the result files, or windows mapped\n"
                "into memory (faster on some machines)",
                "blocks"),
    valueOption("--floors", "NODE,NODE,...", "a node per floor, the ground first", "",
                kDemandOutputs, true),
    valueOption("--storey-heights", "H|H1,H2,...", "one height for every storey, or one per storey",
                "", kDemandOutputs, true),
    valueOption("--drift-limit", "RATIO",
                "the drift ratio the drift table compares with (a line\nin its picture)", "",
                "--drift --drift-plot"),
    valueOption("--label", "TEXT", "the run's label (default the work directory's name)", "",
                "--demands"),
    valueOption("--record-name", "TEXT",
                "the ground motion the run belongs to (default the label):\n"
                "runs of one record at several scales form one IDA curve",
                "", "--demands"),
    valueOption("--intensity", "NAME=VALUE",
                "the run's intensity measure as it was scaled, such as\n"
                "PGA=3.5 or SA(1)=0.8",
                "", "--demands"),
    valueOption("--intensity-unit", "UNIT", "the unit of --intensity's value, such as g", "",
                "--intensity"),
    needing(valueOption("--intensity-period", "T",
                        "the intensity computed from the ground records: SA(T),\n"
                        "the pseudo-spectral acceleration at period T (s) and 5 %\n"
                        "damping, the geometric mean of X and Y when both are\n"
                        "given; T = 0 gives PGA",
                        "", "--demands"),
            "--ground-acceleration"),
    valueOption("--damping", "LIST", "damping ratios of the oscillators", "0.05", kSpectraOutputs),
    valueOption("--periods", "LIST|FIRST-LAST:COUNT",
                "periods (s), or COUNT log-spaced from FIRST to LAST", "0.02-10:100",
                kSpectraOutputs),
    valueOption("--broaden", "R", "adds psa widened by +-R in period", "", kSpectraOutputs),
    repeatableOption("--ground-acceleration", "C=FILE",
                     "adds a ground record to component C first (once per component);\n"
                     "the record of --intensity-period",
                     "--spectra --spectra-plot --intensity-period"),
    flagOption("--help", "this text", "-h"),
    flagOption("--version", "the program's version"),
};

// The outputs' rows follow --workdir in the order of kOutputs, which the help text shows.
static_assert([] {
  // Evaluated at compile time: row 0 is --workdir, so output i sits in row i + 1, the same layout
  // batchUsage's subspans take for the help text.
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    if (kBatchRows[i + 1].name != kOutputs[i].option) return false;
  }
  return true;
}());

// Index of a named row, so values are read by option name rather than by a position in the table.
constexpr std::size_t row(std::string_view name) {
  return optionIndex(kBatchRows, name);
}

// The choices of the rows that are neither an output nor help, into the batch options.
Status takeChoices(const ParsedOptions& parsed, BatchOptions& options) {
  // Each label is checked as soon as it is read, and the two intensity options are refused
  // together before either is parsed. --broaden, --start, --end and --language are set only when
  // given, leaving their optionals empty so later defaults apply; --ground-acceleration keeps
  // every repeated value.
  options.workDir = parsed.value(row("--workdir"));
  options.floors = parsed.value(row("--floors"));
  options.storeyHeights = parsed.value(row("--storey-heights"));
  options.driftLimit = parsed.value(row("--drift-limit"));
  options.label = parsed.value(row("--label"));
  if (auto fault = labelFault(options.label)) return optionRefusal("--label " + *fault);
  options.recordName = parsed.value(row("--record-name"));
  if (auto fault = labelFault(options.recordName)) {
    return optionRefusal("--record-name " + *fault);
  }
  if (parsed.given(row("--intensity")) && parsed.given(row("--intensity-period"))) {
    return optionRefusal(
        "--intensity and --intensity-period exclude each other: the intensity "
        "is either given or computed");
  }
  if (parsed.given(row("--intensity"))) {
    auto intensity =
        parseIntensity(parsed.value(row("--intensity")), parsed.value(row("--intensity-unit")));
    if (!intensity) return intensity.error();
    options.intensity = std::move(*intensity);
  }
  if (parsed.given(row("--intensity-period"))) {
    auto period = parseIntensityPeriod(parsed.value(row("--intensity-period")));
    if (!period) return period.error();
    options.intensityPeriod = *period;
  }
  options.damping = parsed.value(row("--damping"));
  options.periods = parsed.value(row("--periods"));
  if (parsed.given(row("--broaden"))) options.broaden = parsed.value(row("--broaden"));
  options.ground = parsed.values[row("--ground-acceleration")];
  options.nodes = parsed.value(row("--nodes"));
  options.elements = parsed.value(row("--elements"));
  if (parsed.given(row("--start"))) options.start = parsed.value(row("--start"));
  if (parsed.given(row("--end"))) options.end = parsed.value(row("--end"));
  options.help = parsed.given(row("--help"));
  options.version = parsed.given(row("--version"));
  if (parsed.given(row("--language"))) {
    Status language = setLanguageOption(options, parsed.value(row("--language")));
    if (!language.ok()) return language;
  }
  return setReadingOption(options, parsed.value(row("--read")));
}

// Blanks around all are allowed, but the word itself must be lower case.
bool isAll(std::string_view list) {
  return trimBlanks(list) == "all";
}

// A time option's text, read whole: nothing when it is absent or blank, so the default holds.
Expected<std::optional<float>> timeOption(const std::optional<std::string>& text,
                                          std::string_view name) {
  if (!text) return std::optional<float>();
  TimeReading reading = readWholeTime(*text, name);
  // The refusal text of readWholeTime is kept and becomes an option refusal.
  if (reading.refusal) return optionRefusal(*reading.refusal);
  return reading.time;
}

// Whether an asked output is one of those an option serves (the usedWith of its row).
bool usedByAnAsked(const RunOutputs& outputs, std::string_view option) {
  // An output counts as asked when its path is not empty; --floors, for example, serves --drift,
  // --drift-plot and --demands, so it is read when any one of them is asked.
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    if (!outputs.paths[i].empty() && serves(kBatchRows[row(option)], kOutputs[i].option)) {
      return true;
    }
  }
  return false;
}

// The ground records by component, each from step 0 to the window's last step.
Expected<std::array<std::vector<double>, 3>> groundRecords(const BatchOptions& options,
                                                           const ModelData& model,
                                                           const StepWindow& window,
                                                           const FileSystem& fileSystem) {
  // Components not given stay empty. parseGroundOption, given the K components shown for the
  // model's dofPerNode, gives each value's component index and file; a second value for one
  // component is refused, quoting the text before the equals sign. Each record is read at the
  // model's DT over the window's steps.
  std::array<std::vector<double>, 3> records;
  const int K = shownComponents(model.dofPerNode);
  for (const std::string& given : options.ground) {
    auto ground = parseGroundOption(given, K);
    if (!ground) return ground.error();
    auto& record = records[static_cast<std::size_t>(ground->first)];
    if (!record.empty()) {
      return optionRefusal("--ground-acceleration is given twice for component " +
                           given.substr(0, given.find('=')));
    }
    auto values =
        readGroundRecord(fileSystem, absolutePath(ground->second), static_cast<double>(model.DT),
                         window.firstStep, window.lastStep);
    if (!values) return values.error();
    record = std::move(*values);
  }
  return records;
}

// The spectra's dampings, periods, broadening and ground records, read once the model and the
// window are known.
Expected<SpectraChoice> spectraChoice(const BatchOptions& options, const ModelData& model,
                                      const StepWindow& window, const FileSystem& fileSystem) {
  // Each part is parsed in turn and the first fault returns; the periods are checked against the
  // model's DT before they are kept, and the broadening is read only when --broaden was given.
  SpectraChoice choice;
  auto dampings = parseDampings(options.damping);
  if (!dampings) return dampings.error();
  choice.dampings = std::move(*dampings);
  auto periods = parsePeriods(options.periods);
  if (!periods) return periods.error();
  Status shortest = checkShortestPeriod(*periods, model.DT, "--periods");
  if (!shortest.ok()) return shortest.error;
  choice.periods = std::move(*periods);
  if (options.broaden) {
    auto broadening = parseBroadening(*options.broaden);
    if (!broadening) return broadening.error();
    choice.broadening = *broadening;
  }
  auto ground = groundRecords(options, model, window, fileSystem);
  if (!ground) return ground.error();
  choice.ground = std::move(*ground);
  return choice;
}

// The intensity the demand file gives: as given, or computed from the ground records over the
// analysis as planned (steps 0 to TT), so a run that stopped early has its record's intensity.
Expected<std::optional<RunIntensity>> runIntensity(const BatchOptions& options,
                                                   const ModelData& model,
                                                   const FileSystem& fileSystem) {
  // Without --intensity-period the given intensity, possibly none, is returned unchanged.
  if (!options.intensityPeriod) return options.intensity;
  const double period = *options.intensityPeriod;
  Status shortest = checkShortestPeriod({&period, 1}, model.DT, "--intensity-period");
  if (!shortest.ok()) return shortest.error;
  // A fresh Selection with only tEnd set to TT yields the window of the whole planned analysis,
  // apart from --start and --end.
  Selection planned;
  planned.tEnd = model.TT;
  auto window = stepWindow(model, planned);
  if (!window) return window.error();
  auto ground = groundRecords(options, model, *window, fileSystem);
  // The wrapped message names the last step read and keeps the exit status of the record's error.
  if (!ground) {
    return Error{
        "--intensity-period takes the ground records over the whole analysis, steps 0 to " +
            std::to_string(window->lastStep) + ", whatever the window: " + ground.error().message,
        ground.error().exitStatus};
  }
  auto value = groundIntensity(*ground, static_cast<double>(model.DT), period);
  if (!value) return value.error();
  // The intensity's unit is the model's acceleration unit without its trailing blanks.
  return std::optional(
      RunIntensity{intensityName(period), *value,
                   std::string(trimTrailing(buildHeadingUnits(model).accelerationUnit))});
}

}  // namespace

// A name missing from the table serves nothing.
bool batchOptionServes(std::string_view option, std::string_view user) {
  for (const OptionRow& candidate : kBatchRows) {
    if (candidate.name == option) return serves(candidate, user);
  }
  return false;
}

Expected<BatchOptions> parseBatchArguments(const std::vector<std::string>& arguments) {
  auto parsed = parseOptions(kBatchRows, arguments, false);
  if (!parsed) return optionRefusal(parsed.error().message);
  BatchOptions options;
  Status choices = takeChoices(*parsed, options);
  if (!choices.ok()) return choices.error;
  // Help and version return before the output names and --workdir are checked, so neither needs
  // them.
  if (options.help || options.version) return options;
  // Trailing blanks are no part of a name: the file written and the file named agree.
  bool anyOutput = false;
  std::vector<std::string_view> outputOptions;
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    const std::size_t at = row(kOutputs[i].option);
    std::string& name = options.outputs.paths[i];
    // A given output whose name trims to nothing is refused; all output names are gathered for the
    // message given when none is asked.
    name = std::string(trimTrailing(parsed->value(at)));
    if (parsed->given(at) && name.empty()) {
      return optionRefusal(std::string(kOutputs[i].option) + " needs a file name");
    }
    anyOutput = anyOutput || !name.empty();
    outputOptions.push_back(kOutputs[i].option);
  }
  // The per-output name checks run once every name is trimmed; an output whose nameFault is null
  // takes any name.
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    const auto fault = kOutputs[i].nameFault;
    if (fault == nullptr) continue;
    if (auto refusal = fault(options.outputs.paths[i])) return optionRefusal(*refusal);
  }
  if (options.workDir.empty()) return optionRefusal("--workdir is required");
  if (!anyOutput) return optionRefusal(joinNames(outputOptions, "or") + " is required");
  // Runs only after --workdir and at least one output are known to be present.
  Status users = checkOptionUsers(*parsed);
  if (!users.ok()) return optionRefusal(users.error.message);
  return options;
}

Expected<Selection> batchSelection(const BatchOptions& options, const ModelData& model) {
  Selection selection;
  auto nodes = selectNodes(options.nodes, model);
  if (!nodes) return nodes.error();
  // A negative count is taken as zero. For all, the element list becomes the range 1-N, or an
  // empty text when there are no elements, which parses to no numbers.
  const int32_t elementCount = std::max(model.elementCount, 0);
  auto elements = isAll(options.elements)
                      ? parseNumberList(elementCount > 0 ? "1-" + std::to_string(elementCount) : "",
                                        "--elements", elementCount)
                      : parseNumberList(options.elements, "--elements", elementCount);
  if (!elements) return elements.error();
  // "all" of nothing would end in the dialog's "nothing selected", which does not say why.
  if (nodes->empty() && elements->empty()) {
    // Only a list given as all is refused here; explicit lists that end empty are left to the
    // selection checks that checkBatch runs later.
    if (isAll(options.nodes)) {
      return optionRefusal(
          "--nodes all: the model offers no node for selection (every node's codes "
          "are non-zero)");
    }
    if (isAll(options.elements)) return optionRefusal("--elements all: the model has no element");
  }
  auto start = timeOption(options.start, "--start");
  if (!start) return start.error();
  auto end = timeOption(options.end, "--end");
  if (!end) return end.error();
  selection.selectedNodes = std::move(*nodes);
  selection.selectedElements = std::move(*elements);
  // Without --start the window begins at 0.
  selection.tStart = start->value_or(0.0f);
  // Without an end the window ends at TT itself, not at the dialog's shorter text of it.
  selection.tEnd = end->value_or(model.TT);
  // A given --language takes precedence over the model's languageName.
  selection.isRomanian = languageIsRomanian(options.language.value_or(model.languageName));
  return selection;
}

Expected<std::vector<NumberRange>> parseNumberRanges(std::string_view text, std::string_view what,
                                                     int32_t largest) {
  std::vector<NumberRange> ranges;
  // A blank text gives no ranges rather than a refusal.
  if (trimBlanks(text).empty()) return ranges;
  const std::string name(what);
  const bool nodes = name == "--nodes";
  const std::string noun = nodes ? "node" : "element";
  // Each comma-separated item is one number or first-last, split at its first dash: in 1-2-3 the
  // last part 2-3 is no number, and an empty item between two commas is refused the same way. A
  // single number has first equal to last and single set, which selectNodes checks.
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
      return optionRefusal(name + ": '" + std::string(trimBlanks(item)) + "' is neither " +
                           (nodes ? "a node" : "an element") + " number nor a range such as 1-10");
    }
    // Both bounds are checked before their order, so 10-3 is refused as reversed with the hint
    // 3-10, while 0-3 is refused as outside 1..largest; with largest 0 every number is outside.
    for (const auto& [bound, written] : {std::pair{*first, firstText}, {*last, lastText}}) {
      if (bound < 1 || bound > largest) {
        return optionRefusal(name + ": " + noun + " " + boundText(written, bound) +
                             " is outside 1.." + std::to_string(largest));
      }
    }
    if (*last < *first) {
      return optionRefusal(name + ": the range " + std::string(trimBlanks(item)) +
                           " runs the wrong way: write it as " + std::to_string(*last) + "-" +
                           std::to_string(*first));
    }
    // The casts are exact because both bounds passed the 1..largest check.
    ranges.push_back({static_cast<int32_t>(*first), static_cast<int32_t>(*last),
                      dash == std::string_view::npos});
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return ranges;
}

Expected<std::vector<int32_t>> parseNumberList(std::string_view text, std::string_view what,
                                               int32_t largest) {
  // Refusals from both parsing and expansion name the option given in what.
  auto ranges = parseNumberRanges(text, what, largest);
  if (!ranges) return ranges.error();
  return expandRanges(*ranges, std::string(what));
}

Expected<std::vector<int32_t>> selectNodes(std::string_view text, const ModelData& model) {
  // all becomes one range 1..nodeCount, not marked single and exempt from the emptiness check. A
  // single node must itself be offered, and any other range must hold at least one offered node,
  // the scan stopping at the first it finds.
  const int32_t nodeCount = std::max(model.nodeCount, 0);
  const bool all = isAll(text);
  auto ranges = all ? Expected<std::vector<NumberRange>>(std::vector<NumberRange>{})
                    : parseNumberRanges(text, "--nodes", nodeCount);
  if (!ranges) return ranges.error();
  if (all && nodeCount > 0) ranges->push_back({1, nodeCount, false});
  for (const NumberRange& range : *ranges) {
    if (range.single && !isNodeOffered(model, range.first)) {
      return optionRefusal("--nodes: node " + std::to_string(range.first) +
                           " is not offered for selection: all its codes are non-zero");
    }
    bool holdsOffered = false;
    for (int64_t node = range.first; node <= range.last && !holdsOffered; ++node) {
      holdsOffered = isNodeOffered(model, static_cast<int32_t>(node));
    }
    if (!holdsOffered && !all) {
      return optionRefusal("--nodes: the range " + std::to_string(range.first) + "-" +
                           std::to_string(range.last) + " holds no node offered for selection");
    }
  }
  // Expansion then keeps only offered nodes: with node 2 fully coded, 1-4 gives 1, 3 and 4.
  auto nodes = expandRanges(*ranges, "--nodes");
  if (!nodes) return nodes.error();
  std::erase_if(*nodes, [&model](int32_t node) { return !isNodeOffered(model, node); });
  return nodes;
}

std::string batchUsage() {
  // The help shows the output rows, then the remaining rows, both drawn from kBatchRows so the
  // text follows the table.
  return "Usage: tav --workdir DIR OUTPUT... [OPTION...]\n"
         "       tav info --workdir DIR [--json]\n"
         "       tav collect [--list FILE] [DEMANDS.json ...] --out TABLE.csv\n"
         "                   [--stats STATS.csv] [--failed FAILED.csv]\n"
         "       tav serve --workdir DIR [--workdir DIR ...] [--suite LIST] [--port N]\n"
         "       tav --help | --version\n"
         "\n"
         "Writes the history report and the other outputs of the chosen nodes and elements\n"
         "over the time window from the model description and result files of the work\n"
         "directory DIR, all in one pass over the result files. At least one OUTPUT:\n" +
         optionHelp(OptionRows(kBatchRows).subspan(1, kOutputCount)) + "Options:\n" +
         optionHelp(OptionRows(kBatchRows).subspan(kOutputCount + 1)) +
         "LIST is comma-separated numbers and ranges, such as 5,117 or 1-10,15; a range\n"
         "takes the offered nodes inside it; all selects every offered node or element.\n"
         "A time is one number such as 1.5 or 2.5E-3; the start may not follow the end.\n"
         "tav info describes the work directory and checks its files (--json for scripts).\n"
         "tav collect merges the demand files of many runs into one table (a row per run).\n"
         "tav serve shows the results in a browser (tav serve --help: its options).\n"
         "Exit status: 0 report written, 1 file or model error, 2 bad command line or\n"
         "selection, 3 an element that belongs to no element group, 4 report written but\n"
         "console lines lost, 130 interrupted (Ctrl+C), 143 terminated; tav info: 0 when\n"
         "the files are consistent, 1 otherwise.\n";
}

Expected<CheckedBatch> checkBatch(const BatchOptions& options, const Platform& console) {
  const FileSystem& fileSystem = *console.fileSystem;
  // The steps run in order: the work directory and its files, the output paths checked by
  // checkOutputPaths against those files, the model, the floors, then the selection and the
  // window; the first fault ends the check.
  const std::string workDir = absolutePath(options.workDir);
  if (!fileSystem.isDirectory(workDir))
    return optionRefusal("work directory not found: " + workDir);
  auto files = findWorkFiles(workDir, fileSystem);
  if (!files) return files.error();
  RunOutputs outputs;
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    const std::string& given = options.outputs.paths[i];
    // An output not asked keeps an empty path, which later code reads as not asked.
    if (!given.empty()) outputs.paths[i] = outputPath(given);
  }
  Status distinct = checkOutputPaths(outputs, *files);
  if (!distinct.ok()) return distinct.error;

  auto model = readModel(fileSystem, files->model, kModelUnit);
  if (!model) return model.error();
  OutputChoices& choices = outputs.choices;
  // The floors and the drift limit are parsed only when an asked output uses --floors, the floors
  // against the model's node count.
  if (usedByAnAsked(outputs, "--floors")) {
    auto floors = parseFloorChoice(options.floors, options.storeyHeights, model->nodeCount);
    if (!floors) return floors.error();
    auto limit = parseDriftLimit(options.driftLimit);
    if (!limit) return limit.error();
    choices.floors = std::move(*floors);
    choices.driftLimit = *limit;
  }
  choices.label = options.label;
  choices.record = options.recordName;
  auto selection = batchSelection(options, *model);
  if (!selection) return selection.error();
  // Outputs that show no selection read the floors' nodes alone.
  bool floorsSuffice = true;
  // floorsSuffice stays true only when no asked output has needsSelection set.
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    if (kOutputs[i].needsSelection && !outputs.paths[i].empty()) floorsSuffice = false;
  }
  if (floorsSuffice) selection->floorNodes = choices.floors.nodes;
  if (auto refusal = checkSelection(*selection, *model, console.writeLine)) {
    // A refusal from checkSelection exits with status 2, the status the usage text gives for a bad
    // selection.
    return Error{std::string(refusal->text), 2};
  }
  // The batch command refuses what would be an empty window, as the dialog's checks do.
  if (auto refusal = checkWindowOrder(*selection)) return optionRefusal(refusal->text);
  auto window = prepareSteps(*model, *selection, *files);
  if (!window) return window.error();
  return CheckedBatch{std::move(*files), std::move(outputs), std::move(*model),
                      std::move(*selection), *window};
}

Status runBatch(const BatchOptions& options, const Platform& console,
                const StepProgress& progress) {
  // Every file is read through the console's file system; the files, model, selection and window
  // come from checkBatch.
  const FileSystem& fileSystem = *console.fileSystem;
  auto checked = checkBatch(options, console);
  if (!checked) return checked.error();
  const ModelData& model = checked->model;
  const Selection& selection = checked->selection;
  RunOutputs& outputs = checked->outputs;
  OutputChoices& choices = outputs.choices;
  const InfoTexts texts = buildInfoTexts(model);
  // --intensity serves only --demands, so the intensity, possibly computed from ground records, is
  // read only when a demand file is asked.
  if (usedByAnAsked(outputs, "--intensity")) {
    auto intensity = runIntensity(options, model, fileSystem);
    if (!intensity) return intensity.error();
    choices.intensity = std::move(*intensity);
  }
  // --damping serves both spectra outputs; spectra belong to the selected nodes, so an empty node
  // list is refused before any ground record is read.
  if (usedByAnAsked(outputs, "--damping")) {
    if (selection.selectedNodes.empty()) {
      return optionRefusal("--spectra and --spectra-plot need nodes (--nodes)");
    }
    auto spectra = spectraChoice(options, model, checked->window, fileSystem);
    if (!spectra) return spectra.error();
    choices.spectra = std::move(*spectra);
  }
  echoSelection(selection, model, texts, console.writeLine);
  // The copy keeps the caller's hooks but takes its interruption from the console.
  StepProgress hooks = progress;
  hooks.interrupted = console.interruption;
  const ReportRun run{model,          selection, texts, checked->window,
                      checked->files, outputs,   hooks, StepLoopTuning{.reading = options.reading}};
  // The note on result files that end early comes before the outputs; the closing lines follow
  // only when every output has been written.
  noteFilesEndingEarly(run, console.writeLine);
  Status written = writeOutputs(run);
  if (!written.ok()) return written;
  writeClosingLines(console, outputs, selection.isRomanian);
  return {};
}

}  // namespace tav
