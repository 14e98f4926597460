#pragma once
// The buffered writer of every output a run writes (the report, the peak table, the table of
// values, the plot) and of the text a worker formats in memory: written strictly from its start
// through one large buffer, and named in its own messages.

#include <cstddef>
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
  std::string_view file = "the file";              ///< "the peak table file", in same-file messages
  int unit = 0;  ///< the unit number the report's messages give; 0 for an output without one
};

/// An output being written, with its buffer; the first failed write is kept in `status`, and
/// nothing is written after it. Without a file (handle -1) it is a growing text in memory.
struct OutputWriter {
  OutputName name;
  OutputFile file;
  ByteBuffer buffer;
  std::size_t used = 0;
  Status status;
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

/// Opens and locks every output asked, and only then empties them: on a refusal every output
/// opened is closed again, a file it created is removed, and every file that existed keeps its
/// bytes and its modification time. The writers come in the order asked, each with its buffer.
Expected<std::vector<OutputWriter>> openWriters(const std::vector<OutputRequest>& requests);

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

}  // namespace tav
