/*
 * Runs the collect command: it gathers demand files from the command line and from an optional
 * --list file, reads each file once, builds the collected table and statistics, and adds profile,
 * acceptance, IDA and fragility outputs when these are asked for. runCollect goes through
 * namedInputs, checkOutputs, readSources, collectDemands, suiteCurves and suiteTexts, then
 * writeOutputs. A file that cannot be read becomes a DemandSource with a failure text instead of
 * an error; only a reader error whose status is not 1 stops the run. Every check of the platform's
 * interruption hook comes before any output is opened, and readCollectSources gives the sources
 * without the output checks or the tables.
 */
#include "driver/collect_command.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "model/text_util.h"
#include "platform/file_system.h"
#include "platform/output_writer.h"
#include "suite/demand_file_reader.h"
#include "suite/demand_table.h"
#include "suite/profile_plot.h"
#include "suite/profiles.h"
#include "suite/suite_curves.h"

namespace tav {

namespace {

// 0 means no interrupt, including when the platform has no hook. Any other value is used as the
// exit status.
int interruption(const Platform& platform) {
  return platform.interruption ? platform.interruption() : 0;
}

// `status` is the value interruption() returned, passed on as the exit status.
Error interrupted(int status) {
  return Error{"tav collect: interrupted before the outputs were written; none was written",
               status};
}

// Why a path cannot be read as an input, without opening it: a pipe or a device may never end.
std::optional<std::string> notAnInput(const FileSystem& files, const std::string& path) {
  if (files.isInputFile(path)) return std::nullopt;
  if (files.isDirectory(path)) return "it is a directory";
  if (isFile(path)) return "it is not a regular file (a pipe, a device or a socket)";
  // Any path that is not an input file, a directory or matched by isFile is reported as missing.
  return "the file is missing";
}

// A file read in pieces through the file system; an interrupt stops it with its status.
struct PieceReader {
  // Polled before every piece, so an interrupt can stop a long file partway through.
  const Platform* platform;
  InputFile file;
  // Bytes read so far, which is also where the next readAt starts.
  uint64_t offset = 0;
};

// The reader is held by shared_ptr, so every copy of the returned callback keeps it alive and
// advances the same offset. A negative readAt becomes an error with status 1, which readSource
// records as that file's failure.
JsonInput pieceInput(const std::shared_ptr<PieceReader>& reader) {
  return [reader](char* buffer, std::size_t size) -> Expected<std::size_t> {
    if (const int status = interruption(*reader->platform)) return interrupted(status);
    const FileSystem& files = *reader->file.system;
    const int64_t got = files.readAt(reader->file, reader->offset, buffer, size);
    if (got < 0) return Error{"it cannot be read: " + files.lastError(), 1};
    reader->offset += static_cast<uint64_t>(got);
    return static_cast<std::size_t>(got);
  };
}

// The run of one demand file, or why there is none; an interrupt is an error of its own.
Expected<DemandSource> readSource(const Platform& platform, const std::string& path) {
  DemandSource source;
  source.path = path;
  const FileSystem& files = *platform.fileSystem;
  // A missing, unreadable or unopenable file still returns a source, with `failure` set, so only
  // that file loses its row.
  if (auto why = notAnInput(files, path)) {
    source.failure = *why;
    return source;
  }
  auto file = files.openInput(path);
  if (!file) {
    source.failure = "it cannot be opened: " + file.error().message;
    return source;
  }
  auto reader = std::make_shared<PieceReader>(PieceReader{&platform, *file});
  auto run = readDemandStream(pieceInput(reader), path);
  // The file is closed before the result is examined, whether reading succeeded or not.
  files.closeInput(reader->file);
  if (run) {
    source.run = std::move(*run);
  } else if (run.error().exitStatus != 1) {
    return run.error();
  } else {
    source.failure = run.error().message;
  }
  return source;
}

// The whole text of the list, up to kLargestList bytes.
Expected<std::string> readList(const Platform& platform, const std::string& list) {
  const auto refused = [&list](const std::string& why) {
    return Error{"tav collect: the list " + list + " cannot be read: " + why, 1};
  };
  const FileSystem& files = *platform.fileSystem;
  if (auto why = notAnInput(files, list)) return refused(*why);
  auto file = files.openInput(list);
  if (!file) return refused("it cannot be opened: " + file.error().message);
  std::string text;
  Status status;
  char piece[1 << 16];
  // got starts at 1 so the loop runs at least once. Each read starts at text.size() and takes up
  // to 64 KiB, and the loop ends on a read of 0 bytes, an error, or text growing past
  // kLargestList. The size check comes after appending, so the text can overshoot the limit by up
  // to one piece before it is refused.
  for (int64_t got = 1; got > 0 && status.ok();) {
    got = files.readAt(*file, text.size(), piece, sizeof piece);
    if (got < 0) status = refused("it cannot be read: " + files.lastError());
    if (got > 0) text.append(piece, static_cast<std::size_t>(got));
    if (static_cast<int64_t>(text.size()) > kLargestList) {
      // Shifting right by 20 divides by 1 MiB and rounds down.
      status = refused("it is larger than " + std::to_string(kLargestList >> 20) +
                       " MiB, the most a list may be");
    }
  }
  // Reached on every path after a successful open, so the file is closed before an error is
  // returned.
  files.closeInput(*file);
  if (!status.ok()) return status.error;
  return text;
}

// The files a list names: one per line, blanks around it dropped; a byte-order mark before the
// first, empty lines and lines that begin with # are skipped.
Expected<std::vector<std::string>> listedFiles(const Platform& platform, const std::string& list) {
  auto text = readList(platform, list);
  if (!text) return text.error();
  std::vector<std::string> files;
  std::string_view rest = *text;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line without a newline is still read, because `rest` then becomes empty.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Drops the carriage return of a CRLF line ending.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trimBlanks(line);
    // # is tested after trimming, so "  # old" is skipped too. For example, "a.json\r\n  #
    // old\r\n\r\nb.json" gives a.json and b.json.
    if (!line.empty() && line.front() != '#') files.emplace_back(line);
  }
  return files;
}

// One key for every spelling of one file: the file's identity where it exists, else its
// absolute path made normal.
std::string fileKey(const std::string& path) {
  if (auto identity = fileIdentity(path)) return *identity;
  // Used when no identity is found, so two spellings such as "d/./a.json" and "d/a.json" still
  // give one key.
  return std::filesystem::path(absolutePath(path)).lexically_normal().string();
}

// Refuses an output path that repeats an earlier output, is the --list file, or is one of the
// inputs, matching by text or by isSameFile. Empty paths are outputs not asked for, and standard
// output may be named more than once. It runs before any input is read.
Status checkOutputs(const CollectOptions& options, const std::vector<std::string>& inputs) {
  const std::vector<const std::string*> outputs = collectOutputPaths(options);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::string& path = *outputs[i];
    if (path.empty() || isStandardOutput(path)) continue;
    // Each output is compared only with the ones before it, so each pair is checked once.
    for (std::size_t j = 0; j < i; ++j) {
      if (path == *outputs[j] || isSameFile(path, *outputs[j])) {
        return collectUsageError("the output file " + path + " is named twice");
      }
    }
    if (!options.list.empty() && (path == options.list || isSameFile(path, options.list))) {
      return collectUsageError("the output file " + path + " is the --list file");
    }
    for (const std::string& input : inputs) {
      if (path == input || isSameFile(path, input)) {
        return collectUsageError("the output file " + path + " is one of the demand files");
      }
    }
  }
  return {};
}

