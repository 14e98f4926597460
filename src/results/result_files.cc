#include "results/result_files.h"

#include <limits>

#include "model/file_errors.h"

namespace tav {

namespace {

// Records closer than this are read in one go rather than with a read of their own.
constexpr uint64_t kMaxGapBytes = 16 * 1024;
// Upper bound of one read, which bounds the buffer whatever the selection.
constexpr uint64_t kMaxRunBytes = 1024 * 1024;

// Offset of a step's block, or nullopt when it lies beyond any possible file.
bool stepBlockOffset(const ReadPlan& plan, int64_t step, uint64_t& offset) {
  const uint64_t blockLength = static_cast<uint64_t>(plan.itemsPerStep) * plan.recordLength;
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / 2);
  if (step < 0 || (blockLength != 0 && static_cast<uint64_t>(step) > limit / blockLength)) {
    return false;
  }
  offset = static_cast<uint64_t>(step) * blockLength;
  return true;
}

}  // namespace

Expected<ResultFiles> openResultFiles(const std::string& motionPath,
                                      const std::string& accelerationPath,
                                      const std::string& elementPath) {
  ResultFiles files;
  const struct {
    const std::string& path;
    int unit;
    InputFile& file;
  } targets[] = {{motionPath, kMotionUnit, files.motion},
                 {accelerationPath, kAccelerationUnit, files.acceleration},
                 {elementPath, kElementUnit, files.element}};
  for (const auto& target : targets) {
    auto file = openInput(target.path);
    if (!file) {
      closeResultFiles(files);
      return fileError("cannot open", target.unit, target.path, file.error().message);
    }
    target.file = std::move(*file);
  }
  return files;
}

void closeResultFiles(ResultFiles& files) {
  closeInput(files.motion);
  closeInput(files.acceleration);
  closeInput(files.element);
}

ReadPlan makeReadPlan(const InputFile& file, int unit, uint64_t recordLength, int64_t itemsPerStep,
                      const std::vector<int32_t>& items) {
  ReadPlan plan;
  plan.file = &file;
  plan.unit = unit;
  plan.recordLength = recordLength;
  plan.itemsPerStep = itemsPerStep;
  plan.items = items;
  std::size_t largest = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const uint64_t offset = static_cast<uint64_t>(items[i] - 1) * recordLength;
    if (!plan.runs.empty()) {
      ReadRun& run = plan.runs.back();
      const uint64_t runEnd = run.offsetInStep + run.length;
      if (offset >= runEnd && offset - runEnd <= kMaxGapBytes &&
          offset + recordLength - run.offsetInStep <= kMaxRunBytes) {
        run.endItem = i + 1;
        run.length = static_cast<std::size_t>(offset + recordLength - run.offsetInStep);
        largest = std::max(largest, run.length);
        continue;
      }
    }
    plan.runs.push_back({i, i + 1, offset, static_cast<std::size_t>(recordLength)});
    largest = std::max(largest, plan.runs.back().length);
  }
  plan.buffer.resize(largest);
  return plan;
}

Status readRun(ReadPlan& plan, std::size_t runIndex, int64_t step) {
  const ReadRun& run = plan.runs[runIndex];
  plan.availableItems = run.firstItem;
  uint64_t blockOffset = 0;
  if (!stepBlockOffset(plan, step, blockOffset)) return {};
  const int64_t got =
      readAt(*plan.file, blockOffset + run.offsetInStep, plan.buffer.data(), run.length);
  if (got < 0) {
    return fileError("read error", plan.unit, plan.file->path, lastSystemError());
  }
  std::size_t available = run.firstItem;
  while (available < run.endItem) {
    const uint64_t end = (static_cast<uint64_t>(plan.items[available] - plan.items[run.firstItem]) +
                          1) * plan.recordLength;
    if (end > static_cast<uint64_t>(got)) break;
    ++available;
  }
  plan.availableItems = available;
  return {};
}

Error missingRecord(const ReadPlan& plan, std::size_t item, int64_t step) {
  Error error = endOfFileDuringRead(plan.unit, plan.file->path);
  const uint64_t record =
      static_cast<uint64_t>(step) * static_cast<uint64_t>(plan.itemsPerStep) +
      static_cast<uint64_t>(plan.items[item]);
  error.message += "\n record " + std::to_string(record) + " (step " + std::to_string(step) +
                   ", " + (plan.unit == kElementUnit ? "element " : "node ") +
                   std::to_string(plan.items[item]) + ", " + std::to_string(plan.recordLength) +
                   " bytes) lies beyond the end of the file";
  const int64_t size = fileSize(*plan.file);
  if (size >= 0) error.message += " (" + std::to_string(size) + " bytes)";
  return error;
}

}  // namespace tav
