#pragma once
// The report file: opened once, written strictly from its start through one large buffer.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/byte_buffer.h"
#include "model/error.h"
#include "model/info_texts.h"
#include "platform/file_system.h"

namespace tav {

/// The open report with its output buffer; the first failed write is kept in `status`. Without a
/// file (handle -1) it is a growing in-memory text.
struct ReportFile {
  OutputFile file;
  ByteBuffer buffer;
  std::size_t used = 0;
  Status status;
};

/// The report path that stands for standard output.
inline constexpr std::string_view kStandardOutputPath = "-";

/// Creates the report at `path`, or empties an existing file of that name; "-" writes to
/// standard output.
Expected<ReportFile> openReport(const std::string& path);

/// Writes the buffered lines to the file; keeps and returns the first failure.
Status flushReport(ReportFile& report);

/// Flushes and closes the report.
Status closeReport(ReportFile& report);

/// Makes room for `size` more bytes at the end of the buffer, flushing it when full.
char* reserveReport(ReportFile& report, std::size_t size);

/// Appends bytes of finished lines; a large block goes to the file without a copy.
void appendBlock(ReportFile& report, const char* data, std::size_t size);

/// Appends one line (without its line end) and the line end CR LF.
void appendLine(ReportFile& report, std::string_view line);

/// The two header lines: the information text of the language.
void writeReportHeader(ReportFile& report, const InfoTexts& texts, bool isRomanian);

}  // namespace tav
