#include "driver/report_run.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <string_view>

#include "model/file_errors.h"
#include "model/text_util.h"
#include "model/texts.h"
#include "model/utf8_path.h"
#include "platform/file_system.h"
#include "outputs/peaks.h"
#include "outputs/plot.h"
#include "outputs/spectra_plot.h"
#include "outputs/value_table.h"
#include "report/report_file.h"

namespace tav {

namespace {

// The inputs are found whatever the letter case of their names, so a report in the work
// directory named like an input in another case is refused too: where the file system ignores
// case it is the input, and elsewhere it would take the input's place at the next run.
bool namesInput(const std::string& reportPath, const std::string& input) {
  if (isSameFile(reportPath, input)) return true;
  const std::filesystem::path report(reportPath);
  const std::filesystem::path found(input);
  return equalIgnoringAsciiCase(report.filename().string(), found.filename().string()) &&
         isSameFile(report.parent_path().string(), found.parent_path().string());
}

}  // namespace

Expected<WorkFiles> locateWorkFiles(const std::string& dir, const FileSystem& fileSystem) {
  WorkFiles files;
  files.dir = dir;
  files.system = &fileSystem;
  for (const RequiredFile& required : kRequiredFiles) {
    auto found = fileSystem.findIgnoringCase(dir, std::string(required.name));
    if (!found) return found.error();
    if (found->has_value() && fileSystem.isInputFile(**found)) files.*required.path = **found;
  }
  return files;
}

Expected<WorkFiles> findWorkFiles(const std::string& dir, const FileSystem& fileSystem) {
  auto files = locateWorkFiles(dir, fileSystem);
  if (!files) return files.error();
  for (const RequiredFile& required : kRequiredFiles) {
    if (((*files).*required.path).empty()) {
      return fileNotFound(required.unit, joinPath(dir, std::string(required.name)));
    }
  }
  return files;
}

Status checkReportPath(const std::string& reportPath, const WorkFiles& files) {
  for (const RequiredFile& required : kRequiredFiles) {
    const std::string& input = files.*required.path;
    if (namesInput(reportPath, input)) {
      return Error{"the report file " + reportPath + " is the input file " + input +
                       ", which is never written; choose another report file",
                   2};
    }
  }
  return {};
}

Expected<StepWindow> prepareSteps(const ModelData& model, const Selection& selection,
                                  const WorkFiles& files) {
  Status usable = checkModelForSteps(model, files.model);
  if (!usable.ok()) return usable.error;
  return stepWindow(model, selection);
}

Status checkOutputPaths(const RunOutputs& outputs, const WorkFiles& files) {
  const std::string* paths[] = {&outputs.report, &outputs.peaks,   &outputs.csv,
                                &outputs.plot,   &outputs.drift,   &outputs.demands,
                                &outputs.spectra, &outputs.spectraPlot};
  for (std::size_t i = 0; i < std::size(paths); ++i) {
    const std::string& path = *paths[i];
    if (path == kStandardOutputPath && i > 0) {
      return Error{"tav: only the report can go to standard output (-); name a file for the "
                   "peaks, the values, the plot, the drifts, the demands and the spectra",
                   2};
    }
    if (path.empty() || path == kStandardOutputPath) continue;
    Status distinct = checkReportPath(path, files);
    if (!distinct.ok()) return distinct;
    for (std::size_t j = 0; j < i; ++j) {
      if (path == *paths[j] || isSameFile(path, *paths[j])) {
        return Error{"the output file " + path + " is named twice; give each output its own file",
                     2};
      }
    }
  }
  return {};
}

namespace {

// The outputs beyond the report and what they gather while the steps pass.
struct ExtraFiles {
  std::optional<ReportFile> peaks;
  std::optional<ReportFile> csv;
  std::optional<ReportFile> plot;
  std::optional<ReportFile> drift;
  std::optional<ReportFile> demands;
  std::optional<ReportFile> spectra;
  std::optional<ReportFile> spectraPlot;
  PeakTable peakTable;
  SpectraTracker spectraTracker;
  ValueTableLayout csvLayout;
  Plot picture;
  DemandTracker tracker;
  std::vector<std::size_t> floorSlots;  ///< each floor's place among the watched nodes
  std::vector<NodeMotionRecord> floorMotion;
  std::vector<NodeAccelerationRecord> floorAcceleration;
};

// The floor nodes, each read once whatever its place, and each floor's place among them.
std::vector<int32_t> watchFloors(ExtraFiles& extras) {
  std::vector<int32_t> watched = extras.tracker.floors.nodes;
  std::sort(watched.begin(), watched.end());
  watched.erase(std::unique(watched.begin(), watched.end()), watched.end());
  for (int32_t node : extras.tracker.floors.nodes) {
    extras.floorSlots.push_back(static_cast<std::size_t>(
        std::lower_bound(watched.begin(), watched.end(), node) - watched.begin()));
  }
  return watched;
}

// Hands one step to the demands with the floor records in floor order; a step whose watched
// records are not all there hands fewer, and the tracker leaves it out.
void observeFloors(ExtraFiles& extras, const StepValues& values) {
  extras.floorMotion.clear();
  extras.floorAcceleration.clear();
  for (std::size_t slot : extras.floorSlots) {
    if (slot >= values.watchedMotion.size() || slot >= values.watchedAcceleration.size()) break;
    extras.floorMotion.push_back(values.watchedMotion[slot]);
    extras.floorAcceleration.push_back(values.watchedAcceleration[slot]);
  }
  observeDemands(extras.tracker, values, extras.floorMotion, extras.floorAcceleration);
}

// The work directory's folder name, the label of a run without --label.
std::string folderName(const std::string& dir) {
  std::filesystem::path path = utf8Path(dir);
  while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path.filename().string();
}

RunDemands runDemands(const ExtraFiles& extras, const ModelData& model, const Selection& selection,
                      const StepWindow& window, const WorkFiles& files, const RunOutputs& outputs,
                      bool complete) {
  RunDemands run;
  run.label = outputs.label.empty() ? folderName(files.dir) : outputs.label;
  run.complete = complete;
  run.workDir = files.dir;
  run.nodeCount = model.nodeCount;
  run.elementCount = model.elementCount;
  run.K = model.dofPerNode;
  run.DT = model.DT;
  run.TT = model.TT;
  run.start = selection.tStart;
  run.end = selection.tEnd;
  run.firstStep = window.firstStep;
  run.lastStep = window.lastStep;
  run.stepsRead = extras.tracker.steps;
  run.demands = demandList(extras.tracker, model);
  return run;
}

Expected<std::optional<ReportFile>> createIfNamed(const std::string& path) {
  if (path.empty()) return std::optional<ReportFile>();
  auto file = openReport(path);
  if (!file) return file.error();
  return std::optional<ReportFile>(std::move(*file));
}

Status closeAll(std::optional<ReportFile>& report, ExtraFiles& extras, Status status) {
  for (std::optional<ReportFile>* file :
       {&report, &extras.peaks, &extras.csv, &extras.plot, &extras.drift, &extras.demands,
        &extras.spectra, &extras.spectraPlot}) {
    if (!file->has_value()) continue;
    Status closed = closeReport(**file);
    if (status.ok() && !closed.ok()) status = closed;
  }
  return status;
}

}  // namespace

Status writeOutputs(const ModelData& model, const Selection& selection, const InfoTexts& texts,
                    const StepWindow& window, const WorkFiles& files, const RunOutputs& outputs,
                    const StepProgress& progress, const StepLoopTuning& tuning) {
  std::optional<ReportFile> report;
  ExtraFiles extras;
  for (auto [path, file] : {std::pair{&outputs.report, &report}, {&outputs.peaks, &extras.peaks},
                            {&outputs.csv, &extras.csv}, {&outputs.plot, &extras.plot},
                            {&outputs.drift, &extras.drift}, {&outputs.demands, &extras.demands},
                            {&outputs.spectra, &extras.spectra},
                            {&outputs.spectraPlot, &extras.spectraPlot}}) {
    auto created = createIfNamed(*path);
    if (!created) return closeAll(report, extras, created.error());
    *file = std::move(*created);
  }
  if (report) writeReportHeader(*report, texts, model.isRomanian);
  StepOutputs steps;
  steps.report = report ? &*report : nullptr;
  if (extras.csv) {
    extras.csvLayout = makeValueTableLayout(model, selection);
    appendLine(*extras.csv, kValueTableHeader);
    steps.table = &*extras.csv;
    steps.formatTable = [&extras](const StepValues& values, ReportFile& out) {
      writeValueTableStep(out, extras.csvLayout, values);
    };
  }
  if (extras.peaks) extras.peakTable = makePeakTable(model, selection);
  if (extras.plot) extras.picture = makePlot(model, selection, window);
  const bool demands = extras.drift || extras.demands;
  if (demands) {
    extras.tracker = makeDemandTracker(model, outputs.floors, selection.selectedElements);
    steps.watchedNodes = watchFloors(extras);
  }
  const bool spectra = extras.spectra || extras.spectraPlot;
  if (spectra) {
    extras.spectraTracker = makeSpectraTracker(model, selection, outputs.spectraChoice);
  }
  if (extras.peaks || extras.plot || demands || spectra) {
    steps.observe = [&extras, demands, spectra](const StepValues& values) {
      if (extras.peaks) observePeaks(extras.peakTable, values);
      if (extras.plot) observePlot(extras.picture, values);
      if (demands) observeFloors(extras, values);
      if (spectra) observeSpectra(extras.spectraTracker, values);
    };
  }
  auto results = openResultFiles(*files.system, files.motion, files.acceleration, files.element);
  if (!results) return closeAll(report, extras, results.error());
  Status looped = runSteps(model, selection, window, *results, steps, progress, tuning);
  closeResultFiles(*results);
  if (extras.peaks) writePeakTable(*extras.peaks, extras.peakTable, model, selection);
  if (extras.plot) writePlotSvg(*extras.plot, extras.picture);
  if (extras.drift) {
    const std::string text = driftTableText(extras.tracker, model, outputs.driftLimit);
    appendBlock(*extras.drift, text.data(), text.size());
  }
  if (extras.demands) {
    const std::string text = demandFileJson(
        runDemands(extras, model, selection, window, files, outputs, looped.ok()));
    appendBlock(*extras.demands, text.data(), text.size());
  }
  if (extras.spectra) {
    const std::string text = spectraTableText(extras.spectraTracker, model);
    appendBlock(*extras.spectra, text.data(), text.size());
  }
  if (extras.spectraPlot) {
    const std::string svg = spectraPlotSvg(extras.spectraTracker, model);
    appendBlock(*extras.spectraPlot, svg.data(), svg.size());
  }
  return closeAll(report, extras, looped);
}

Status writeReport(const ModelData& model, const Selection& selection, const InfoTexts& texts,
                   const StepWindow& window, const WorkFiles& files, const std::string& reportPath,
                   const StepProgress& progress, const StepLoopTuning& tuning) {
  RunOutputs outputs;
  outputs.report = reportPath;
  return writeOutputs(model, selection, texts, window, files, outputs, progress, tuning);
}

void writeClosingLines(const Platform& platform, const std::string& reportPath, bool isRomanian) {
  RunOutputs outputs;
  outputs.report = reportPath;
  writeClosingLines(platform, outputs, isRomanian);
}

void writeClosingLines(const Platform& platform, const RunOutputs& outputs, bool isRomanian) {
  const LanguageTexts& words = textsFor(isRomanian);
  const std::pair<std::string_view, const std::string*> named[] = {
      {words.resultsInFile, &outputs.report},
      {words.peaksInFile, &outputs.peaks},
      {words.valuesInFile, &outputs.csv},
      {words.plotInFile, &outputs.plot},
      {words.driftInFile, &outputs.drift},
      {words.demandsInFile, &outputs.demands},
      {words.spectraInFile, &outputs.spectra},
      {words.spectraPlotInFile, &outputs.spectraPlot}};
  platform.writeLine("");
  bool any = false;
  for (const auto& [title, path] : named) {
    if (path->empty() || *path == kStandardOutputPath) continue;
    platform.writeLine(title);
    platform.writeLine(" " + std::string(trimTrailing(*path)));
    any = true;
  }
  if (any) platform.writeLine("");
  platform.writeLine(words.finished);
}

}  // namespace tav
