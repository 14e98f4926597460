#include "driver/report_run.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "model/file_errors.h"
#include "model/text_util.h"
#include "model/texts.h"
#include "model/utf8_path.h"
#include "platform/file_system.h"
#include "outputs/peaks.h"
#include "outputs/plot.h"
#include "outputs/spectra_plot.h"
#include "outputs/spectra_plot.h"
#include "outputs/value_table.h"
#include "report/report_file.h"
#include "results/record_layout.h"

namespace tav {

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

Expected<StepWindow> prepareSteps(const ModelData& model, const Selection& selection,
                                  const WorkFiles& files) {
  Status usable = checkModelForSteps(model, files.model);
  if (!usable.ok()) return usable.error;
  return stepWindow(model, selection);
}

namespace {

// How far one result file serves the run, by its size now.
struct FileReach {
  int64_t lastWholeStep = 0;   ///< the file's last whole step (tav info's count less one)
  int64_t lastServedStep = 0;  ///< the last step whose records the run reads are all there
};

// The records the run reads of each step end with the record of `lastItem`; nullopt when the
// run reads none of the file or its size cannot be had (the step loop then names the fault).
std::optional<FileReach> reachOf(const ReportRun& run, ResultFile kind, const std::string& path,
                                 int32_t lastItem) {
  if (lastItem <= 0) return std::nullopt;
  const FileSystem& system = *run.files.system;
  auto file = system.openInput(path);
  if (!file) return std::nullopt;
  const int64_t bytes = system.fileSize(*file);
  system.closeInput(*file);
  if (bytes < 0) return std::nullopt;
  const int64_t items = kind == ResultFile::element ? run.model.elementCount : run.model.nodeCount;
  const uint64_t length = recordLength(kind, run.model.dofPerNode);
  const auto blockLength = static_cast<int64_t>(length) * items;
  const auto needed = static_cast<int64_t>(offsetInStep(length, lastItem) + length);
  if (blockLength <= 0) return std::nullopt;
  return FileReach{wholeSteps(length, items, bytes) - 1,
                   bytes < needed ? -1 : (bytes - needed) / blockLength};
}

int32_t largest(const std::vector<int32_t>& items) {
  return items.empty() ? 0 : *std::max_element(items.begin(), items.end());
}

}  // namespace

void noteFilesEndingEarly(const ReportRun& run, const LineSink& writeLine) {
  const int32_t lastNode =
      std::max(largest(run.selection.selectedNodes), largest(run.outputs.floors.nodes));
  const struct {
    ResultFile kind;
    const std::string& path;
    int32_t lastItem;
  } files[] = {{ResultFile::motion, run.files.motion, lastNode},
               {ResultFile::acceleration, run.files.acceleration, lastNode},
               {ResultFile::element, run.files.element, largest(run.selection.selectedElements)}};
  std::array<std::optional<FileReach>, 3> reach;
  int64_t end = run.window.lastStep;
  for (std::size_t i = 0; i < reach.size(); ++i) {
    reach[i] = reachOf(run, files[i].kind, files[i].path, files[i].lastItem);
    if (reach[i]) end = std::min(end, reach[i]->lastServedStep);
  }
  if (end >= run.window.lastStep) return;
  bool othersAsked = false;
  for (const OutputEntry& entry : kOutputEntries) {
    othersAsked = othersAsked ||
                  (entry.kind != OutputKind::report && !(run.outputs.*entry.path).empty());
  }
  const std::string outputs = othersAsked ? "the outputs" : "the report";
  const std::string outputsOwn = othersAsked ? "the outputs'" : "the report's";
  // The loop writes a step cut inside up to its first missing record, so the note names the
  // last step the outputs will hold whole rather than their last line.
  const std::string ending = end < run.window.firstStep
                                 ? outputs + " will hold no whole step"
                                 : outputsOwn + " last whole step will be " + std::to_string(end);
  for (std::size_t i = 0; i < reach.size(); ++i) {
    if (!reach[i] || reach[i]->lastServedStep >= run.window.lastStep) continue;
    const int64_t whole = reach[i]->lastWholeStep;
    const std::string held = whole < 0 ? " holds no whole step: "
                                       : " holds whole steps up to " + std::to_string(whole) +
                                             " only: ";
    writeLine(" * " + files[i].path + held + ending);
  }
}

namespace {

// What the outputs beyond the report gather while the steps pass.
struct Gathered {
  PeakTable peakTable;
  SpectraTracker spectraTracker;
  ValueTableLayout csvLayout;
  Plot picture;
  DemandTracker tracker;
  std::vector<std::size_t> floorSlots;  ///< each floor's place among the watched nodes
  std::vector<NodeMotionRecord> floorMotion;
  std::vector<NodeAccelerationRecord> floorAcceleration;
  int64_t lastSeen = kNoStep;  ///< the last step the outputs written after the pass took values of
};

bool anOutputFailed(const OpenOutputs& open) {
  for (const std::optional<OutputWriter>& writer : open.writers) {
    if (writer && !writer->status.ok()) return true;
  }
  return false;
}

// The floor nodes, each read once whatever its place, and each floor's place among them.
std::vector<int32_t> watchFloors(Gathered& gathered) {
  std::vector<int32_t> watched = gathered.tracker.floors.nodes;
  std::sort(watched.begin(), watched.end());
  watched.erase(std::unique(watched.begin(), watched.end()), watched.end());
  for (int32_t node : gathered.tracker.floors.nodes) {
    gathered.floorSlots.push_back(static_cast<std::size_t>(
        std::lower_bound(watched.begin(), watched.end(), node) - watched.begin()));
  }
  return watched;
}

// Hands one step to the demands with the floor records in floor order; a step whose watched
// records are not all there hands fewer, and the tracker leaves it out.
void observeFloors(Gathered& gathered, const StepValues& values) {
  gathered.floorMotion.clear();
  gathered.floorAcceleration.clear();
  for (std::size_t slot : gathered.floorSlots) {
    if (slot >= values.watchedMotion.size() || slot >= values.watchedAcceleration.size()) break;
    gathered.floorMotion.push_back(values.watchedMotion[slot]);
    gathered.floorAcceleration.push_back(values.watchedAcceleration[slot]);
  }
  observeDemands(gathered.tracker, values, gathered.floorMotion, gathered.floorAcceleration);
}

// The work directory's folder name, the label of a run without --label.
std::string folderName(const std::string& dir) {
  std::filesystem::path path = utf8Path(dir);
  while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path.filename().string();
}

RunDemands runDemands(const Gathered& gathered, const ReportRun& run, bool complete) {
  const ModelData& model = run.model;
  RunDemands demands;
  demands.label = run.outputs.label.empty() ? folderName(run.files.dir) : run.outputs.label;
  demands.complete = complete;
  demands.workDir = run.files.dir;
  demands.nodeCount = model.nodeCount;
  demands.elementCount = model.elementCount;
  demands.K = model.dofPerNode;
  demands.DT = model.DT;
  demands.TT = model.TT;
  demands.start = run.selection.tStart;
  demands.end = run.selection.tEnd;
  demands.firstStep = run.window.firstStep;
  demands.lastStep = run.window.lastStep;
  demands.stepsRead = gathered.tracker.steps;
  demands.demands = demandList(gathered.tracker, model);
  return demands;
}

// Where each step's values go: the writers asked, and what the outputs written after the pass
// gather.
StepOutputs stepOutputs(const ReportRun& run, OpenOutputs& open, Gathered& gathered) {
  StepOutputs steps;
  steps.report = writerOf(open, OutputKind::report);
  const bool peaks = writerOf(open, OutputKind::peaks) != nullptr;
  const bool plot = writerOf(open, OutputKind::plot) != nullptr;
  const bool demands = writerOf(open, OutputKind::drift) || writerOf(open, OutputKind::demands);
  const bool spectra =
      writerOf(open, OutputKind::spectra) || writerOf(open, OutputKind::spectraPlot);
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
  if (demands) {
    gathered.tracker =
        makeDemandTracker(run.model, run.outputs.floors, run.selection.selectedElements);
    steps.watchedNodes = watchFloors(gathered);
  }
  if (spectra) {
    gathered.spectraTracker =
        makeSpectraTracker(run.model, run.selection, run.outputs.spectraChoice);
  }
  if (peaks || plot || demands || spectra) {
    steps.observe = [&gathered, peaks, plot, demands, spectra](const StepValues& values) {
      if (peaks) observePeaks(gathered.peakTable, values);
      if (plot) observePlot(gathered.picture, values);
      if (demands) observeFloors(gathered, values);
      if (spectra) observeSpectra(gathered.spectraTracker, values);
      if (broughtValues(values) || !values.watchedMotion.empty()) gathered.lastSeen = values.step;
    };
  }
  steps.holders = outputsHold(run.outputs);
  return steps;
}

// Where the pass over the steps got to: the step after the last whole one, and whether the user
// stopped it.
struct PassWatch {
  int64_t nextStep = kNoStep;  ///< kNoStep until the pass begins
  bool interrupted = false;
};

StepProgress watched(const StepProgress& progress, PassWatch& watch) {
  StepProgress seen = progress;
  seen.open = [&progress, &watch](int32_t firstStep, int32_t lastStep) {
    watch.nextStep = firstStep;
    if (progress.open) progress.open(firstStep, lastStep);
  };
  seen.step = [&progress, &watch](int32_t reachedStep) {
    watch.nextStep = reachedStep;
    if (progress.step) progress.step(reachedStep);
  };
  seen.interrupted = [&progress, &watch] {
    const int status = progress.interrupted ? progress.interrupted() : 0;
    watch.interrupted = watch.interrupted || status != 0;
    return status;
  };
  return seen;
}

// The outputs written from what they gathered, once the pass is over.
void writeGathered(const ReportRun& run, OpenOutputs& open, const Gathered& gathered,
                   bool complete) {
  if (OutputWriter* peaks = writerOf(open, OutputKind::peaks)) {
    writePeakTable(*peaks, gathered.peakTable, run.model, run.selection);
  }
  if (OutputWriter* plot = writerOf(open, OutputKind::plot)) writePlotSvg(*plot, gathered.picture);
  if (OutputWriter* drift = writerOf(open, OutputKind::drift)) {
    const std::string text = driftTableText(gathered.tracker, run.model, run.selection.isRomanian,
                                            run.outputs.driftLimit);
    appendBlock(*drift, text.data(), text.size());
  }
  if (OutputWriter* demands = writerOf(open, OutputKind::demands)) {
    const std::string text = demandFileJson(runDemands(gathered, run, complete));
    appendBlock(*demands, text.data(), text.size());
  }
  if (OutputWriter* spectra = writerOf(open, OutputKind::spectra)) {
    writeSpectraTable(*spectra, gathered.spectraTracker, run.model);
  }
  if (OutputWriter* picture = writerOf(open, OutputKind::spectraPlot)) {
    const std::string svg =
        spectraPlotSvg(gathered.spectraTracker, run.model, run.selection.isRomanian);
    appendBlock(*picture, svg.data(), svg.size());
  }
}

}  // namespace

Status writeOutputs(const ReportRun& run) {
  auto open = openOutputs(run.outputs, run.files);
  if (!open) return open.error();
  if (OutputWriter* report = writerOf(*open, OutputKind::report)) {
    writeReportHeader(*report, run.texts, run.selection.isRomanian);
  }
  Gathered gathered;
  const StepOutputs steps = stepOutputs(run, *open, gathered);
  auto results = openResultFiles(*run.files.system, run.files.motion, run.files.acceleration, run.files.element);
  if (!results) return closeOutputs(*open, results.error());
  PassWatch watch;
  Status looped = runSteps(StepRun{run.model, run.selection, run.window, *results, steps,
                                   watched(run.progress, watch), run.tuning});
  closeResultFiles(*results);
  settleOscillators(gathered.spectraTracker.bank);
  writeGathered(run, *open, gathered, looped.ok());
  Status closed = closeOutputs(*open, looped);
  if (closed.ok()) return closed;
  PassEnd end{run.window.firstStep, run.window.lastStep, gathered.lastSeen, kNoStep};
  // A read that failed (or memory that ran out) inside the window stops the outputs in a step.
  const bool cut = !anOutputFailed(*open) && !watch.interrupted && looped.error.exitStatus == 1 &&
                   watch.nextStep != kNoStep && watch.nextStep <= run.window.lastStep;
  if (cut) end.cutStep = watch.nextStep;
  if (!cut && !anOutputFailed(*open)) return closed;
  return withStepsHeld(closed.error, *open, end);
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
