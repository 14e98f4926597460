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
#include "outputs/demands.h"
#include "outputs/spectra_table.h"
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

/// Refuses a report path that names one of the input files, however it is spelled or linked.
Status checkReportPath(const std::string& reportPath, const WorkFiles& files);

/// Refuses, before anything is written, a model or a window that the step loop cannot walk.
Expected<StepWindow> prepareSteps(const ModelData& model, const Selection& selection,
                                  const WorkFiles& files);

/// The files a run writes; an empty path is not written. The report path "-" is standard output.
struct RunOutputs {
  std::string report;
  std::string peaks;  ///< the peak table
  std::string csv;    ///< the values in long form
  std::string plot;   ///< the SVG picture of the histories
  std::string drift;    ///< the storey drift table
  std::string demands;  ///< the demand file (JSON)
  FloorChoice floors;   ///< the floors and storeys of the drift table and the demand file
  std::optional<float> driftLimit;
  std::string label;  ///< the run's label in the demand file
  std::string spectra;          ///< the table of response spectra
  std::string spectraPlot;      ///< their picture
  SpectraChoice spectraChoice;  ///< its dampings, periods, broadening and ground records
};

/// Refuses output paths that name an input file or one another.
Status checkOutputPaths(const RunOutputs& outputs, const WorkFiles& files);

/// Creates the output files, writes the report's header, and writes every output in one pass
/// over the steps of the window. On a failure every line written before it stays in the report
/// and the table of values, and the peaks and the plot show the steps read before it.
Status writeOutputs(const ModelData& model, const Selection& selection, const InfoTexts& texts,
                    const StepWindow& window, const WorkFiles& files, const RunOutputs& outputs,
                    const StepProgress& progress, const StepLoopTuning& tuning = {});

/// Opens the report, writes its header and the step blocks of the window (writeOutputs with the
/// report alone).
Status writeReport(const ModelData& model, const Selection& selection, const InfoTexts& texts,
                   const StepWindow& window, const WorkFiles& files, const std::string& reportPath,
                   const StepProgress& progress, const StepLoopTuning& tuning = {});

/// The closing console lines that name the report, without the key prompt.
void writeClosingLines(const Platform& platform, const std::string& reportPath, bool isRomanian);

/// The closing console lines that name every output file, without the key prompt.
void writeClosingLines(const Platform& platform, const RunOutputs& outputs, bool isRomanian);

}  // namespace tav
