#include "driver/batch.h"

#include <algorithm>
#include <charconv>

#include "dialogs/number_entry.h"
#include "dialogs/selection_checks.h"
#include "driver/report_run.h"
#include "model/file_errors.h"
#include "model/info_texts.h"
#include "model/model_reader.h"
#include "model/number_format.h"
#include "model/text_util.h"
#include "platform/file_system.h"

namespace tav {

namespace {

Error usageError(const std::string& message) {
  return Error{"tav: " + message + "\nTry 'tav --help' for more information.", 2};
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<int32_t> parsePositive(std::string_view text) {
  text = trimBlanks(text);
  int32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || text[0] == '-' || result.ec != std::errc() ||
      result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Largest selection a report is written for: beyond it the lists alone would take gigabytes.
constexpr int64_t kMostSelected = int64_t{1} << 27;

// The numbers of overlapping ranges, ascending and each once.
Expected<std::vector<int32_t>> expandRanges(std::vector<std::pair<int32_t, int32_t>> ranges,
                                            const std::string& name) {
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

// An option that takes a value; each may be given once.
struct ValueOption {
  std::string_view name;
  Status (*set)(BatchOptions& options, const std::string& value);
};

const ValueOption kValueOptions[] = {
    {"--workdir", [](BatchOptions& o, const std::string& v) { return (o.workDir = v, Status{}); }},
    {"--report", [](BatchOptions& o, const std::string& v) { return (o.report = v, Status{}); }},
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

// A time option's text, read whole: nothing when it is absent or blank, so the default holds.
Expected<std::optional<float>> timeOption(const std::optional<std::string>& text,
                                          std::string_view name) {
  if (!text || trimBlanks(*text).empty()) return std::optional<float>();
  const std::optional<float> time = timeFromWholeText(*text);
  if (!time) {
    return usageError(std::string(name) + ": '" + *text +
                      "' is not a time in seconds such as 1.5 or 2.5E-3");
  }
  return time;
}

std::string timeText(float time) {
  return std::string(trimTrailing(numberText(time, FieldKind::G14_7)));
}

// The batch command refuses what would be an empty window, which the dialog lets through.
Status checkWindowOrder(const Selection& selection) {
  if (selection.tStart <= selection.tEnd) return {};
  return usageError("the start time " + timeText(selection.tStart) + " is after the end time " +
                    timeText(selection.tEnd) + ": the window holds no step");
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
  options.report = std::string(trimTrailing(options.report));
  if (options.workDir.empty()) return usageError("--workdir is required");
  if (options.report.empty()) return usageError("--report is required");
  return options;
}

Expected<Selection> batchSelection(const BatchOptions& options, const ModelData& model) {
  Selection selection;
  auto nodes = parseNumberList(options.nodes, "--nodes", std::max(model.nodeCount, 0));
  if (!nodes) return nodes.error();
  for (int32_t node : *nodes) {
    if (!isNodeOffered(model, node)) {
      return usageError("--nodes: node " + std::to_string(node) +
                        " is not offered for selection: all its codes are non-zero");
    }
  }
  auto elements = parseNumberList(options.elements, "--elements", std::max(model.elementCount, 0));
  if (!elements) return elements.error();
  auto start = timeOption(options.start, "--start");
  if (!start) return start.error();
  auto end = timeOption(options.end, "--end");
  if (!end) return end.error();
  selection.selectedNodes = std::move(*nodes);
  selection.selectedElements = std::move(*elements);
  selection.tStart = start->value_or(0.0f);
  // Without an end the window ends at TT itself, not at the dialog's shorter text of it.
  selection.tEnd = end->value_or(model.TT);
  return selection;
}

Expected<std::vector<int32_t>> parseNumberList(std::string_view text, std::string_view what,
                                               int32_t largest) {
  std::vector<std::pair<int32_t, int32_t>> ranges;
  if (trimBlanks(text).empty()) return std::vector<int32_t>();
  const std::string name(what);
  const bool nodes = name == "--nodes";
  const std::string noun = nodes ? "node" : "element";
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const std::size_t dash = item.find('-');
    const auto first = parsePositive(item.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : parsePositive(item.substr(dash + 1));
    if (!first || !last || *last < *first) {
      return usageError(name + ": '" + std::string(trimBlanks(item)) + "' is neither " +
                        (nodes ? "a node" : "an element") + " number nor a range such as 1-10");
    }
    for (const int32_t bound : {*first, *last}) {
      if (bound < 1 || bound > largest) {
        return usageError(name + ": " + noun + " " + std::to_string(bound) + " is outside 1.." +
                          std::to_string(largest));
      }
    }
    ranges.emplace_back(*first, *last);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return expandRanges(std::move(ranges), name);
}

std::string batchUsage() {
  return "Usage: tav --workdir DIR --report FILE [--nodes LIST] [--elements LIST]\n"
         "           [--start SECONDS] [--end SECONDS] [--language english|romanian]\n"
         "           [--read blocks|mapped]\n"
         "       tav --help | --version\n"
         "\n"
         "Writes the history report of the chosen nodes and elements over the time window\n"
         "from the model description and result files of the work directory DIR.\n"
         "LIST is comma-separated numbers and ranges, such as 5,117 or 1-10,15.\n"
         "Times default to 0.0 and the analysed duration TT; the language to the model's.\n"
         "A time is one number such as 1.5 or 2.5E-3; the start may not follow the end.\n"
         "--read mapped reads the result files through windows mapped into memory instead\n"
         "of positioned reads (blocks, the default); it is faster on some machines.\n"
         "Exit status: 0 report written, 1 file or model error, 2 bad command line or\n"
         "selection, 3 an element that belongs to no element group.\n";
}

Status runBatch(const BatchOptions& options, const Platform& console,
                const StepProgress& progress) {
  const std::string workDir = absolutePath(options.workDir);
  if (!isDirectory(workDir)) return usageError("work directory not found: " + workDir);
  auto files = findWorkFiles(workDir);
  if (!files) return files.error();
  const std::string reportPath = absolutePath(options.report);
  Status distinct = checkReportPath(reportPath, *files);
  if (!distinct.ok()) return distinct;

  auto model = readModel(files->model, kModelUnit);
  if (!model) return model.error();
  if (options.language) setLanguage(*model, *options.language);
  const InfoTexts texts = buildInfoTexts(*model);
  auto selection = batchSelection(options, *model);
  if (!selection) return selection.error();
  if (auto refusal = checkSelection(*selection, *model, console)) {
    return Error{std::string(refusal->text), 2};
  }
  Status ordered = checkWindowOrder(*selection);
  if (!ordered.ok()) return ordered;
  auto window = prepareSteps(*model, *selection, *files);
  if (!window) return window.error();

  echoSelection(*selection, *model, texts, console);
  Status written = writeReport(*model, *selection, texts, *window, *files, reportPath, progress,
                               StepLoopTuning{.reading = options.reading});
  if (!written.ok()) return written;
  writeClosingLines(console, reportPath, model->isRomanian);
  return {};
}

}  // namespace tav
