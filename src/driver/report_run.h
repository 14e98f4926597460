#pragma once
// The stages every run shares once the choices are made: the input files of the work directory,
// the report, the step loop and the closing lines.

#include <optional>
#include <string>
#include <string_view>

#include "driver/run_outputs.h"
#include "driver/work_files.h"
#include "model/error.h"
#include "model/file_errors.h"
#include "model/info_texts.h"
#include "model/model_data.h"
#include "model/selection.h"
#include "model/selection_checks.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "results/step_loop.h"

namespace tav {

/// Refuses, before anything is written, a model or a window that the step loop cannot walk.
Expected<StepWindow> prepareSteps(const ModelData& model, const Selection& selection,
                                  const WorkFiles& files);

/// A run whose choices are made: the model as its file describes it, the user's choices, the
/// work directory's files, the outputs asked and how the steps are walked.
struct ReportRun {
  const ModelData& model;
  const Selection& selection;
  const InfoTexts& texts;
  StepWindow window;
  const WorkFiles& files;
  RunOutputs outputs;
  StepProgress progress;
  StepLoopTuning tuning;
};

/// Before the first step: one console note for each result file whose last whole step comes
/// before the window's last, naming the step at which the outputs will end. The run itself is
/// unchanged: it still writes the steps that exist and ends at the missing record.
void noteFilesEndingEarly(const ReportRun& run, const LineSink& writeLine);

/// Opens the outputs together (openOutputs), writes the report's header, and writes every
/// output in one pass over the steps of the window. On a failure every line written before it
/// stays in the report and the table of values, and the peaks and the plot show the steps read
/// before it.
Status writeOutputs(const ReportRun& run);

/// The closing console lines that name every output file, without the key prompt.
void writeClosingLines(const Platform& platform, const RunOutputs& outputs, bool isRomanian);

}  // namespace tav
