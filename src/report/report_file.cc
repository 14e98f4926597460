#include "report/report_file.h"

#include <algorithm>
#include <cstring>

#include "model/file_errors.h"

namespace tav {

namespace {
constexpr std::size_t kReportBufferSize = std::size_t{1} << 20;
}

Expected<ReportFile> openReport(const std::string& path) {
  auto file = path == kStandardOutputPath ? openStandardOutput() : createOutput(path);
  if (!file) return fileError("cannot open the report", kReportUnit, path, file.error().message);
  ReportFile report;
  report.file = std::move(*file);
  report.buffer.resize(kReportBufferSize);
  return report;
}

Status flushReport(ReportFile& report) {
  if (report.used > 0 && report.status.ok()) {
    Status written = writeAll(report.file, report.buffer.data(), report.used);
    if (!written.ok()) {
      report.status = fileError("write error", kReportUnit, report.file.path,
                                written.error.message);
    }
  }
  report.used = 0;
  return report.status;
}

Status closeReport(ReportFile& report) {
  flushReport(report);
  Status closed = closeOutput(report.file);
  if (report.status.ok() && !closed.ok()) {
    report.status = fileError("write error", kReportUnit, report.file.path, closed.error.message);
  }
  return report.status;
}

char* reserveReport(ReportFile& report, std::size_t size) {
  if (report.used + size > report.buffer.size()) {
    if (report.file.handle >= 0) flushReport(report);
    if (report.used + size > report.buffer.size()) {
      report.buffer.resize(std::max(2 * report.buffer.size(), report.used + size));
    }
  }
  char* place = report.buffer.data() + report.used;
  report.used += size;
  return place;
}

void appendBlock(ReportFile& report, const char* data, std::size_t size) {
  if (size < report.buffer.size() / 2 || report.file.handle < 0) {
    if (size > 0) std::memcpy(reserveReport(report, size), data, size);
    return;
  }
  flushReport(report);
  if (!report.status.ok()) return;
  Status written = writeAll(report.file, data, size);
  if (!written.ok()) {
    report.status = fileError("write error", kReportUnit, report.file.path, written.error.message);
  }
}

void appendLine(ReportFile& report, std::string_view line) {
  char* place = reserveReport(report, line.size() + 2);
  if (!line.empty()) std::memcpy(place, line.data(), line.size());
  place[line.size()] = '\r';
  place[line.size() + 1] = '\n';
}

void writeReportHeader(ReportFile& report, const InfoTexts& texts, bool isRomanian) {
  appendLine(report, trimmedInfoText(texts, isRomanian));
}

}  // namespace tav
