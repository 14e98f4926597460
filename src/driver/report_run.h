#pragma once
// The stages every run shares once the choices are made: the input files of the work directory,
// the report, the step loop and the closing lines.

#include <optional>
#include <string>
#include <string_view>

#include "model/error.h"
#include "model/file_errors.h"
#include "model/info_texts.h"
#include "model/model_data.h"
#include "model/selection.h"
#include "model/selection_checks.h"
#include "driver/run_outputs.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "results/step_loop.h"

namespace tav {

/// The full paths of the four input files of a work directory, as found on disk, and the file
/// system in which they were found, which reads them.
struct WorkFiles {
  std::string dir;
  std::string model;
  std::string motion;
  std::string acceleration;
  std::string element;
  const FileSystem* system = &nativeFileSystem();
};

/// One of the four input files: its name as the file layer's messages spell it (it is found in
/// any letter case), its unit and its place in WorkFiles.
struct RequiredFile {
  std::string_view name;
  int unit;
  std::string WorkFiles::*path;
};

/// The input files of a work directory, in the order in which they are looked for.
inline constexpr RequiredFile kRequiredFiles[] = {
    {"comdin.dat", kModelUnit, &WorkFiles::model},
    {"u01.unf", kMotionUnit, &WorkFiles::motion},
    {"u2.unf", kAccelerationUnit, &WorkFiles::acceleration},
    {"el.unf", kElementUnit, &WorkFiles::element},
};

/// Finds comdin.dat, U01.unf, U2.unf and el.unf in dir whatever the letter case of their names,
/// each a file that can be read (FileSystem::isInputFile); the first one missing gives the file
/// layer's "file not found" report.
Expected<WorkFiles> findWorkFiles(const std::string& dir, const FileSystem& fileSystem);

/// Finds the four input files as findWorkFiles does, leaving the path of a missing one empty.
Expected<WorkFiles> locateWorkFiles(const std::string& dir, const FileSystem& fileSystem);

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
