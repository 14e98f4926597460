#pragma once
// The buffered writer of every output a run writes (the report, the peak table, the table of
// values, the plot) and of the text a worker formats in memory: written strictly from its start
// through one large buffer, and named in its own messages.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/byte_buffer.h"
#include "model/error.h"
#include "platform/file_system.h"

namespace tav {

/// What an output is called in its messages.
struct OutputName {
  std::string_view title = "the text in memory";  ///< "the peak table"
  std::string_view file = "the file";             ///< "the peak table file", in same-file messages
  int unit = 0;  ///< the unit number the report's messages give; 0 for an output without one
};

/// The last step number of a writer that holds no whole step.
inline constexpr int64_t kNoStep = INT64_MIN;

/// Where the text of a whole step ends in an output, counted from its first byte.
struct StepEnd {
  uint64_t position = 0;
  int64_t step = kNoStep;
};

/// An output being written, with its buffer; the first failed write is kept in `status`, and
/// nothing is written after it. Without a file (handle -1) it is a growing text in memory.
struct OutputWriter {
  OutputName name;
  OutputFile file;
  ByteBuffer buffer;
  std::size_t used = 0;
  Status status;
  /// The ends of whole steps written since the buffer last went out whole, and before them the
  /// last end that is known to be in the file: what a failed output still holds whole.
  std::vector<StepEnd> stepEnds;
  StepEnd storedEnd;
  bool mayEndInsideStep = false;  ///< bytes after the last whole step could not be taken back
};

/// Where a message about an output points: "the report, unit 2, file P", "the plot, file P".
std::string outputPlace(const OutputName& name, const std::string& path);

/// The message for an output that cannot be opened, emptied or locked, with the reason.
Error outputOpenError(const OutputName& name, const std::string& path, const std::string& reason);

/// True when an output path stands for standard output ("-").
inline bool isStandardOutput(std::string_view path) {
  return path == "-";
}

/// An output to open: its name and its path ("-" for standard output).
struct OutputRequest {
  OutputName name;
  std::string path;
};

/// Opens and locks every output asked in the file system given, and only then empties them: on
/// a refusal every output opened is closed again, a file it created is removed, and every file
/// that existed keeps its bytes and its modification time. The writers come in the order asked,
/// each with its buffer, and write through that file system.
Expected<std::vector<OutputWriter>> openWriters(const FileSystem& system,
                                                const std::vector<OutputRequest>& requests);

/// Writes the buffered bytes to the file; keeps and returns the first failure.
Status flushWriter(OutputWriter& writer);

/// Flushes and closes the output's file.
Status closeWriter(OutputWriter& writer);

/// Makes room for `size` more bytes at the end of the buffer, flushing it when full.
char* reserveBytes(OutputWriter& writer, std::size_t size);

/// Appends bytes of finished lines; a large block goes to the file without a copy.
void appendBlock(OutputWriter& writer, const char* data, std::size_t size);

/// Appends one line (without its line end) and the line end CR LF.
void appendLine(OutputWriter& writer, std::string_view line);

/// The position after the last byte given to the writer.
inline uint64_t writtenEnd(const OutputWriter& writer) {
  return writer.file.written + writer.used;
}

/// Notes that the bytes given so far end with the whole step `step`.
inline void markStepEnd(OutputWriter& writer, int64_t step) {
  writer.stepEnds.push_back({writtenEnd(writer), step});
}

/// The last step given to the output whole, whether or not its file holds it.
inline int64_t lastStepGiven(const OutputWriter& writer) {
  return writer.stepEnds.empty() ? writer.storedEnd.step : writer.stepEnds.back().step;
}

/// The last whole step the output holds: of the steps given to it, or, once a write failed, of
/// those its file holds.
int64_t lastWholeStep(const OutputWriter& writer);

/// Takes back what was given after the last step end, also from the file where it went out
/// already; false when the file cannot be cut back (a device or a pipe).
bool returnToLastStepEnd(OutputWriter& writer);

}  // namespace tav
