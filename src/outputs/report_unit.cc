/*
 * Writes the report header as soon as the output starts, then returns a feed whose formatStep
 * writes one block of step tables per step. All steps share the StepTables prepared once here.
 */
#include "outputs/report_unit.h"

#include <memory>

#include "report/report_file.h"
#include "report/step_tables.h"

namespace tav {

namespace {

int64_t selectedCount(const std::vector<int32_t>& items) {
  return static_cast<int64_t>(items.size());
}

}  // namespace

OutputFeed startReport(const OutputRun& run, std::span<const int32_t>, SharedGathering&,
                       OutputWriter& out) {
  writeReportHeader(out, run.texts, run.selection.isRomanian);
  auto tables =
      std::make_shared<StepTables>(prepareStepTables(run.model, run.selection.isRomanian));
  OutputFeed feed;
  // The tables are held by shared pointer and the selection by reference, so run must outlive the
  // feed.
  feed.formatStep = [tables, &selection = run.selection](const StepValues& values,
                                                         OutputWriter& text) {
    writeStepBlock(text, *tables, selection, values);
  };
  // Estimated text size of one step block: 160 bytes per selected node and 40 per element, so 10
  // nodes and 5 elements give 1800.
  feed.bytesPerStep = selectedCount(run.selection.selectedNodes) * 160 +
                      selectedCount(run.selection.selectedElements) * 40;
  return feed;
}

}  // namespace tav
