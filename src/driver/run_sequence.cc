#include "driver/run_sequence.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "model/selection_checks.h"
#include "dialogs/selection_dialog.h"
#include "driver/report_file_choice.h"
#include "driver/report_run.h"
#include "driver/work_dir_choice.h"
#include "model/file_errors.h"
#include "model/model_reader.h"
#include "model/texts.h"
#include "model/utf8_path.h"

namespace tav {

namespace {

// Every Cancel and every end before the report ends the run silently with this status.
constexpr int kOrderlyEnd = 0;

// Every line that says why the run ends before its closing lines goes to standard error.
int stopWithError(const Platform& platform, const Error& error) {
  platform.errorLine(error.message);
  return error.exitStatus;
}

// Asks for a work directory until the four input files are there, or the user cancels.
std::optional<WorkDir> workDirWithFiles(const Platform& platform) {
  WorkDirDialog dialog;
  std::optional<WorkDir> chosen = chooseWorkDir(dialog, platform);
  while (chosen && !checkRequiredFiles(chosen->directory, platform)) {
    if (platform.messageBox(kMissingFilesTitle, kMissingFilesText) == MessageBoxAnswer::cancel) {
      return std::nullopt;
    }
    chosen = chooseWorkDir(dialog, platform);
  }
  return chosen;
}

// Passes of the selection dialog until the checks accept one; false when the user cancels.
bool acceptedSelection(Selection& selection, ModelData& model, InfoTexts& texts,
                       const Platform& platform) {
  while (true) {
    if (runSelectionDialog(selection, model, texts, platform) == kCancelButtonId) return false;
    const std::optional<SelectionRefusal> refusal = checkSelection(selection, model, platform.writeLine);
    if (!refusal) return true;
    if (platform.messageBox(refusal->title, refusal->text) == MessageBoxAnswer::cancel) {
      return false;
    }
  }
}

// Everything after the report file has been chosen.
int reportRun(const WorkDir& workDir, const std::string& reportFile, const Platform& platform) {
  auto files = findWorkFiles(workDir.directory);
  if (!files) return stopWithError(platform, files.error());
  // The dialog gives a full path; anything else is taken in the work directory.
  const std::string reportPath = utf8PathText(utf8Path(workDir.directory) / utf8Path(reportFile));
  Status distinct = checkReportPath(reportPath, *files);
  if (!distinct.ok()) return stopWithError(platform, distinct.error);
  auto model = readModel(files->model, kModelUnit);
  if (!model) return stopWithError(platform, model.error());

  Selection selection;
  InfoTexts texts;
  if (!acceptedSelection(selection, *model, texts, platform)) return kOrderlyEnd;
  auto window = prepareSteps(*model, selection, *files);
  if (!window) return stopWithError(platform, window.error());
  echoSelection(selection, *model, texts, platform.writeLine);

  ProgressMonitor monitor;
  Status written = writeReport(*model, selection, texts, *window, *files, reportPath,
                               progressMonitorHooks(monitor, *model, platform));
  closeProgressMonitor(monitor);  // the loop leaves it open when it stops early
  if (!written.ok()) return stopWithError(platform, written.error);
  writeClosingLines(platform, reportFile, model->isRomanian);
  platform.writeLine("");
  platform.writeLine(kPressAnyKey);
  platform.waitForKey();
  return kOrderlyEnd;
}

// The run's choices and report, up to its last key.
int runChoicesAndReport(const Platform& platform) {
  const std::optional<WorkDir> workDir = workDirWithFiles(platform);
  if (!workDir) return kOrderlyEnd;
  const std::optional<std::string> reportFile = chooseReportFile(platform);
  if (!reportFile) return kOrderlyEnd;
  platform.setTitle(kConsoleTitle);
  return reportRun(*workDir, *reportFile, platform);
}

}  // namespace

int runInteractive(const Platform& platform) {
  const int status = runChoicesAndReport(platform);
  // An interrupt ends a dialog as its Cancel does; the exit status still tells of it.
  const int interrupt = platform.interruption ? platform.interruption() : 0;
  return status == kOrderlyEnd && interrupt != 0 ? interrupt : status;
}

StepProgress progressMonitorHooks(ProgressMonitor& monitor, const ModelData& model,
                                  const Platform& platform) {
  StepProgress progress;
  progress.open = [&monitor, &model, &platform](int32_t firstStep, int32_t lastStep) {
    // progressSpan: from the window's first step to the step of TT.
    const double span = nearestInteger(model.TT / model.DT) - static_cast<double>(firstStep);
    const double kept = std::clamp(std::isnan(span) ? 0.0 : span, 0.0, 1e15);
    openProgressMonitor(monitor, firstStep, lastStep, static_cast<int64_t>(kept), platform);
  };
  progress.step = [&monitor](int32_t reachedStep) { reportProgress(monitor, reachedStep); };
  progress.close = [&monitor] { closeProgressMonitor(monitor); };
  progress.interrupted = platform.interruption;
  return progress;
}

}  // namespace tav
