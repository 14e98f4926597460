#pragma once
// The batch command: the choices come from the command line instead of the dialogs, and the run
// then goes through the same checks, echo and stages as the interactive one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_outputs.h"
#include "driver/work_files.h"
#include "model/error.h"
#include "model/model_data.h"
#include "model/selection.h"
#include "platform/platform.h"
#include "results/step_loop.h"

namespace tav {

/// The command line of a batch run.
struct BatchOptions {
  std::string workDir;
  RunOutputs outputs;  ///< as given; the report "-" writes to standard output
  std::string floors;  ///< --floors: a node per floor from the ground up
  std::string storeyHeights;
  std::string driftLimit;
  std::string label;
  std::string recordName;                 ///< --record-name: the label when empty
  std::optional<RunIntensity> intensity;  ///< --intensity with --intensity-unit
  std::optional<double> intensityPeriod;  ///< --intensity-period: computed from the ground
  std::string damping;
  std::string periods;
  std::optional<std::string> broaden;  ///< given: even an empty text is read (and refused)
  std::vector<std::string> ground;     ///< --ground-acceleration C=FILE, once per component
  std::string nodes;
  std::string elements;
  std::optional<std::string> start;  ///< --start: 0 when absent or blank
  std::optional<std::string> end;    ///< --end: TT itself when absent or blank
  std::optional<std::string> language;
  ResultReading reading = ResultReading::blocks;  ///< --read: how the result files are read
  bool help = false;
  bool version = false;
};

/// Parses the arguments after the program name; errors have exit status 2. An option given
/// twice is refused; trailing blanks of the report name are dropped.
Expected<BatchOptions> parseBatchArguments(const std::vector<std::string>& arguments);

/// A range first..last of a number list; a single number is a range with first == last.
struct NumberRange {
  int32_t first = 0;
  int32_t last = 0;
  bool single = false;  ///< written as one number
};

/// Parses a list such as "5,117" or "1-10,15" of numbers from 1 to `largest` into its ranges, in
/// the order given; `what` names the option in messages.
Expected<std::vector<NumberRange>> parseNumberRanges(std::string_view text, std::string_view what,
                                                     int32_t largest);

/// Parses a list as parseNumberRanges does into ascending numbers without duplicates.
Expected<std::vector<int32_t>> parseNumberList(std::string_view text, std::string_view what,
                                               int32_t largest);

/// The nodes a --nodes list selects: "all" is every offered node; a range takes the offered
/// nodes inside it and is refused when it holds none; a single node must be offered.
Expected<std::vector<int32_t>> selectNodes(std::string_view text, const ModelData& model);

/// The selection the options make for a model: the lists checked against the model, and the
/// times read whole (a text that is not wholly a number is refused with exit status 2).
Expected<Selection> batchSelection(const BatchOptions& options, const ModelData& model);

/// Whether the batch command's `option` serves `user` (an output's option or another option),
/// as its row's usedWith says.
bool batchOptionServes(std::string_view option, std::string_view user);

/// The usage text of --help.
std::string batchUsage();

/// A batch run's choices checked against its work directory before any output is opened: its
/// files, the outputs asked (with the floors), the model, the selection and the window.
struct CheckedBatch {
  WorkFiles files;
  RunOutputs outputs;
  ModelData model;
  Selection selection;
  StepWindow window;
};

/// The checks runBatch makes up to the window, with their messages and exit statuses; the notes
/// of the checks go to `console`.
Expected<CheckedBatch> checkBatch(const BatchOptions& options, const Platform& console);

/// Runs a batch: console lines go to `console`, progress to `progress`; the loop stops when
/// `console.interruption` tells of an interrupt.
Status runBatch(const BatchOptions& options, const Platform& console, const StepProgress& progress);

}  // namespace tav
