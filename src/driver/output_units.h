#pragma once
// The table of outputs: every output of a run, each one unit of its own (outputs/output_unit.h).
// The driver goes through the table and never asks which output a row is.

#include <array>
#include <cstddef>
#include <string_view>

#include "outputs/demands.h"
#include "outputs/drift_plot.h"
#include "outputs/output_unit.h"
#include "outputs/peaks.h"
#include "outputs/plot.h"
#include "outputs/report_unit.h"
#include "outputs/spectra_plot.h"
#include "outputs/spectra_table.h"
#include "outputs/value_table.h"

namespace tav {

/// Every output, in the order they are opened, named and closed; a row's place is the output's
/// place among the run's outputs (RunOutputs::paths). The report comes first: every run writes
/// it.
inline constexpr std::array kOutputs{
    kReportOutput,    kPeaksOutput,   kValuesOutput,  kPlotOutput,        kDriftOutput,
    kDriftPlotOutput, kDemandsOutput, kSpectraOutput, kSpectraPlotOutput,
};

inline constexpr std::size_t kOutputCount = kOutputs.size();

/// The place of the output whose file an option names; an option no output has does not build.
consteval std::size_t outputIndex(std::string_view option) {
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    if (kOutputs[i].option == option) return i;
  }
  throw "no output has this option";
}

/// The report, which the interactive run writes alone.
inline constexpr std::size_t kReportOutputIndex = outputIndex("--report");

// Every output has a name, an option, a closing line in both languages and a download; no two
// share an option or a download name. (Whether it has a start is not asked here: a function's
// address is no constant expression in the sanitizer builds; each output's own runs call it.)
static_assert([] {
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    const OutputUnit& unit = kOutputs[i];
    if (unit.name.title.empty() || unit.option.empty() || unit.closingLine.english.empty() ||
        unit.closingLine.romanian.empty() || unit.download.empty() || unit.contentType.empty()) {
      return false;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (kOutputs[j].option == unit.option || kOutputs[j].download == unit.download) {
        return false;
      }
    }
  }
  return true;
}());

}  // namespace tav
