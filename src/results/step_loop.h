#pragma once
// The loop over the steps of the time window: reads the records of the selected and watched
// nodes and of the selected elements, and offers each step's values to the outputs.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/error.h"
#include "model/model_data.h"
#include "model/selection.h"
#include "model/step_values.h"
#include "platform/output_writer.h"
#include "results/result_files.h"

namespace tav {

/// Exit status of a run stopped by an element that belongs to no element group.
inline constexpr int kUndefinedElementStatus = 3;

/// The steps of the window: firstStep..lastStep (none when lastStep < firstStep). A window that
/// runs on past the largest step number ends there, and the loop, should it get that far, ends
/// with an error instead of a report that looks complete.
struct StepWindow {
  int32_t firstStep = 0;
  int32_t lastStep = -1;
  bool passesLastStep = false;
};

/// The largest step number the loop walks to: one short of the largest 32-bit integer, so that
/// the number of the step after it, which the progress reports, still fits 32 bits.
inline constexpr int32_t kLastAddressableStep = 2147483646;

/// Progress of the loop, for a monitor the caller provides; every member may be empty.
struct StepProgress {
  std::function<void(int32_t firstStep, int32_t lastStep)> open;  ///< before the first step
  std::function<void(int32_t reachedStep)> step;  ///< after each step, with the next step number
  std::function<void()> close;                    ///< after the last step
  /// Asked before every step: a non-zero exit status stops the loop at that step boundary.
  std::function<int()> interrupted;
};

/// How the result files are read: into buffers with positioned reads, or through windows of
/// the files mapped into memory (fewer bytes copied, but each record read from memory the
/// processor has not cached; block reads where mapping fails).
enum class ResultReading { blocks, mapped };

/// How the loop reads and shares its work among threads; zero means chosen from the processors.
struct StepLoopTuning {
  int workers = 0;
  int64_t stepsPerChunk = 0;
  ResultReading reading = ResultReading::blocks;
  /// The result files stay as they are during the walk (a few records a step read for a
  /// chart): mapped windows then ask a file's size only as they are mapped, not at every step,
  /// and small steps are read many at once, ahead of their turn.
  bool filesUnchanged = false;
};

/// NINT: the nearest integer, halves away from zero.
double nearestInteger(float value);

/// Refuses a model whose records or steps the loop cannot address: DT not a positive number, or
/// K other than 2 and 3. `modelFile` names the model description in the message.
Status checkModelForSteps(const ModelData& model, const std::string& modelFile);

/// The steps whose time t = step x DT lies from the nearest step to tStart up to tEnd + DT / 2
/// (times in single precision); an error when the first one lies beyond the largest step number.
Expected<StepWindow> stepWindow(const ModelData& model, const Selection& selection);

/// True when the steps' text is long enough for threads to pay: about 16 MB, whatever the product
/// of the two counts.
bool worthThreads(int64_t stepCount, int64_t bytesPerStep);

/// The element group (1..5) of element e, or 0 when it has none.
int elementGroup(const ModelData& model, int32_t element);

/// SLOPE of an element row: 1 when the record's slope value equals the group's reference value,
/// otherwise IND + 1.
int32_t slopeNumber(const ModelData& model, int group, const ElementResultRecord& record);

/// An output whose text grows step by step from each step's values, in step order.
struct StepText {
  OutputWriter* out = nullptr;
  /// Appends the text of one step's values; may run on several threads at once.
  std::function<void(const StepValues&, OutputWriter&)> format;
  /// About the bytes of text one step gives, for the size of the chunks that threads share.
  int64_t bytesPerStep = 0;
};

/// Where the values of each step go: the outputs whose text grows step by step and those that
/// gather the values. Every member may be empty.
struct StepOutputs {
  std::vector<StepText> texts;  ///< each receives its text of every step
  /// Sees every step's values in step order, on the calling thread.
  std::function<void(const StepValues&)> observe;
  /// Nodes (ascending, any node of the model) read into every step's values beside the
  /// selection (StepValues::watchedMotion, watchedAcceleration).
  std::vector<int32_t> watchedNodes;
  /// The outputs asked with their verb, as the message after an interrupt names them.
  std::string holders = "the report holds";
};

/// The role of a node the node passes read: one of the selection (its records go to
/// StepValues::motion and acceleration), a watched one (watchedMotion, watchedAcceleration), or
/// both.
inline constexpr uint8_t kSelectedNode = 1;
inline constexpr uint8_t kWatchedNode = 2;

/// The nodes the node passes read, ascending, each with its roles: decided once per walk, and
/// every pass places its records by it.
struct NodeRoles {
  std::vector<int32_t> nodes;
  std::vector<uint8_t>
      roles;  ///< kSelectedNode and kWatchedNode bits, one per node; empty when none is watched
};

/// The selected nodes joined by the watched ones (both ascending).
NodeRoles nodeRoles(const std::vector<int32_t>& selectedNodes,
                    const std::vector<int32_t>& watchedNodes);

/// One walk over the steps of a window: the model and the choices, the open result files, where
/// the values go, the progress monitor and the tuning.
struct StepRun {
  const ModelData& model;
  const Selection& selection;
  StepWindow window;
  const ResultFiles& files;
  StepOutputs outputs;
  StepProgress progress;
  StepLoopTuning tuning;
};

/// Walks the steps of the window once, reading the open result files, and offers each step's
/// values to the outputs. A record missing from a file ends it with the file layer's report; an
/// element without a group ends it with its console line as the message and
/// kUndefinedElementStatus; either way the texts and the observers are given what was read of
/// that step. An interrupt stops it before the next step with the exit status `interrupted` gave
/// and a message that names the steps the outputs hold; running out of memory ends it with
/// status 1. Chunks of steps may be formatted on several threads; every output is the same
/// either way.
Status runSteps(const StepRun& run);

}  // namespace tav