// `text` points at a string owned elsewhere, which must still exist when writeOutputs runs; in
// runCollect these are locals that last until the function returns.
struct CollectOutput {
  OutputName name;
  std::string path;
  const std::string* text;
};

// Opens every output before any is emptied or written, then writes and closes them all.
Status writeOutputs(const FileSystem& files, const std::vector<CollectOutput>& outputs) {
  std::vector<OutputRequest> requests;
  for (const CollectOutput& output : outputs) requests.push_back({output.name, output.path});
  auto opened = openWriters(files, requests);
  if (!opened) return opened.error();
  Status status;
  // After the first failure nothing more is appended, but every writer is still closed. The first
  // error is the one returned.
  for (std::size_t i = 0; i < opened->size(); ++i) {
    OutputWriter& file = (*opened)[i];
    if (status.ok()) appendBlock(file, outputs[i].text->data(), outputs[i].text->size());
    Status closed = closeWriter(file);
    if (status.ok() && !closed.ok()) status = closed;
  }
  return status;
}

// The inputs named, each file once however it was spelled.
Expected<std::vector<std::string>> namedInputs(const CollectOptions& options,
                                               const Platform& platform) {
  // Command-line files come first, followed by the listed files in the list's order.
  std::vector<std::string> paths = options.files;
  if (!options.list.empty()) {
    auto listed = listedFiles(platform, options.list);
    if (!listed) return listed.error();
    paths.insert(paths.end(), listed->begin(), listed->end());
  }
  std::vector<std::string> inputs;
  std::set<std::string> seen;
  for (const std::string& path : paths) {
    // A later spelling of the same file is dropped and the first kept, so "a.json" followed by
    // "./a.json" gives one input, "a.json".
    if (seen.insert(fileKey(path)).second) inputs.push_back(path);
  }
  return inputs;
}

