#include "driver/run_sequence.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "dialogs/selection_dialog.h"
#include "driver/report_file_choice.h"
#include "driver/report_run.h"
#include "driver/work_dir_choice.h"
#include "model/file_errors.h"
#include "model/selection_checks.h"
#include "model/texts.h"
#include "model/utf8_path.h"
#include "platform/model_file.h"

namespace tav {

namespace {

// Every Cancel and every end before the report ends the run silently with this status (an
// interrupt's status when one came: runInteractive).
constexpr int kOrderlyEnd = 0;

// Every line that says why the run ends before its closing lines goes to standard error.
int stopWithError(const Platform& console, const Error& error) {
  console.errorLine(error.message);
  return error.exitStatus;
}

// Asks for a work directory until the four input files are there, or the user cancels.
std::optional<WorkDir> workDirWithFiles(const Desktop& desktop) {
  WorkDirDialog dialog;
  std::optional<WorkDir> chosen = chooseWorkDir(dialog, desktop);
  while (chosen && !checkRequiredFiles(chosen->directory, desktop)) {
    if (desktop.messageBox(kMissingFilesTitle, kMissingFilesText) == MessageBoxAnswer::cancel ||
        runInterrupted(desktop)) {
      return std::nullopt;
    }
    chosen = chooseWorkDir(dialog, desktop);
  }
  if (runInterrupted(desktop)) return std::nullopt;
  return chosen;
}

// Passes of the selection dialog until the checks accept one; false when the user cancels.
bool acceptedSelection(Selection& selection, const ModelData& model, InfoTexts& texts,
                       const Desktop& desktop) {
  while (true) {
    TypedTimes typed;
    if (runSelectionDialog(selection, model, texts, desktop, &typed) == kCancelButtonId ||
        runInterrupted(desktop)) {
      return false;
    }
    // The times are read whole, as the batch command reads them: a decimal comma or a unit
    // brings the dialog back rather than a window the user did not mean.
    std::optional<SelectionRefusal> refusal = readTypedTimes(typed, selection, model);
    if (!refusal) refusal = checkSelection(selection, model, desktop.console.writeLine);
    if (!refusal) refusal = checkWindowOrder(selection);
    if (!refusal) return true;
    if (desktop.messageBox(refusal->title, refusal->text) == MessageBoxAnswer::cancel ||
        runInterrupted(desktop)) {
      return false;
    }
  }
}

// The report file the user chose and its full path.
struct ReportChoice {
  std::string file;
  std::string path;
};

// Asks for a report file until it is none of the input files; nothing when the user cancels.
std::optional<ReportChoice> chooseReport(const WorkDir& workDir, const WorkFiles& files,
                                         const Desktop& desktop) {
  while (true) {
    std::optional<std::string> reportFile = chooseReportFile(desktop);
    if (!reportFile || runInterrupted(desktop)) return std::nullopt;
    // The dialog gives a full path; anything else is taken in the work directory.
    ReportChoice choice{*reportFile,
                        utf8PathText(utf8Path(workDir.directory) / utf8Path(*reportFile))};
    Status distinct = checkNotInput(kOutputs[kReportOutputIndex].name, choice.path, files);
    if (distinct.ok()) return choice;
    if (desktop.messageBox(kReportRefusedTitle, distinct.error.message) ==
            MessageBoxAnswer::cancel ||
        runInterrupted(desktop)) {
      return std::nullopt;
    }
  }
}

// Everything after the report file has been chosen.
int reportRun(const WorkFiles& files, const ReportChoice& report, const Desktop& desktop) {
  auto model = readModel(*files.system, files.model, kModelUnit);
  if (!model) return stopWithError(desktop.console, model.error());

  // The dialog opens in the file's language, then in the one chosen last.
  Selection selection;
  selection.isRomanian = languageIsRomanian(model->languageName);
  InfoTexts texts;
  if (!acceptedSelection(selection, *model, texts, desktop)) return kOrderlyEnd;
  auto window = prepareSteps(*model, selection, files);
  if (!window) return stopWithError(desktop.console, window.error());
  echoSelection(selection, *model, texts, desktop.console.writeLine);

  ProgressMonitor monitor;
  const ReportRun run{*model,
                      selection,
                      texts,
                      *window,
                      files,
                      reportAlone(report.path),
                      progressMonitorHooks(monitor, *model, desktop),
                      {}};
  noteFilesEndingEarly(run, desktop.console.writeLine);
  // Until the report is opened an interrupt ends the run touching no file.
  if (runInterrupted(desktop)) return kOrderlyEnd;
  Status written = writeOutputs(run);
  closeProgressMonitor(monitor);  // the loop leaves it open when it stops early
  if (!written.ok()) return stopWithError(desktop.console, written.error);
  writeClosingLines(desktop.console, reportAlone(report.file), selection.isRomanian);
  desktop.console.writeLine("");
  desktop.console.writeLine(kPressAnyKey);
  desktop.waitForKey();
  return kOrderlyEnd;
}

// The run's choices and report, up to its last key.
int runChoicesAndReport(const Desktop& desktop) {
  const std::optional<WorkDir> workDir = workDirWithFiles(desktop);
  if (!workDir) return kOrderlyEnd;
  auto files = findWorkFiles(workDir->directory, *desktop.console.fileSystem);
  if (!files) return stopWithError(desktop.console, files.error());
  const std::optional<ReportChoice> report = chooseReport(*workDir, *files, desktop);
  if (!report) return kOrderlyEnd;
  desktop.setTitle(kConsoleTitle);
  return reportRun(*files, *report, desktop);
}

}  // namespace

int runInteractive(const Desktop& desktop) {
  const int status = runChoicesAndReport(desktop);
  // An interrupt ends a dialog as its Cancel does; the exit status still tells of it.
  const int interrupt = desktop.console.interruption ? desktop.console.interruption() : 0;
  return status == kOrderlyEnd && interrupt != 0 ? interrupt : status;
}

StepProgress progressMonitorHooks(ProgressMonitor& monitor, const ModelData& model,
                                  const Desktop& desktop) {
  StepProgress progress;
  progress.open = [&monitor, &model, &desktop](int32_t firstStep, int32_t lastStep) {
    // progressSpan: from the window's first step to the step of TT.
    const double span = nearestInteger(model.TT / model.DT) - static_cast<double>(firstStep);
    const double kept = std::clamp(std::isnan(span) ? 0.0 : span, 0.0, 1e15);
    openProgressMonitor(monitor, firstStep, lastStep, static_cast<int64_t>(kept), desktop);
  };
  progress.step = [&monitor](int32_t reachedStep) { reportProgress(monitor, reachedStep); };
  progress.close = [&monitor] { closeProgressMonitor(monitor); };
  progress.interrupted = desktop.console.interruption;
  return progress;
}

}  // namespace tav
