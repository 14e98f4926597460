#include "results/step_loop.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <new>
#include <vector>

#include "model/file_errors.h"
#include "model/number_format.h"
#include "model/texts.h"
#include "platform/processors.h"
#include "results/ordered_pipeline.h"

namespace tav {

namespace {

// More threads than this gain nothing: each output is written by one.
constexpr int kMaxWorkers = 8;

float stepTime(int64_t step, float dt) {
  return static_cast<float>(step) * dt;
}

Error undefinedElement(int32_t element) {
  std::string line(kUndefinedElement1);
  line += formatInt(element, 12);
  line += kUndefinedElement2;
  return Error{line, kUndefinedElementStatus};
}

// Before `nextStep`, the loop stops if the user interrupted the run; the message says which
// steps the outputs hold, so that none can pass for a complete one.
Status interruption(const StepProgress& progress, const StepOutputs& outputs,
                    const StepWindow& window, int64_t nextStep) {
  const int status = progress.interrupted ? progress.interrupted() : 0;
  if (status == 0) return {};
  const std::string asked = "of the window " + std::to_string(window.firstStep) + " to " +
                            std::to_string(window.lastStep);
  const std::string held = nextStep == window.firstStep
                               ? "no step " + asked
                               : "steps " + std::to_string(window.firstStep) + " to " +
                                     std::to_string(nextStep - 1) + " " + asked;
  return Error{"tav: the run was interrupted; " + outputs.holders + " " + held, status};
}

Error noMemoryForSteps() {
  return outOfMemory("for the steps of the report");
}

// Everything one step needs, prepared once.
struct StepContext {
  const ModelData& model;
  ReadPlan motion;
  ReadPlan acceleration;
  ReadPlan element;
  /// One per node of the node plans; empty when the plans hold the selection alone.
  std::vector<uint8_t> nodeRoles;
};

template <class UseRow>
Status forEachRow(ReadPlan& plan, int64_t step, UseRow useRow) {
  for (std::size_t run = 0; run < plan.runs.size(); ++run) {
    Status read = readRun(plan, run, step);
    if (!read.ok()) return read;
    for (std::size_t item = plan.runs[run].firstItem; item < plan.runs[run].endItem; ++item) {
      if (item >= plan.availableItems) return missingRecord(plan, item, step);
      Status used = useRow(plan.items[item], itemBytes(plan, plan.runs[run], item), item);
      if (!used.ok()) return used;
    }
  }
  return {};
}

void startValues(StepValues& values, int64_t step, float time) {
  values.step = static_cast<int32_t>(step);
  values.time = time;
  values.reached = StepReach::motion;
  values.motion.clear();
  values.acceleration.clear();
  values.elements.clear();
  values.watchedMotion.clear();
  values.watchedAcceleration.clear();
}

// One node pass (motion or acceleration): each record goes where the node's roles say.
template <class Record, class Decode>
Status readNodePass(StepContext& context, ReadPlan& plan, int64_t step,
                    std::vector<Record>& selected, std::vector<Record>& watched, Decode decode) {
  const int K = context.model.dofPerNode;
  return forEachRow(plan, step, [&](int32_t, auto bytes, std::size_t item) {
    const Record record = decode(bytes, K);
    const uint8_t role = context.nodeRoles.empty() ? kSelectedNode : context.nodeRoles[item];
    if (role & kSelectedNode) selected.push_back(record);
    if (role & kWatchedNode) watched.push_back(record);
    return Status{};
  });
}

Status readNodeRows(StepContext& context, int64_t step, StepValues& values) {
  Status status = readNodePass(context, context.motion, step, values.motion, values.watchedMotion,
                               [](auto bytes, int K) { return decodeNodeMotion(bytes, K); });
  if (!status.ok()) return status;
  values.reached = StepReach::acceleration;
  return readNodePass(context, context.acceleration, step, values.acceleration,
                      values.watchedAcceleration,
                      [](auto bytes, int K) { return decodeNodeAcceleration(bytes, K); });
}

Status readElementRows(StepContext& context, int64_t step, StepValues& values) {
  const ModelData& model = context.model;
  return forEachRow(context.element, step, [&](int32_t element, auto bytes, std::size_t) {
    const ElementResultRecord record = decodeElementResult(bytes, model.dofPerNode);
    const int group = elementGroup(model, element);
    if (group == 0) return Status(undefinedElement(element));
    values.elements.push_back({record.SIGMA, record.IND, slopeNumber(model, group, record)});
    return Status{};
  });
}

// Reads one step's values; a step that stops part-way keeps what it read.
Status readStep(StepContext& context, int64_t step, StepValues& values) {
  startValues(values, step, stepTime(step, context.model.DT));
  if (!context.motion.items.empty()) {
    Status status = readNodeRows(context, step, values);
    if (!status.ok()) return status;
  }
  values.reached = StepReach::elements;
  if (!context.element.items.empty()) {
    Status status = readElementRows(context, step, values);
    if (!status.ok()) return status;
  }
  values.reached = StepReach::whole;
  return {};
}

StepContext makeContext(const ModelData& model, const Selection& selection, const NodeRoles& nodes,
                        const ResultFiles& files, std::size_t windowBytes, int64_t lastStep,
                        int64_t mostStepsAhead) {
  const int K = model.dofPerNode;
  StepContext context{
      model,
      makeReadPlan(files.motion, kMotionUnit, recordLength(ResultFile::motion, K), model.nodeCount,
                   nodes.nodes, windowBytes),
      makeReadPlan(files.acceleration, kAccelerationUnit, recordLength(ResultFile::acceleration, K),
                   model.nodeCount, nodes.nodes, windowBytes),
      makeReadPlan(files.element, kElementUnit, recordLength(ResultFile::element, K),
                   model.elementCount, selection.selectedElements, windowBytes),
      nodes.roles};
  for (ReadPlan* plan : {&context.motion, &context.acceleration, &context.element}) {
    if (!plan->items.empty()) startReadAhead(*plan, lastStep, mostStepsAhead);
  }
  return context;
}

// Mapped windows of all files and threads together stay near 24 MB of resident pages; a window
// under 2 MB costs more in mapping calls than it saves.
std::size_t windowBytesFor(ResultReading reading, int workers) {
  if (reading == ResultReading::blocks) return 0;
  const std::size_t share = (std::size_t{24} << 20) / (3 * static_cast<std::size_t>(workers));
  return std::clamp(share, std::size_t{2} << 20, std::size_t{8} << 20);
}

// About the bytes of text and values one step produces.
int64_t bytesPerStep(const Selection& selection, const StepOutputs& outputs) {
  const auto nodes = static_cast<int64_t>(selection.selectedNodes.size());
  const auto elements = static_cast<int64_t>(selection.selectedElements.size());
  int64_t bytes = 100 + nodes * 40 + elements * 12;
  for (const StepText& text : outputs.texts) bytes += text.bytesPerStep;
  return bytes;
}

// Steps per chunk of parallel work: about half a megabyte of text.
int64_t stepsPerChunk(const Selection& selection, const StepOutputs& outputs) {
  return std::max<int64_t>(1, (int64_t{1} << 19) / bytesPerStep(selection, outputs));
}

int chooseWorkers(const StepLoopTuning& tuning, const Selection& selection,
                  const StepOutputs& outputs, int64_t stepCount) {
  if (tuning.workers > 0) return tuning.workers;
  if (!worthThreads(stepCount, bytesPerStep(selection, outputs))) return 1;
  return std::min(usableProcessorCount(), kMaxWorkers);
}

Error passesLastStep(const ModelData& model, const StepWindow& window) {
  return Error{"the time window goes on past step " + std::to_string(window.lastStep) +
                   ", the largest step number (DT = " + trimmedNumber(model.DT, FieldKind::G14_7) +
                   "); the report ends there",
               1};
}

// The writers the loop writes step by step.
std::vector<OutputWriter*> stepWriters(const StepOutputs& outputs) {
  std::vector<OutputWriter*> writers;
  for (const StepText& text : outputs.texts) writers.push_back(text.out);
  return writers;
}

Status firstFailure(const StepOutputs& outputs) {
  for (OutputWriter* writer : stepWriters(outputs)) {
    if (!writer->status.ok()) return writer->status;
  }
  return {};
}

// Asked after every step: no list is made.
bool anOutputFailed(const StepOutputs& outputs) {
  return std::any_of(outputs.texts.begin(), outputs.texts.end(),
                     [](const StepText& text) { return !text.out->status.ok(); });
}

// When one output cannot be written, every other one is taken back to the last step that all of
// them were given whole, and the observers have seen no step after it.
Status stopEveryOutput(const StepOutputs& outputs) {
  Status failed;
  for (OutputWriter* writer : stepWriters(outputs)) {
    if (writer->status.ok()) {
      returnToLastStepEnd(*writer);
    } else if (failed.ok()) {
      failed = writer->status;
    }
  }
  return failed;
}

void markStepEnds(const StepOutputs& outputs, int64_t step) {
  for (OutputWriter* writer : stepWriters(outputs)) markStepEnd(*writer, step);
}

// The step ends a worker noted in its text, placed where that text went in the output.
void takeStepEnds(OutputWriter& output, uint64_t base, const OutputWriter& text) {
  for (const StepEnd& end : text.stepEnds) {
    output.stepEnds.push_back({base + end.position, end.step});
  }
}

// How one walk shares its work, chosen once before the first step.
struct WalkShape {
  NodeRoles nodes;
  int workers = 1;
  int64_t perChunk = 1;
  std::size_t windowBytes = 0;
};

StepContext makeContext(const StepRun& run, const WalkShape& shape) {
  // A walk over files that stay as they are formats nothing between its steps: it asks for
  // longer stretches ahead (still a few megabytes), so that its calls to ask stay few.
  const int64_t mostStepsAhead = run.tuning.filesUnchanged ? 16 * kMostStepsAhead : kMostStepsAhead;
  StepContext context = makeContext(run.model, run.selection, shape.nodes, run.files,
                                    shape.windowBytes, run.window.lastStep, mostStepsAhead);
  for (ReadPlan* plan : {&context.motion, &context.acceleration, &context.element}) {
    plan->sizeEveryStep = !run.tuning.filesUnchanged;
    if (run.tuning.filesUnchanged) readStepsTogether(*plan, run.window.lastStep);
  }
  return context;
}

Status writeStepsInOrder(const StepRun& run, const WalkShape& shape) {
  const StepOutputs& outputs = run.outputs;
  const StepProgress& progress = run.progress;
  const StepWindow& window = run.window;
  StepContext context = makeContext(run, shape);
  StepValues values;
  for (int64_t step = window.firstStep; step <= window.lastStep; ++step) {
    Status stop = interruption(progress, outputs, window, step);
    if (!stop.ok()) return stop;
    // A step that stops part-way still gives the texts and the observers what it read.
    Status status = readStep(context, step, values);
    for (const StepText& text : outputs.texts) text.format(values, *text.out);
    if (anOutputFailed(outputs)) return stopEveryOutput(outputs);
    if (outputs.observe) outputs.observe(values);
    if (!status.ok()) return status;
    markStepEnds(outputs, step);
    if (progress.step) progress.step(static_cast<int32_t>(step + 1));
  }
  return {};
}

// The texts and values of one chunk of steps, produced by a worker.
struct StepChunk {
  std::vector<OutputWriter> texts;  ///< one per StepOutputs::texts
  std::vector<StepValues> values;
  Status status;
  int64_t firstStep = 0;
  int64_t stepsDone = 0;
  int64_t stepsWithValues = 0;  ///< stepsDone, and the step that failed
};

// Calls `visit` on the chunk's own texts, one per StepOutputs::texts. It allocates nothing, so
// it may run per step and after memory has run out.
template <typename Visit>
void forEachChunkWriter(StepChunk& chunk, Visit visit) {
  for (OutputWriter& text : chunk.texts) visit(text);
}

void produceChunk(StepChunk& chunk, StepContext& context, const StepOutputs& outputs,
                  int64_t endStep) {
  // Emptied before the first allocation, so a chunk that memory fails here holds no steps of
  // the slot's earlier chunk.
  chunk.status = {};
  chunk.stepsDone = 0;
  chunk.stepsWithValues = 0;
  forEachChunkWriter(chunk, [](OutputWriter& text) {
    text.used = 0;
    text.stepEnds.clear();
  });
  chunk.texts.resize(outputs.texts.size());
  // Reads of several steps stop at the chunk's end: the steps after it are another worker's.
  for (ReadPlan* plan : {&context.motion, &context.acceleration, &context.element}) {
    plan->lastStep = endStep - 1;
  }
  for (int64_t step = chunk.firstStep; step < endStep && chunk.status.ok(); ++step) {
    const auto index = static_cast<std::size_t>(chunk.stepsWithValues++);
    if (chunk.values.size() <= index) chunk.values.resize(index + 1);
    StepValues& values = chunk.values[index];
    chunk.status = readStep(context, step, values);
    for (std::size_t i = 0; i < outputs.texts.size(); ++i) {
      outputs.texts[i].format(values, chunk.texts[i]);
    }
    if (!chunk.status.ok()) break;
    forEachChunkWriter(chunk, [step](OutputWriter& text) { markStepEnd(text, step); });
    ++chunk.stepsDone;
  }
}

// Memory ran out inside a step: the chunk keeps its whole steps only, so that no output and no
// observer is given a step whose values or text were not all made.
void dropStepInProgress(StepChunk& chunk) {
  chunk.stepsWithValues = chunk.stepsDone;
  const auto whole = static_cast<std::size_t>(chunk.stepsDone);
  forEachChunkWriter(chunk, [whole](OutputWriter& text) {
    if (text.stepEnds.size() > whole) text.stepEnds.resize(whole);
    text.used = text.stepEnds.empty() ? 0 : text.stepEnds.back().position;
  });
}

// Chunks of consecutive steps are produced on several threads and used in step order, so every
// output is the same byte for byte; at a failure, what came before it is written and no more.
Status writeStepsInParallel(const StepRun& run, const WalkShape& shape) {
  const StepOutputs& outputs = run.outputs;
  const StepProgress& progress = run.progress;
  const StepWindow& window = run.window;
  const int workers = shape.workers;
  const int64_t perChunk = shape.perChunk;
  std::vector<StepContext> contexts;
  for (int worker = 0; worker < workers; ++worker) contexts.push_back(makeContext(run, shape));
  const int slots = 2 * workers;
  std::vector<StepChunk> chunks(static_cast<std::size_t>(slots));
  const int64_t stepCount = static_cast<int64_t>(window.lastStep) - window.firstStep + 1;
  const int64_t chunkCount = (stepCount + perChunk - 1) / perChunk;
  auto produce = [&](int worker, int64_t index) {
    StepChunk& chunk = chunks[static_cast<std::size_t>(index % slots)];
    chunk.firstStep = window.firstStep + index * perChunk;
    const int64_t end = std::min<int64_t>(chunk.firstStep + perChunk, int64_t{window.lastStep} + 1);
    try {
      produceChunk(chunk, contexts[static_cast<std::size_t>(worker)], outputs, end);
    } catch (const std::bad_alloc&) {
      dropStepInProgress(chunk);
      chunk.status = noMemoryForSteps();
    }
  };
  auto consume = [&](int64_t index) -> Status {
    const StepChunk& chunk = chunks[static_cast<std::size_t>(index % slots)];
    Status stop = interruption(progress, outputs, window, chunk.firstStep);
    if (!stop.ok()) return stop;
    try {
      // The chunk's texts in the order of stepWriters.
      std::vector<const OutputWriter*> parts;
      for (const OutputWriter& text : chunk.texts) parts.push_back(&text);
      const std::vector<OutputWriter*> writers = stepWriters(outputs);
      // Memory failed before the chunk had a text for every output: it holds no step.
      if (parts.size() != writers.size()) return noMemoryForSteps();
      std::vector<uint64_t> bases;
      for (std::size_t i = 0; i < writers.size(); ++i) {
        bases.push_back(writtenEnd(*writers[i]));
        appendBlock(*writers[i], parts[i]->buffer.data(), parts[i]->used);
      }
      if (anOutputFailed(outputs)) return stopEveryOutput(outputs);
      for (std::size_t i = 0; i < writers.size(); ++i) {
        takeStepEnds(*writers[i], bases[i], *parts[i]);
      }
      for (int64_t i = 0; i < chunk.stepsWithValues && outputs.observe; ++i) {
        outputs.observe(chunk.values[static_cast<std::size_t>(i)]);
      }
    } catch (const std::bad_alloc&) {
      return noMemoryForSteps();
    }
    for (int64_t done = 0; done < chunk.stepsDone && progress.step; ++done) {
      progress.step(static_cast<int32_t>(chunk.firstStep + done + 1));
    }
    return chunk.status;
  };
  return runOrderedPipeline(workers, chunkCount, slots, produce, consume);
}

Status walkSteps(const StepRun& run) {
  const StepOutputs& outputs = run.outputs;
  const StepWindow& window = run.window;
  const StepLoopTuning& tuning = run.tuning;
  WalkShape shape{nodeRoles(run.selection.selectedNodes, outputs.watchedNodes)};
  const int64_t stepCount = static_cast<int64_t>(window.lastStep) - window.firstStep + 1;
  shape.perChunk =
      tuning.stepsPerChunk > 0 ? tuning.stepsPerChunk : stepsPerChunk(run.selection, outputs);
  shape.workers = chooseWorkers(tuning, run.selection, outputs, stepCount);
  if (run.progress.open) run.progress.open(window.firstStep, window.lastStep);
  markStepEnds(outputs, int64_t{window.firstStep} - 1);
  const bool parallel = shape.workers >= 2 && stepCount >= 2 * shape.perChunk;
  if (!parallel) shape.workers = 1;
  shape.windowBytes = windowBytesFor(tuning.reading, shape.workers);
  Status status = parallel ? writeStepsInParallel(run, shape) : writeStepsInOrder(run, shape);
  if (!status.ok()) return status;
  Status failed = firstFailure(outputs);
  if (!failed.ok()) return failed;
  if (window.passesLastStep) return passesLastStep(run.model, window);
  if (run.progress.close) run.progress.close();
  return {};
}

}  // namespace

NodeRoles nodeRoles(const std::vector<int32_t>& selectedNodes,
                    const std::vector<int32_t>& watchedNodes) {
  NodeRoles roles;
  if (watchedNodes.empty()) {
    roles.nodes = selectedNodes;
    return roles;
  }
  std::set_union(selectedNodes.begin(), selectedNodes.end(), watchedNodes.begin(),
                 watchedNodes.end(), std::back_inserter(roles.nodes));
  roles.nodes.erase(std::unique(roles.nodes.begin(), roles.nodes.end()), roles.nodes.end());
  for (int32_t node : roles.nodes) {
    const bool selected = std::binary_search(selectedNodes.begin(), selectedNodes.end(), node);
    const bool watched = std::binary_search(watchedNodes.begin(), watchedNodes.end(), node);
    roles.roles.push_back(
        static_cast<uint8_t>((selected ? kSelectedNode : 0) | (watched ? kWatchedNode : 0)));
  }
  return roles;
}

bool worthThreads(int64_t stepCount, int64_t bytesPerStep) {
  // Below this much text, threads cost more than they save.
  constexpr int64_t kParallelReportBytes = int64_t{16} << 20;
  // stepCount x bytes per step can pass 64 bits: compare with a quotient instead.
  return stepCount > (kParallelReportBytes - 1) / bytesPerStep;
}

double nearestInteger(float value) {
  return std::round(static_cast<double>(value));
}

Status checkModelForSteps(const ModelData& model, const std::string& modelFile) {
  if (!(model.DT > 0.0f) || !std::isfinite(model.DT)) {
    return Error{"the time step DT = " + trimmedNumber(model.DT, FieldKind::G14_7) +
                     " is not a positive number" + unitAndFile(kModelUnit, modelFile),
                 1};
  }
  if (!isReadableDofCount(model.dofPerNode)) {
    return Error{"the number of components per node K = " + std::to_string(model.dofPerNode) +
                     " is neither 2 nor 3" + unitAndFile(kModelUnit, modelFile),
                 1};
  }
  return {};
}

Expected<StepWindow> stepWindow(const ModelData& model, const Selection& selection) {
  const float dt = model.DT;
  const double first = nearestInteger(selection.tStart / dt);
  const float limit = dt * 0.5f + selection.tEnd;
  if (!(first >= -kLastAddressableStep && first <= kLastAddressableStep)) {
    return Error{"the time window starts at step " +
                     trimmedNumber(static_cast<float>(first), FieldKind::G14_7) +
                     ", beyond the largest step number " + std::to_string(kLastAddressableStep) +
                     " (DT = " + trimmedNumber(dt, FieldKind::G14_7) + ")",
                 1};
  }
  StepWindow window;
  window.firstStep = static_cast<int32_t>(first);
  window.lastStep = window.firstStep - 1;
  if (!(stepTime(window.firstStep, dt) <= limit)) return window;
  // The estimate in double precision is within a few hundred steps of the single-precision rule
  // (single-precision step numbers above 2^24 are rounded); past the largest step number it is
  // only known that the window passes it.
  const double estimate = std::floor(static_cast<double>(limit) / static_cast<double>(dt));
  double near = estimate - 2.0;
  if (!(near <= kLastAddressableStep)) near = kLastAddressableStep;
  int64_t last = std::max<int64_t>(window.firstStep, static_cast<int64_t>(near));
  while (last > window.firstStep && stepTime(last, dt) > limit) --last;
  while (last <= kLastAddressableStep && stepTime(last + 1, dt) <= limit) ++last;
  window.passesLastStep = last > kLastAddressableStep;
  window.lastStep = static_cast<int32_t>(std::min<int64_t>(last, kLastAddressableStep));
  return window;
}

int elementGroup(const ModelData& model, int32_t element) {
  for (int g = 0; g < 5; ++g) {
    if (element <= model.groupLastElement[static_cast<std::size_t>(g)]) return g + 1;
  }
  return 0;
}

int32_t slopeNumber(const ModelData& model, int group, const ElementResultRecord& record) {
  if (record.slopeValue == model.groupTable1[static_cast<std::size_t>(group - 1)]) return 1;
  // IND + 1 past the largest integer prints as an asterisk like any other value above 9.
  if (record.IND == std::numeric_limits<int32_t>::max()) return record.IND;
  return record.IND + 1;
}

Status runSteps(const StepRun& run) {
  try {
    return walkSteps(run);
  } catch (const std::bad_alloc&) {
    return noMemoryForSteps();
  }
}

}  // namespace tav
