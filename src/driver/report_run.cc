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
#include "results/record_layout.h"

namespace tav {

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

// The nodes the asked outputs need read beyond the selection, ascending and each once.
std::vector<int32_t> watchedNodes(const RunOutputs& outputs) {
  std::vector<int32_t> nodes;
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    if (outputs.paths[i].empty() || kOutputs[i].watches == nullptr) continue;
    const std::vector<int32_t> more = kOutputs[i].watches(outputs.choices);
    nodes.insert(nodes.end(), more.begin(), more.end());
  }
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  return nodes;
}

}  // namespace

void noteFilesEndingEarly(const ReportRun& run, const LineSink& writeLine) {
  const int32_t lastNode =
      std::max(largest(run.selection.selectedNodes), largest(watchedNodes(run.outputs)));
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
  const bool othersAsked = anotherOutputAsked(run.outputs);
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
    const std::string held = whole < 0
                                 ? " holds no whole step: "
                                 : " holds whole steps up to " + std::to_string(whole) + " only: ";
    writeLine(" * " + files[i].path + held + ending);
  }
}

namespace {

bool anOutputFailed(const OpenOutputs& open) {
  for (const std::optional<OutputWriter>& writer : open.writers) {
    if (writer && !writer->status.ok()) return true;
  }
  return false;
}

// What every asked output does in the pass, by its place in kOutputs, and the last step any
// observer took values of.
struct Feeds {
  std::array<OutputFeed, kOutputCount> feeds;
  std::vector<std::function<void(const StepValues&)>> observers;
  int64_t lastSeen = kNoStep;
};

// Where each step's values go: every asked output's unit says what it takes.
StepOutputs stepOutputs(const ReportRun& report, const OutputRun& run, OpenOutputs& open,
                        Feeds& feeds) {
  StepOutputs steps;
  steps.watchedNodes = watchedNodes(report.outputs);
  SharedGathering shared;
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    if (!open.writers[i]) continue;
    OutputWriter& writer = *open.writers[i];
    OutputFeed& feed = feeds.feeds[i];
    feed = kOutputs[i].start(run, steps.watchedNodes, shared, writer);
    if (feed.formatStep) steps.texts.push_back({&writer, feed.formatStep, feed.bytesPerStep});
    if (feed.observe) feeds.observers.push_back(feed.observe);
  }
  if (!feeds.observers.empty()) {
    steps.observe = [&feeds](const StepValues& values) {
      for (const auto& observe : feeds.observers) observe(values);
      if (broughtValues(values) || !values.watchedMotion.empty()) feeds.lastSeen = values.step;
    };
  }
  steps.holders = outputsHold(report.outputs);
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

}  // namespace

Status writeOutputs(const ReportRun& run) {
  auto open = openOutputs(run.outputs, run.files);
  if (!open) return open.error();
  Feeds feeds;
  // The units keep references to it until they have written their texts.
  const OutputRun unitRun{run.model,  run.selection, run.texts,
                          run.window, run.files.dir, run.outputs.choices};
  const StepOutputs steps = stepOutputs(run, unitRun, *open, feeds);
  auto results = openResultFiles(*run.files.system, run.files.motion, run.files.acceleration,
                                 run.files.element);
  if (!results) return closeOutputs(*open, results.error());
  PassWatch watch;
  Status looped = runSteps(StepRun{run.model, run.selection, run.window, *results, steps,
                                   watched(run.progress, watch), run.tuning});
  closeResultFiles(*results);
  PassEnd end{run.window.firstStep, run.window.lastStep, feeds.lastSeen, kNoStep, {}, {}};
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    const OutputFeed& feed = feeds.feeds[i];
    if (feed.finish) feed.finish(*open->writers[i], looped.ok());
    if (feed.held) end.held[i] = feed.held();
    end.perStep[i] = static_cast<bool>(feed.formatStep);
  }
  Status closed = closeOutputs(*open, looped);
  if (closed.ok()) return closed;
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
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    const std::string& path = outputs.paths[i];
    if (path.empty() || isStandardOutput(path)) continue;
    platform.writeLine(inLanguage(kOutputs[i].closingLine, isRomanian));
    platform.writeLine(" " + std::string(trimTrailing(path)));
    any = true;
  }
  if (any) platform.writeLine("");
  platform.writeLine(words.finished);
}

}  // namespace tav
