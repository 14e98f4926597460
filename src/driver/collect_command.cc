#include "driver/collect_command.h"

#include <algorithm>
#include <optional>
#include <set>

#include "model/option_table.h"
#include "model/text_util.h"
#include "platform/file_system.h"
#include "platform/output_writer.h"
#include "suite/demand_file_reader.h"
#include "suite/demand_table.h"

namespace tav {

namespace {

constexpr std::string_view kCollectUsage =
    "Usage: tav collect [--list FILE] [DEMANDS.json ...] --out TABLE.csv [--stats STATS.csv]\n"
    "                   [--failed FAILED.csv]";

constexpr OptionRow kCollectRows[] = {
    valueOption("--list", "FILE", "a file naming demand files, one per line"),
    valueOption("--out", "TABLE.csv", "the table: a row per complete run"),
    valueOption("--stats", "STATS.csv", "the statistics of every column over the runs"),
    valueOption("--failed", "FAILED.csv", "the runs that gave no row, and why"),
    flagOption("--help", "this text", "-h"),
};

constexpr std::size_t row(std::string_view name) {
  return optionIndex(kCollectRows, name);
}

Error collectUsageError(const std::string& message) {
  return Error{"tav collect: " + message + "\n" + std::string(kCollectUsage), 2};
}

// A demand file is small; one larger than this is not one.
constexpr int64_t kLargestDemandFile = int64_t{64} << 20;

// The whole text of a file, or why it cannot be had.
Expected<std::string> readWholeFile(const std::string& path) {
  if (!isFile(path)) {
    return Error{isDirectory(path) ? "it is a directory" : "the file is missing", 1};
  }
  auto file = openInput(path);
  if (!file) return Error{"it cannot be opened: " + lastSystemError(), 1};
  const int64_t size = fileSize(*file);
  std::string text;
  Status status;
  if (size < 0 || size > kLargestDemandFile) {
    status = Error{"it is not a demand file: " + std::to_string(size) + " bytes", 1};
  } else {
    text.resize(static_cast<std::size_t>(size));
    if (readAt(*file, 0, text.data(), text.size()) != size) {
      status = Error{"it cannot be read: " + lastSystemError(), 1};
    }
  }
  closeInput(*file);
  if (!status.ok()) return status.error;
  return text;
}

DemandSource readSource(const std::string& path) {
  DemandSource source;
  source.path = path;
  auto text = readWholeFile(path);
  if (!text) {
    source.failure = text.error().message;
    return source;
  }
  auto run = readDemandFile(*text, path);
  if (run) {
    source.run = std::move(*run);
  } else {
    source.failure = run.error().message;
  }
  return source;
}

// The files a list names: one per line, blanks around it dropped; empty lines and lines that
// begin with # are skipped.
Expected<std::vector<std::string>> listedFiles(const std::string& list) {
  auto text = readWholeFile(list);
  if (!text)
    return Error{"tav collect: the list " + list + " cannot be read: " + text.error().message, 1};
  std::vector<std::string> files;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trimBlanks(line);
    if (!line.empty() && line.front() != '#') files.emplace_back(line);
  }
  return files;
}

Status checkOutputs(const CollectOptions& options, const std::vector<std::string>& inputs) {
  const std::string* outputs[] = {&options.out, &options.stats, &options.failed};
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    const std::string& path = *outputs[i];
    if (path.empty()) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (path == *outputs[j] || isSameFile(path, *outputs[j])) {
        return collectUsageError("the output file " + path + " is named twice");
      }
    }
    for (const std::string& input : inputs) {
      if (path == input || isSameFile(path, input)) {
        return collectUsageError("the output file " + path + " is one of the demand files");
      }
    }
  }
  return {};
}

// Opens every output before any is emptied or written, then writes and closes them all.
Status writeOutputs(const std::vector<std::pair<std::string, const std::string*>>& outputs) {
  std::vector<OutputRequest> requests;
  for (const auto& [path, text] : outputs) {
    requests.push_back({{"the collected table", "the collected table file", 0}, path});
  }
  auto files = openWriters(nativeFileSystem(), requests);
  if (!files) return files.error();
  Status status;
  for (std::size_t i = 0; i < files->size(); ++i) {
    OutputWriter& file = (*files)[i];
    if (status.ok()) appendBlock(file, outputs[i].second->data(), outputs[i].second->size());
    Status closed = closeWriter(file);
    if (status.ok() && !closed.ok()) status = closed;
  }
  return status;
}

}  // namespace

Expected<CollectOptions> parseCollectArguments(const std::vector<std::string>& arguments) {
  auto parsed = parseOptions(kCollectRows, arguments, true);
  if (!parsed) return collectUsageError(parsed.error().message);
  CollectOptions options;
  options.files = parsed->operands;
  options.list = std::string(trimTrailing(parsed->value(row("--list"))));
  options.out = std::string(trimTrailing(parsed->value(row("--out"))));
  options.stats = std::string(trimTrailing(parsed->value(row("--stats"))));
  options.failed = std::string(trimTrailing(parsed->value(row("--failed"))));
  options.help = parsed->given(row("--help"));
  if (options.help) return options;
  if (options.out.empty()) return collectUsageError("--out is required");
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

Status runCollect(const CollectOptions& options, const std::function<void(std::string_view)>& say,
                  const std::function<void(std::string_view)>& warn) {
  std::vector<std::string> paths = options.files;
  if (!options.list.empty()) {
    auto listed = listedFiles(options.list);
    if (!listed) return listed.error();
    paths.insert(paths.end(), listed->begin(), listed->end());
  }
  // A file named twice is one run, however it was spelled.
  std::vector<std::string> inputs;
  std::set<std::string> seen;
  for (const std::string& path : paths) {
    if (seen.insert(absolutePath(path)).second) inputs.push_back(path);
  }
  Status distinct = checkOutputs(options, inputs);
  if (!distinct.ok()) return distinct;
  std::vector<DemandSource> sources;
  sources.reserve(inputs.size());
  for (const std::string& path : inputs) sources.push_back(readSource(path));
  auto tables = collectDemands(sources);
  if (!tables) return tables.error();

  std::vector<std::pair<std::string, const std::string*>> outputs = {{options.out, &tables->table}};
  if (!options.stats.empty()) outputs.emplace_back(options.stats, &tables->stats);
  if (!options.failed.empty()) outputs.emplace_back(options.failed, &tables->failed);
  Status written = writeOutputs(outputs);
  if (!written.ok()) return written;
  const int64_t rows = static_cast<int64_t>(inputs.size()) - tables->failedCount;
  say("tav collect: " + std::to_string(rows) + " of " + std::to_string(inputs.size()) +
      " runs in " + options.out);
  if (tables->failedCount == 0) return {};
  for (const DemandSource& source : sources) {
    if (!source.run) warn("tav collect: no row for " + source.path + ": " + source.failure);
  }
  for (const DemandSource& source : sources) {
    if (source.run && !source.run->complete) {
      warn("tav collect: no row for " + source.path + ": the run is incomplete");
    }
  }
  return Error{"tav collect: " + std::to_string(tables->failedCount) + " of " +
                   std::to_string(inputs.size()) + " runs gave no row" +
                   (options.failed.empty() ? "" : "; they are listed in " + options.failed),
               1};
}

}  // namespace tav
