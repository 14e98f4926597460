#include "driver/run_outputs.h"

#include <filesystem>
#include <utility>

#include "driver/report_run.h"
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
  for (std::size_t i = 0; i < kOutputKinds; ++i) {
    const OutputEntry& entry = kOutputEntries[i];
    const std::string& path = outputs.*entry.path;
    if (isStandardOutput(path) && entry.kind != OutputKind::report) {
      return Error{"tav: only the report can go to standard output (-); name a file for " +
                       std::string(entry.name.title),
                   2};
    }
    if (path.empty() || isStandardOutput(path)) continue;
    Status distinct = checkNotInput(entry.name, path, files);
    if (!distinct.ok()) return distinct;
    for (std::size_t j = 0; j < i; ++j) {
      const OutputEntry& other = kOutputEntries[j];
      if (namesSameFile(path, outputs.*other.path)) {
        return Error{std::string(entry.name.file) + " " + path + " is " +
                         std::string(other.name.file) + " as well; give each output its own file",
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
  for (const OutputEntry& entry : kOutputEntries) {
    if (!(outputs.*entry.path).empty()) requests.push_back({entry.name, outputs.*entry.path});
  }
  auto writers = openWriters(requests);
  if (!writers) return writers.error();
  OpenOutputs open;
  std::size_t next = 0;
  for (const OutputEntry& entry : kOutputEntries) {
    if ((outputs.*entry.path).empty()) continue;
    open.writers[static_cast<std::size_t>(entry.kind)] = std::move((*writers)[next++]);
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
