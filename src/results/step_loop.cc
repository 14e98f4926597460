#include "results/step_loop.h"

#include <cmath>
#include <limits>

#include "model/file_errors.h"
#include "model/number_format.h"
#include "model/texts.h"
#include "report/step_tables.h"

namespace tav {

namespace {

constexpr int32_t kLastAddressableStep = std::numeric_limits<int32_t>::max() - 1;

float stepTime(int64_t step, float dt) { return static_cast<float>(step) * dt; }

std::string numberTextOf(float value) {
  char text[kNumberTextLength];
  return std::string(text, trimmedNumberTo(text, value, FieldKind::G14_7));
}

Error undefinedElement(int32_t element) {
  std::string line(kUndefinedElement1);
  line += formatInt(element, 12);
  line += kUndefinedElement2;
  return Error{line, kUndefinedElementStatus};
}

// Everything one step needs, prepared once.
struct StepContext {
  const ModelData& model;
  const StepTables tables;
  ReadPlan motion;
  ReadPlan acceleration;
  ReadPlan element;
};

template <class WriteRow>
Status writeRows(ReadPlan& plan, int64_t step, ReportFile& report, WriteRow writeRow) {
  for (std::size_t run = 0; run < plan.runs.size(); ++run) {
    Status read = readRun(plan, run, step);
    if (!read.ok()) return read;
    for (std::size_t item = plan.runs[run].firstItem; item < plan.runs[run].endItem; ++item) {
      if (item >= plan.availableItems) return missingRecord(plan, item, step);
      Status written = writeRow(plan.items[item], itemBytes(plan, plan.runs[run], item));
      if (!written.ok()) return written;
    }
    if (!report.status.ok()) return report.status;
  }
  return {};
}

Status writeStep(StepContext& context, int64_t step, ReportFile& report) {
  const ModelData& model = context.model;
  const StepTables& tables = context.tables;
  const int K = model.dofPerNode;
  writeStepHeader(report, tables, static_cast<int32_t>(step), stepTime(step, model.DT));
  if (!context.motion.items.empty()) {
    writeMotionHeading(report, tables);
    Status status = writeRows(context.motion, step, report, [&](int32_t node, auto bytes) {
      writeMotionRow(report, tables, node, decodeNodeMotion(bytes, K));
      return Status{};
    });
    if (!status.ok()) return status;
    writeAccelerationHeading(report, tables);
    status = writeRows(context.acceleration, step, report, [&](int32_t node, auto bytes) {
      writeAccelerationRow(report, tables, node, decodeNodeAcceleration(bytes, K));
      return Status{};
    });
    if (!status.ok()) return status;
  }
  if (!context.element.items.empty()) {
    writeElementHeading(report, tables);
    Status status = writeRows(context.element, step, report, [&](int32_t element, auto bytes) {
      const ElementResultRecord record = decodeElementResult(bytes, K);
      const int group = elementGroup(model, element);
      if (group == 0) return Status(undefinedElement(element));
      writeElementRow(report, tables, element, record.SIGMA, record.IND,
                      slopeNumber(model, group, record));
      return Status{};
    });
    if (!status.ok()) return status;
  }
  return report.status;
}

}  // namespace

double nearestInteger(float value) { return std::round(static_cast<double>(value)); }

Status checkModelForSteps(const ModelData& model, const std::string& modelFile) {
  if (!(model.DT > 0.0f) || !std::isfinite(model.DT)) {
    return Error{"the time step DT = " + numberTextOf(model.DT) +
                     " is not a positive number, unit 3, file " + modelFile,
                 1};
  }
  if (model.dofPerNode != 2 && model.dofPerNode != 3) {
    return Error{"the number of components per node K = " + std::to_string(model.dofPerNode) +
                     " is neither 2 nor 3, unit 3, file " + modelFile,
                 1};
  }
  return {};
}

Expected<StepWindow> stepWindow(const ModelData& model, const Selection& selection) {
  const float dt = model.DT;
  const double first = nearestInteger(selection.tStart / dt);
  const float limit = dt * 0.5f + selection.tEnd;
  auto tooFar = [&](double step) {
    return Error{"the time window reaches step " + numberTextOf(static_cast<float>(step)) +
                     ", beyond the largest step number " + std::to_string(kLastAddressableStep) +
                     " (DT = " + numberTextOf(dt) + ")",
                 1};
  };
  if (!(first >= -kLastAddressableStep && first <= kLastAddressableStep)) return tooFar(first);
  StepWindow window;
  window.firstStep = static_cast<int32_t>(first);
  window.lastStep = window.firstStep - 1;
  if (stepTime(window.firstStep, dt) > limit) return window;
  const double estimate = std::floor(static_cast<double>(limit) / static_cast<double>(dt));
  if (!(estimate < kLastAddressableStep - 2.0)) return tooFar(estimate);
  // The estimate in double precision is within a few steps of the single-precision rule.
  int64_t last = std::max<int64_t>(window.firstStep, static_cast<int64_t>(estimate) - 2);
  while (last > window.firstStep && stepTime(last, dt) > limit) --last;
  while (stepTime(last + 1, dt) <= limit) {
    if (last + 1 > kLastAddressableStep) return tooFar(static_cast<double>(last + 1));
    ++last;
  }
  window.lastStep = static_cast<int32_t>(last);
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

Status runStepLoop(const ModelData& model, const Selection& selection, const StepWindow& window,
                   const ResultFiles& files, ReportFile& report, const StepProgress& progress) {
  const int K = model.dofPerNode;
  StepContext context{
      model, prepareStepTables(model),
      makeReadPlan(files.motion, kMotionUnit, recordLength(ResultFile::motion, K), model.nodeCount,
                   selection.selectedNodes),
      makeReadPlan(files.acceleration, kAccelerationUnit, recordLength(ResultFile::acceleration, K),
                   model.nodeCount, selection.selectedNodes),
      makeReadPlan(files.element, kElementUnit, recordLength(ResultFile::element, K),
                   model.elementCount, selection.selectedElements)};
  if (progress.open) progress.open(window.firstStep, window.lastStep);
  for (int64_t step = window.firstStep; step <= window.lastStep; ++step) {
    Status status = writeStep(context, step, report);
    if (!status.ok()) return status;
    if (progress.step) progress.step(static_cast<int32_t>(step + 1));
  }
  if (progress.close) progress.close();
  return report.status;
}

}  // namespace tav
