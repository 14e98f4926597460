#pragma once
// The baseline report writer: the report of a batch run, written the straightforward way, with
// one positioned read per record and snprintf and stdio per value. The benchmark times it next to
// the program under test and requires both reports to be identical.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/error.h"

namespace tav::bench {

/// What a batch run selects, as given on its command line.
struct ReportChoice {
  std::string workDir;
  std::string report;
  std::vector<int32_t> nodes;      ///< ascending, offered nodes
  std::vector<int32_t> elements;   ///< ascending
  std::string start = "0.0";       ///< the start time's text
  std::optional<std::string> end;  ///< the end time's text; the duration's text when absent
  std::optional<bool> romanian;    ///< the report language; the model's when absent
};

/// Writes the report of the choice; an Error when a file is missing or short or an element
/// belongs to no group.
Status writeBaselineReport(const ReportChoice& choice);

}  // namespace tav::bench