Expected<std::vector<DemandSource>> readSources(const Platform& platform,
                                                const std::vector<std::string>& inputs) {
  std::vector<DemandSource> sources;
  sources.reserve(inputs.size());
  // Stops at the first error readSource returns, which is never a per-file failure. Sources stay
  // in the order of the inputs.
  for (const std::string& path : inputs) {
    auto source = readSource(platform, path);
    if (!source) return source.error();
    sources.push_back(std::move(*source));
  }
  return sources;
}

// The texts of the outputs beyond the table, made only when asked.
struct SuiteTexts {
  std::string profiles;
  std::string profilesPlot;
  Acceptance acceptance;
};

SuiteTexts suiteTexts(const CollectOptions& options, const DemandTables& tables) {
  SuiteTexts texts;
  const bool wanted =
      !options.profiles.empty() || !options.profilesPlot.empty() || !options.limits.empty();
  if (!wanted) return texts;
  const std::vector<Profile> profiles = heightProfiles(tables.rows);
  if (!options.profiles.empty()) texts.profiles = profilesCsv(profiles);
  if (!options.profilesPlot.empty()) {
    std::vector<std::string> labels;
    for (const RunDemands* run : tables.rows) labels.push_back(run->label);
    texts.profilesPlot = profilesSvg(profiles, labels, options.limits);
  }
  // Acceptance is computed whenever limits are given, even without an --acceptance file, because
  // runCollect prints its verdict.
  if (!options.limits.empty()) {
    texts.acceptance = acceptProfiles(profiles, options.limits, options.accept);
  }
  return texts;
}

// Each curve flag is true exactly when that output's path is non-empty.
CurveChoices curveChoices(const CollectOptions& options) {
  CurveChoices choices;
  choices.idaDemand = options.idaDemand;
  choices.collapse = options.collapse;
  choices.states = options.states;
  choices.ida = !options.ida.empty();
  choices.idaPlot = !options.idaPlot.empty();
  choices.fragility = !options.fragilityOut.empty();
  choices.fragilityPlot = !options.fragilityPlot.empty();
  return choices;
}

void warnFailures(const std::vector<DemandSource>& sources, const Platform& platform) {
  // Two passes: first the unreadable files, then the readable runs that are incomplete and did not
  // collapse. Collapsed runs get no warning here.
  for (const DemandSource& source : sources) {
    if (!source.run)
      platform.errorLine("tav collect: no row for " + source.path + ": " + source.failure);
  }
  for (const DemandSource& source : sources) {
    if (source.run && !source.run->complete && !isCollapse(*source.run)) {
      platform.errorLine("tav collect: no row for " + source.path + ": the run is incomplete");
    }
  }
}

}  // namespace

