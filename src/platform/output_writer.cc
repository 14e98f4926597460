/*
 * Opens all of a run's outputs together and writes each one through a one-mebibyte buffer. The
 * first failed write is kept in the writer's status, which stops later writes. openWriters opens
 * every file before it empties any, so a refused output leaves each existing file as it was.
 * Alongside the bytes, the writer tracks step ends: markStepEnd records positions, flushing moves
 * those the file already holds into storedEnd, and lastWholeStep and returnToLastStepEnd use them
 * to find or restore the last whole step. A writer whose handle is negative never flushes, and its
 * buffer grows as text in memory.
 */
#include "platform/output_writer.h"

#include <algorithm>
#include <cstring>

#include "model/file_errors.h"

namespace tav {

namespace {

constexpr std::size_t kOutputBufferSize = std::size_t{1} << 20;

// The file system that opened the file writes it; a file opened by no record is the system's.
const FileSystem& systemOf(const OutputFile& file) {
  // A file that records no system is written through nativeFileSystem.
  return file.system != nullptr ? *file.system : nativeFileSystem();
}

// The report keeps the file layer's form "write error, unit 2, file P"; the other outputs have
// no unit and say which output failed.
void keepWriteError(OutputWriter& writer, const Status& written) {
  // Only the first failure is kept; a success, or any failure after the first, changes nothing.
  if (written.ok() || !writer.status.ok()) return;
  const OutputName& name = writer.name;
  writer.status =
      name.unit != 0
          ? Status(fileError("write error", name.unit, writer.file.path, written.error.message))
          : Status(Error{"write error in " + outputPlace(name, writer.file.path) + ": " +
                             written.error.message,
                         1});
}

}  // namespace

std::string outputPlace(const OutputName& name, const std::string& path) {
  return std::string(name.title) +
         (name.unit != 0 ? unitAndFile(name.unit, path) : ", file " + path);
}

Error outputOpenError(const OutputName& name, const std::string& path, const std::string& reason) {
  return Error{"cannot open " + outputPlace(name, path) + ": " + reason, 1};
}

namespace {

void abandonAll(std::vector<OutputFile>& files) {
  // Each file is abandoned through its own system, which removes the files this run created.
  for (OutputFile& file : files) systemOf(file).abandonOutput(file);
}

}  // namespace

Expected<std::vector<OutputWriter>> openWriters(const FileSystem& system,
                                                const std::vector<OutputRequest>& requests) {
  // Every file is opened and locked first; none is emptied while another may still be refused.
  std::vector<OutputFile> opened;
  for (const OutputRequest& request : requests) {
    // The path "-" opens standard output rather than a file.
    auto file = isStandardOutput(request.path) ? system.openStandardOutput()
                                               : system.openOutput(request.path);
    if (!file) {
      // Files opened so far are released before the error is returned, so a refusal leaves nothing
      // locked or newly created.
      abandonAll(opened);
      return outputOpenError(request.name, request.path, file.error().message);
    }
    opened.push_back(std::move(*file));
  }
  for (std::size_t i = 0; i < opened.size(); ++i) {
    // Standard output is never emptied.
    if (isStandardOutput(requests[i].path)) continue;
    Status emptied = systemOf(opened[i]).emptyOutput(opened[i]);
    if (!emptied.ok()) {
      // A failed emptying releases every opened file before the error is reported.
      abandonAll(opened);
      return outputOpenError(requests[i].name, requests[i].path, emptied.error.message);
    }
  }
  std::vector<OutputWriter> writers(opened.size());
  for (std::size_t i = 0; i < opened.size(); ++i) {
    writers[i].name = requests[i].name;
    writers[i].file = std::move(opened[i]);
    // The buffer gets its full size up front, so appends fill it without growing until the
    // mebibyte is used.
    writers[i].buffer.resize(kOutputBufferSize);
  }
  return writers;
}

namespace {

// Step ends the file now holds need no keeping but the last one.
void forgetStoredEnds(OutputWriter& writer) {
  auto& ends = writer.stepEnds;
  std::size_t stored = 0;
  while (stored < ends.size() && ends[stored].position <= writer.file.written) ++stored;
  if (stored == 0) return;
  // The last stored end becomes storedEnd, so one end known to be in the file survives the erase.
  writer.storedEnd = ends[stored - 1];
  ends.erase(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(stored));
}

}  // namespace

namespace {

// Writes the buffer out; a failure is kept in the writer's status, which stops later writes.
void flushBuffer(OutputWriter& writer) {
  if (writer.used > 0 && writer.status.ok()) {
    keepWriteError(writer,
                   systemOf(writer.file).writeAll(writer.file, writer.buffer.data(), writer.used));
    // Step ends are retired only after a successful write; after a failure they stay, so
    // lastWholeStep can compare them with `written`.
    if (writer.status.ok()) forgetStoredEnds(writer);
  }
  // used is reset even when the write was skipped or failed, so a failed writer keeps discarding
  // the bytes it is given.
  writer.used = 0;
}

}  // namespace

Status flushWriter(OutputWriter& writer) {
  flushBuffer(writer);
  return writer.status;
}

int64_t lastWholeStep(const OutputWriter& writer) {
  // A sound writer holds every byte given to it; after a failure it holds only the bytes written.
  // With ends at 100 and 250 and written at 180, the step that ends at 100 is returned.
  const uint64_t held = writer.status.ok() ? writtenEnd(writer) : writer.file.written;
  for (auto end = writer.stepEnds.rbegin(); end != writer.stepEnds.rend(); ++end) {
    if (end->position <= held) return end->step;
  }
  // With no step end in reach, storedEnd decides; its default step is kNoStep.
  return writer.storedEnd.position <= held ? writer.storedEnd.step : kNoStep;
}

bool returnToLastStepEnd(OutputWriter& writer) {
  const StepEnd last = writer.stepEnds.empty() ? writer.storedEnd : writer.stepEnds.back();
  // An end that lies in the buffer is reached by cutting `used` back, without touching the file:
  // with the end at 500 and written at 400, `used` becomes 100.
  if (last.position >= writer.file.written) {
    writer.used = static_cast<std::size_t>(last.position - writer.file.written);
    return true;
  }
  // Otherwise the file already holds bytes past the end, so the buffer is dropped and the file is
  // cut back to the end's position.
  writer.used = 0;
  // mayEndInsideStep records that the cut failed, as on a pipe, so the file may end partway
  // through a step.
  writer.mayEndInsideStep = !systemOf(writer.file).truncateOutput(writer.file, last.position).ok();
  return !writer.mayEndInsideStep;
}

Status closeWriter(OutputWriter& writer) {
  flushBuffer(writer);
  // A failed close is kept like a failed write, but only when no earlier failure was kept.
  keepWriteError(writer, systemOf(writer.file).closeOutput(writer.file));
  return writer.status;
}

char* reserveBytes(OutputWriter& writer, std::size_t size) {
  if (writer.used + size > writer.buffer.size()) {
    // A writer without a file never flushes; its buffer only grows.
    if (writer.file.handle >= 0) flushBuffer(writer);
    if (writer.used + size > writer.buffer.size()) {
      // Growth at least doubles the buffer: a 1 MiB buffer that needs 1.5 MiB after the flush
      // becomes 2 MiB.
      writer.buffer.resize(std::max(2 * writer.buffer.size(), writer.used + size));
    }
  }
  // The returned pointer stays valid only until the next call that may resize the buffer.
  char* place = writer.buffer.data() + writer.used;
  writer.used += size;
  return place;
}

void appendBlock(OutputWriter& writer, const char* data, std::size_t size) {
  // Blocks under half the buffer, and all text kept in memory, are copied; larger blocks go to the
  // file without a copy.
  if (size < writer.buffer.size() / 2 || writer.file.handle < 0) {
    if (size > 0) std::memcpy(reserveBytes(writer, size), data, size);
    return;
  }
  // The buffer goes out first, so the block lands after the bytes given before it.
  flushBuffer(writer);
  if (!writer.status.ok()) return;
  keepWriteError(writer, systemOf(writer.file).writeAll(writer.file, data, size));
  if (writer.status.ok()) forgetStoredEnds(writer);
}

void appendLine(OutputWriter& writer, std::string_view line) {
  char* place = reserveBytes(writer, line.size() + 2);
  if (!line.empty()) std::memcpy(place, line.data(), line.size());
  // Lines end in CR LF on every platform, and reserveBytes has made room for both bytes.
  place[line.size()] = '\r';
  place[line.size() + 1] = '\n';
}

}  // namespace tav
