#pragma once
// The outputs of a run, opened together in one place: every asked output is checked, opened and
// locked before any existing file is emptied, so a refused run leaves every file as it was.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model/error.h"
#include "model/file_errors.h"
#include "model/texts.h"
#include "outputs/demand_file.h"
#include "outputs/demands.h"
#include "outputs/spectra_table.h"
#include "platform/output_writer.h"

namespace tav {

struct WorkFiles;

/// The files a run writes; an empty path is not written. The report path "-" is standard output.
struct RunOutputs {
  std::string report;
  std::string peaks;    ///< the peak table
  std::string csv;      ///< the values in long form
  std::string plot;     ///< the SVG picture of the histories
  std::string drift;    ///< the storey drift table
  std::string demands;  ///< the demand file (JSON)
  FloorChoice floors;   ///< the floors and storeys of the drift table and the demand file
  std::optional<float> driftLimit;
  std::string label;                      ///< the run's label in the demand file
  std::string record;                     ///< its record's name there (the label when empty)
  std::optional<RunIntensity> intensity;  ///< its intensity there
  std::string spectra;                    ///< the table of response spectra
  std::string spectraPlot;                ///< their picture
  SpectraChoice spectraChoice;            ///< its dampings, periods, broadening and ground records
};

/// The outputs of a run that writes the report alone.
inline RunOutputs reportAlone(const std::string& path) {
  RunOutputs outputs;
  outputs.report = path;
  return outputs;
}

/// The outputs a run may write, in the order they are opened, named and closed.
enum class OutputKind { report, peaks, values, plot, drift, demands, spectra, spectraPlot };
inline constexpr std::size_t kOutputKinds = 8;

/// One output: its name in messages, its path among the run's outputs, the closing line that
/// names its file; how it takes part in the pass is its unit's (driver/output_units.h).
struct OutputEntry {
  OutputKind kind;
  OutputName name;
  std::string RunOutputs::*path;
  std::string_view LanguageTexts::*inFile;
  std::string_view option;  ///< the batch command's option that names its file
  bool needsSelection;      ///< it shows selected nodes or elements (else the floors suffice)
};

/// Every output, in the order of OutputKind.
inline constexpr std::array<OutputEntry, kOutputKinds> kOutputEntries{{
    {OutputKind::report,
     {"the report", "the report file", kReportUnit},
     &RunOutputs::report,
     &LanguageTexts::resultsInFile,
     "--report",
     true},
    {OutputKind::peaks,
     {"the peak table", "the peak table file", 0},
     &RunOutputs::peaks,
     &LanguageTexts::peaksInFile,
     "--peaks",
     true},
    {OutputKind::values,
     {"the table of values", "the file of the table of values", 0},
     &RunOutputs::csv,
     &LanguageTexts::valuesInFile,
     "--csv",
     true},
    {OutputKind::plot,
     {"the plot", "the plot file", 0},
     &RunOutputs::plot,
     &LanguageTexts::plotInFile,
     "--plot",
     true},
    {OutputKind::drift,
     {"the drift table", "the drift table file", 0},
     &RunOutputs::drift,
     &LanguageTexts::driftInFile,
     "--drift",
     false},
    {OutputKind::demands,
     {"the demand file", "the demand file", 0},
     &RunOutputs::demands,
     &LanguageTexts::demandsInFile,
     "--demands",
     false},
    {OutputKind::spectra,
     {"the table of spectra", "the file of the table of spectra", 0},
     &RunOutputs::spectra,
     &LanguageTexts::spectraInFile,
     "--spectra",
     true},
    {OutputKind::spectraPlot,
     {"the picture of the spectra", "the file of the picture of the spectra", 0},
     &RunOutputs::spectraPlot,
     &LanguageTexts::spectraPlotInFile,
     "--spectra-plot",
     true},
}};

// Each entry stands at the place of its kind.
static_assert([] {
  for (std::size_t i = 0; i < kOutputKinds; ++i) {
    if (static_cast<std::size_t>(kOutputEntries[i].kind) != i) return false;
  }
  return true;
}());

/// The entry of an output.
inline const OutputEntry& outputEntry(OutputKind kind) {
  return kOutputEntries[static_cast<std::size_t>(kind)];
}

/// The path an output option names, made absolute against the current directory; "-" stays.
std::string outputPath(const std::string& given);

/// Refuses an output path that names one of the input files, however it is spelled or linked.
Status checkNotInput(const OutputName& name, const std::string& path, const WorkFiles& files);

/// Refuses output paths that name an input file or one another (also files not yet there), and
/// standard output for any output but the report.
Status checkOutputPaths(const RunOutputs& outputs, const WorkFiles& files);

/// The open outputs of a run: a writer for every output asked, by OutputKind.
struct OpenOutputs {
  std::array<std::optional<OutputWriter>, kOutputKinds> writers;
};

/// The writer of one output, or nullptr when it was not asked.
inline OutputWriter* writerOf(OpenOutputs& open, OutputKind kind) {
  auto& writer = open.writers[static_cast<std::size_t>(kind)];
  return writer ? &*writer : nullptr;
}

/// Checks the paths, then opens every asked output together (openWriters) in the file system in
/// which the input files were found (WorkFiles::system): a refused run leaves every file as it
/// was.
Expected<OpenOutputs> openOutputs(const RunOutputs& outputs, const WorkFiles& files);

/// Flushes and closes every open output; the first failure, unless `status` is one already.
Status closeOutputs(OpenOutputs& open, Status status);

/// The outputs asked, each with its file, and their verb, as the message after an interrupt
/// names them: "the report, unit 2, file /r.rez, holds", "the peak table, file /p.txt, and the
/// plot, file /p.svg, hold".
std::string outputsHold(const RunOutputs& outputs);

/// What an output written after the pass took of the window.
struct OutputHeld {
  int64_t lastStep = kNoStep;   ///< the last step it took values of, or kNoStep for none
  bool wholeStepsOnly = false;  ///< it leaves out a step it did not get whole
};

/// Where the pass over the steps of the window ended, as the messages about the outputs say it.
struct PassEnd {
  int64_t firstStep = 0;
  int64_t lastStep = 0;
  int64_t lastSeen = kNoStep;  ///< the last step the outputs written after the pass took values of
  int64_t cutStep = kNoStep;   ///< the step whose reading failed part-way, or kNoStep
  std::array<OutputHeld, kOutputKinds> held;  ///< by OutputKind, of the outputs written after
  /// By OutputKind, whether its text grew step by step in the pass (else it was written after).
  std::array<bool, kOutputKinds> perStep{};
};

/// After an output failed or the reading stopped inside a step, the failure followed by a line
/// for every output with the steps of the window it holds whole (an output written after the
/// pass holds the steps it had seen), a part of the step the reading stopped in, and that a
/// failed output may end inside a line.
Error withStepsHeld(const Error& failure, const OpenOutputs& open, const PassEnd& end);

}  // namespace tav
