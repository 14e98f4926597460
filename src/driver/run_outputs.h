#pragma once
// The outputs of a run, opened together in one place: every asked output is checked, opened and
// locked before any existing file is emptied, so a refused run leaves every file as it was.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "driver/output_units.h"
#include "model/error.h"
#include "model/file_errors.h"
#include "outputs/output_choices.h"
#include "platform/output_writer.h"

namespace tav {

struct WorkFiles;

/// The files a run writes, by the place of their output in the table of outputs (kOutputs); an
/// empty path is not written. The report path "-" is standard output.
struct RunOutputs {
  std::array<std::string, kOutputCount> paths;
  OutputChoices choices;  ///< the choices of the options only some outputs use
};

/// The outputs of a run that writes the report alone.
inline RunOutputs reportAlone(const std::string& path) {
  RunOutputs outputs;
  outputs.paths[kReportOutputIndex] = path;
  return outputs;
}

/// Whether an output other than the report is asked.
inline bool anotherOutputAsked(const RunOutputs& outputs) {
  for (std::size_t i = 0; i < kOutputCount; ++i) {
    if (i != kReportOutputIndex && !outputs.paths[i].empty()) return true;
  }
  return false;
}

/// The path an output option names, made absolute against the current directory; "-" stays.
std::string outputPath(const std::string& given);

/// Refuses an output path that names one of the input files, however it is spelled or linked.
Status checkNotInput(const OutputName& name, const std::string& path, const WorkFiles& files);

/// Refuses output paths that name an input file or one another (also files not yet there), and
/// standard output for any output but the report.
Status checkOutputPaths(const RunOutputs& outputs, const WorkFiles& files);

/// The open outputs of a run: a writer for every output asked, by its place in kOutputs.
struct OpenOutputs {
  std::array<std::optional<OutputWriter>, kOutputCount> writers;
};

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

/// Where the pass over the steps of the window ended, as the messages about the outputs say it.
struct PassEnd {
  int64_t firstStep = 0;
  int64_t lastStep = 0;
  int64_t lastSeen = kNoStep;  ///< the last step the outputs written after the pass took values of
  int64_t cutStep = kNoStep;   ///< the step whose reading failed part-way, or kNoStep
  std::array<OutputHeld, kOutputCount> held;  ///< by output, of the outputs written after
  /// By output, whether its text grew step by step in the pass (else it was written after).
  std::array<bool, kOutputCount> perStep{};
};

/// After an output failed or the reading stopped inside a step, the failure followed by a line
/// for every output with the steps of the window it holds whole (an output written after the
/// pass holds the steps it had seen), a part of the step the reading stopped in, and that a
/// failed output may end inside a line.
Error withStepsHeld(const Error& failure, const OpenOutputs& open, const PassEnd& end);

}  // namespace tav
