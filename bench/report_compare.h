#pragma once
// Byte-for-byte comparison of two reports, with the size facts the throughput figures need.

#include <cstdint>
#include <string>

#include "model/error.h"

namespace tav::bench {

/// Size of a report.
struct ReportSize {
  uint64_t bytes = 0;
  uint64_t lines = 0;
};

/// The size of `expected` when `actual` holds the same bytes; otherwise an Error that names the
/// first line that differs.
Expected<ReportSize> compareReports(const std::string& expected, const std::string& actual);

}  // namespace tav::bench