Expected<std::vector<DemandSource>> readCollectSources(const CollectOptions& options,
                                                       const Platform& platform) {
  auto inputs = namedInputs(options, platform);
  if (!inputs) return inputs.error();
  return readSources(platform, *inputs);
}

Status runCollect(const CollectOptions& options, const Platform& platform) {
  auto inputs = namedInputs(options, platform);
  if (!inputs) return inputs.error();
  // Output clashes are refused before any demand file is read.
  Status distinct = checkOutputs(options, *inputs);
  if (!distinct.ok()) return distinct;
  auto sources = readSources(platform, *inputs);
  if (!sources) return sources.error();
  auto tables = collectDemands(*sources);
  if (!tables) return tables.error();
  // The last check for an interrupt, made after the tables and before the curves and writing.
  if (const int status = interruption(platform)) return interrupted(status);

  auto curves = suiteCurves(*sources, curveChoices(options));
  if (!curves) return curves.error();
  const SuiteTexts suite = suiteTexts(options, *tables);
  // The order here is the order in which outputs are opened and written. Entries with an empty
  // path are dropped just below.
  const CollectOutput asked[] = {
      {{"the collected table", "the collected table file", 0}, options.out, &tables->table},
      {{"the statistics", "the statistics file", 0}, options.stats, &tables->stats},
      {{"the failed list", "the failed list file", 0}, options.failed, &tables->failed},
      {{"the profiles", "the profiles file", 0}, options.profiles, &suite.profiles},
      {{"the profiles' picture", "the profiles' picture file", 0},
       options.profilesPlot,
       &suite.profilesPlot},
      {{"the acceptance table", "the acceptance table file", 0},
       options.acceptance,
       &suite.acceptance.table},
      {{"the IDA table", "the IDA table file", 0}, options.ida, &curves->idaCsv},
      {{"the IDA picture", "the IDA picture file", 0}, options.idaPlot, &curves->idaSvg},
      {{"the fragility table", "the fragility table file", 0},
       options.fragilityOut,
       &curves->fragilityCsv},
      {{"the fragility picture", "the fragility picture file", 0},
       options.fragilityPlot,
       &curves->fragilitySvg},
  };
  std::vector<CollectOutput> outputs;
  for (const CollectOutput& output : asked) {
    if (!output.path.empty()) outputs.push_back(output);
  }
  Status written = writeOutputs(*platform.fileSystem, outputs);
  if (!written.ok()) return written;
  // For example, "tav collect: 18 of 20 runs in out.csv".
  std::string closing = "tav collect: " + std::to_string(tables->rows.size()) + " of " +
                        std::to_string(inputs->size()) + " runs in " +
                        (isStandardOutput(options.out) ? "standard output" : options.out);
  if (tables->collapsedCount > 0) {
    closing += "; " + std::to_string(tables->collapsedCount) +
               " collapsed (stopped early), counted in the IDA curves and fragility functions";
  }
  platform.writeLine(closing);
  for (const std::string& line : curves->fitted) platform.writeLine(line);
  if (!options.limits.empty()) platform.writeLine(suite.acceptance.verdict);
  for (const std::string& line : curves->refused) platform.errorLine(line);
  // Success requires that every run gave a row and no damage state was refused. For example, 2
  // refused out of 5 states gives "no fragility function for 2 of 5 damage states" with status 1.
  if (tables->failedCount == 0) {
    if (curves->refused.empty()) return {};
    return Error{"tav collect: no fragility function for " +
                     std::to_string(curves->refused.size()) + " of " +
                     std::to_string(options.states.size()) + " damage states",
                 1};
  }
  // When runs failed, the warnings come after the outputs are written, and the status is 1 whether
  // or not any curves were also refused.
  warnFailures(*sources, platform);
  return Error{"tav collect: " + std::to_string(tables->failedCount) + " of " +
                   std::to_string(inputs->size()) + " runs gave no row" +
                   (options.failed.empty() ? "" : "; they are listed in " + options.failed),
               1};
}

}  // namespace tav
