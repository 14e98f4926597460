#pragma once
// The report as one of the outputs: its header line, then a block of tables per step, formatted
// on the workers. Every run writes it; only it may go to standard output.

#include "model/file_errors.h"
#include "outputs/output_unit.h"

namespace tav {

OutputFeed startReport(const OutputRun& run, std::span<const int32_t> watched,
                       SharedGathering& shared, OutputWriter& out);

inline constexpr OutputUnit kReportOutput{
    .name = {"the report", "the report file", kReportUnit},
    .option = "--report",
    .closingLine = {.english = " * Results in file: ", .romanian = " * Rezultatele in fisierul: "},
    .download = "report.rez",
    .contentType = "text/plain",
    .mayBeStandardOutput = true,
    .start = startReport,
};

}  // namespace tav
