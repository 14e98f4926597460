#include "driver/run_outputs.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "driver/work_files.h"
#include "model/text_util.h"
#include "model/utf8_path.h"
#include "platform/file_system.h"

namespace tav {

namespace {

// A folder resolved through its links as far as it exists, so that two spellings of one folder,
// or a link to it, give the same text even for a file that is not there yet.
std::string canonicalFolder(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path folder = path.parent_path();
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, error);
  return utf8PathText(error ? folder.lexically_normal() : canonical);
}

bool isSameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  return isSameFile(utf8PathText(a.parent_path()), utf8PathText(b.parent_path())) ||
         canonicalFolder(a) == canonicalFolder(b);
}

// Two outputs are one file when they are the same existing file, or the same name (as the file
// system compares names) in the same folder.
bool namesSameFile(const std::string& a, const std::string& b) {
  if (a == b || isSameFile(a, b)) return true;
  const std::filesystem::path first = utf8Path(a);
  const std::filesystem::path second = utf8Path(b);
  return isSameEntryName(utf8PathText(first.filename()), utf8PathText(second.filename())) &&
         isSameFolder(first, second);
}

// The inputs are found whatever the letter case of their names, so an output in the work
// directory named like an input in another case is refused too: where the file system ignores
// case it is the input, and elsewhere it would take the input's place at the next run.
bool namesInput(const std::string& path, const std::string& input) {
  if (isSameFile(path, input)) return true;
  const std::filesystem::path output = utf8Path(path);
  const std::filesystem::path found = utf8Path(input);
  return equalIgnoringAsciiCase(utf8PathText(output.filename()), utf8PathText(found.filename())) &&
         isSameFolder(output, found);
}

}  // namespace

std::string outputPath(const std::string& given) {
  return isStandardOutput(given) ? given : absolutePath(given);
}

Status checkNotInput(const OutputName& name, const std::string& path, const WorkFiles& files) {
  for (const RequiredFile& required : kRequiredFiles) {
    const std::string& input = files.*required.path;
    if (namesInput(path, input)) {
      return Error{std::string(name.file) + " " + path + " is the input file " + input +
                       ", which is never written; choose another " +
                       std::string(name.file.substr(name.file.find(' ') + 1)),
                   2};
    }
  }
  return {};
}

Status checkOutputPaths(const RunOutputs& outputs, const WorkFiles& files) {
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    const OutputUnit& unit = kOutputs[i];
    const std::string& path = outputs.paths[i];
    if (isStandardOutput(path) && !unit.mayBeStandardOutput) {
      return Error{"tav: only the report can go to standard output (-); name a file for " +
                       std::string(unit.name.title),
                   2};
    }
    if (path.empty() || isStandardOutput(path)) continue;
    Status distinct = checkNotInput(unit.name, path, files);
    if (!distinct.ok()) return distinct;
    for (std::size_t j = 0; j < i; ++j) {
      if (namesSameFile(path, outputs.paths[j])) {
        return Error{std::string(unit.name.file) + " " + path + " is " +
                         std::string(kOutputs[j].name.file) +
                         " as well; give each output its own file",
                     2};
      }
    }
  }
  return {};
}

Expected<OpenOutputs> openOutputs(const RunOutputs& outputs, const WorkFiles& files) {
  Status checked = checkOutputPaths(outputs, files);
  if (!checked.ok()) return checked.error;
  std::vector<OutputRequest> requests;
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    if (!outputs.paths[i].empty()) requests.push_back({kOutputs[i].name, outputs.paths[i]});
  }
  auto writers = openWriters(*files.system, requests);
  if (!writers) return writers.error();
  OpenOutputs open;
  std::size_t next = 0;
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    if (!outputs.paths[i].empty()) open.writers[i] = std::move((*writers)[next++]);
  }
  return open;
}

Status closeOutputs(OpenOutputs& open, Status status) {
  for (std::optional<OutputWriter>& writer : open.writers) {
    if (!writer) continue;
    Status closed = closeWriter(*writer);
    if (status.ok() && !closed.ok()) status = closed;
  }
  return status;
}

}  // namespace tav

namespace tav {

std::string outputsHold(const RunOutputs& outputs) {
  std::vector<std::string> titles;
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    const std::string& path = outputs.paths[i];
    const OutputName& name = kOutputs[i].name;
    if (path.empty()) continue;
    titles.push_back(isStandardOutput(path) ? std::string(name.title) + " (standard output)"
                                            : outputPlace(name, path));
  }
  std::string text;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    text += i == 0 ? "" : i + 1 == titles.size() ? ", and " : ", ";
    text += titles[i];
  }
  return text + (titles.size() == 1 ? ", holds" : ", hold");
}

namespace {

std::string stepsText(int64_t firstStep, int64_t last) {
  return last < firstStep ? std::string("no step")
                          : "steps " + std::to_string(firstStep) + " to " + std::to_string(last);
}

// Whether an output written step by step holds bytes after its last whole step.
bool holdsAPart(const OutputWriter& writer) {
  const uint64_t end =
      writer.stepEnds.empty() ? writer.storedEnd.position : writer.stepEnds.back().position;
  return writtenEnd(writer) > end;
}

std::string introduction(const OpenOutputs& open, const PassEnd& end) {
  const std::string window =
      " of the window " + std::to_string(end.firstStep) + " to " + std::to_string(end.lastStep);
  if (end.cutStep != kNoStep) {
    const auto count = std::count_if(open.writers.begin(), open.writers.end(),
                                     [](const auto& writer) { return writer.has_value(); });
    return "tav: the run stopped in step " + std::to_string(end.cutStep) + window +
           (count == 1 ? "; the output holds:" : "; the outputs hold:");
  }
  // Every output was given the same steps; the step-by-step ones know which.
  int64_t given = end.lastSeen;
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    if (open.writers[i] && end.perStep[i]) given = lastStepGiven(*open.writers[i]);
  }
  return "tav: every output was given " + stepsText(end.firstStep, given) + window + ", and holds:";
}

std::string heldBy(std::size_t output, const OutputWriter& writer, const PassEnd& end) {
  const bool cut = end.cutStep != kNoStep;
  const OutputHeld& held = end.held[output];
  const bool perStep = end.perStep[output];
  // A text written once the steps are read holds none of them when its own write failed.
  if (!perStep && !writer.status.ok()) {
    return (writer.file.written == 0 ? std::string("nothing") : "a part of its text only") +
           ", and it may end inside a line";
  }
  int64_t whole = perStep ? lastWholeStep(writer) : held.lastStep;
  bool part =
      cut && (perStep ? holdsAPart(writer) : !held.wholeStepsOnly && held.lastStep == end.cutStep);
  if (cut && !perStep) whole = std::min(whole, end.cutStep - 1);
  std::string text = stepsText(end.firstStep, whole);
  if (perStep) text += " whole";
  if (part) text += ", then a part of step " + std::to_string(end.cutStep);
  if (!writer.status.ok() || writer.mayEndInsideStep) text += ", and it may end inside a line";
  return text;
}

}  // namespace

Error withStepsHeld(const Error& failure, const OpenOutputs& open, const PassEnd& end) {
  std::string text = failure.message + "\n" + introduction(open, end);
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    const auto& writer = open.writers[i];
    if (!writer) continue;
    text +=
        "\n " + outputPlace(kOutputs[i].name, writer->file.path) + ": " + heldBy(i, *writer, end);
  }
  return Error{text, failure.exitStatus};
}

}  // namespace tav
