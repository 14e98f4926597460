#include "driver/report_run.h"

#include <filesystem>
#include <string_view>

#include "model/file_errors.h"
#include "model/text_util.h"
#include "model/texts.h"
#include "model/utf8_path.h"
#include "platform/file_system.h"
#include "outputs/peaks.h"
#include "outputs/plot.h"
#include "outputs/value_table.h"
#include "report/report_file.h"

namespace tav {

namespace {

// Only a regular file, or a link to one, is an input: opening a directory fails, and a named
// pipe or a device would wait for a writer or never end.
bool isRegularFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(utf8Path(path), error);
}

}  // namespace

Expected<WorkFiles> locateWorkFiles(const std::string& dir) {
  WorkFiles files;
  files.dir = dir;
  for (const RequiredFile& required : kRequiredFiles) {
    auto found = findIgnoringCase(dir, std::string(required.name));
    if (!found) return found.error();
    if (found->has_value() && isRegularFile(**found)) files.*required.path = **found;
  }
  return files;
}

Expected<WorkFiles> findWorkFiles(const std::string& dir) {
  auto files = locateWorkFiles(dir);
  if (!files) return files.error();
  for (const RequiredFile& required : kRequiredFiles) {
    if (((*files).*required.path).empty()) {
      return fileNotFound(required.unit, joinPath(dir, std::string(required.name)));
    }
  }
  return files;
}

Expected<StepWindow> prepareSteps(const ModelData& model, const Selection& selection,
                                  const WorkFiles& files) {
  Status usable = checkModelForSteps(model, files.model);
  if (!usable.ok()) return usable.error;
  return stepWindow(model, selection);
}

namespace {

// What the outputs beyond the report gather while the steps pass.
struct Gathered {
  PeakTable peakTable;
  ValueTableLayout csvLayout;
  Plot picture;
};

// Where each step's values go: the writers asked, and what the peaks and the plot gather.
StepOutputs stepOutputs(const ReportRun& run, OpenOutputs& open, Gathered& gathered) {
  StepOutputs steps;
  steps.report = writerOf(open, OutputKind::report);
  OutputWriter* peaks = writerOf(open, OutputKind::peaks);
  OutputWriter* plot = writerOf(open, OutputKind::plot);
  if (OutputWriter* csv = writerOf(open, OutputKind::values)) {
    gathered.csvLayout = makeValueTableLayout(run.model, run.selection);
    appendLine(*csv, kValueTableHeader);
    steps.table = csv;
    steps.formatTable = [&gathered](const StepValues& values, OutputWriter& out) {
      writeValueTableStep(out, gathered.csvLayout, values);
    };
  }
  if (peaks) gathered.peakTable = makePeakTable(run.model, run.selection);
  if (plot) gathered.picture = makePlot(run.model, run.selection, run.window);
  if (peaks || plot) {
    steps.observe = [&gathered, peaks, plot](const StepValues& values) {
      if (peaks) observePeaks(gathered.peakTable, values);
      if (plot) observePlot(gathered.picture, values);
    };
  }
  return steps;
}

}  // namespace

Status writeOutputs(const ReportRun& run) {
  auto open = openOutputs(run.outputs, run.files);
  if (!open) return open.error();
  if (OutputWriter* report = writerOf(*open, OutputKind::report)) {
    writeReportHeader(*report, run.texts, run.model.isRomanian);
  }
  Gathered gathered;
  const StepOutputs steps = stepOutputs(run, *open, gathered);
  auto results = openResultFiles(run.files.motion, run.files.acceleration, run.files.element);
  if (!results) return closeOutputs(*open, results.error());
  Status looped = runSteps(StepRun{run.model, run.selection, run.window, *results, steps,
                                   run.progress, run.tuning});
  closeResultFiles(*results);
  if (OutputWriter* peaks = writerOf(*open, OutputKind::peaks)) {
    writePeakTable(*peaks, gathered.peakTable, run.model, run.selection);
  }
  if (OutputWriter* plot = writerOf(*open, OutputKind::plot)) {
    writePlotSvg(*plot, gathered.picture);
  }
  return closeOutputs(*open, looped);
}

void writeClosingLines(const Platform& platform, const RunOutputs& outputs, bool isRomanian) {
  const LanguageTexts& words = textsFor(isRomanian);
  platform.writeLine("");
  bool any = false;
  for (const OutputEntry& entry : kOutputEntries) {
    const std::string& path = outputs.*entry.path;
    if (path.empty() || isStandardOutput(path)) continue;
    platform.writeLine(words.*entry.inFile);
    platform.writeLine(" " + std::string(trimTrailing(path)));
    any = true;
  }
  if (any) platform.writeLine("");
  platform.writeLine(words.finished);
}

}  // namespace tav
