#include "results/result_files.h"

#include <algorithm>

#include "model/file_errors.h"

namespace tav {

namespace {

// Records closer than this are read in one go rather than with a read of their own.
constexpr uint64_t kMaxGapBytes = 16 * 1024;
// Upper bound of one read, which bounds the buffer whatever the selection.
constexpr uint64_t kMaxRunBytes = 1024 * 1024;
// A step's block up to this size is read with its neighbours: copying it costs about what a
// system call does.
constexpr uint64_t kMostStepBytesReadTogether = 8 * 1024;

int64_t readIntoBuffer(ReadPlan& plan, uint64_t offset, std::size_t length) {
  plan.buffer.resize(std::max(plan.buffer.size(), length));
  plan.bytes = reinterpret_cast<const unsigned char*>(plan.buffer.data());
  return plan.file->system->readAt(*plan.file, offset, plan.buffer.data(), length);
}

// The run's bytes in the mapped window; when the run leaves it, the next window is mapped from the
// run on, within the file's size as it is now, so a record beyond the end is never touched. The
// size is asked again at every step, so that a file shortened under the run ends it at the
// missing record, as positioned reads do. Where mapping fails the plan reads into its buffer
// from then on.
int64_t viewRun(ReadPlan& plan, bool newStep, uint64_t offset, std::size_t length) {
  const FileSystem& files = *plan.file->system;
  MappedView& window = plan.window;
  const bool inside = window.bytes != nullptr && offset >= window.offset &&
                      offset + length <= window.offset + window.length;
  if (!inside || (newStep && plan.sizeEveryStep)) {
    const int64_t size = files.fileSize(*plan.file);
    if (size < 0) return -1;
    plan.sizeAtStep = static_cast<uint64_t>(size);
  }
  const uint64_t end = plan.sizeAtStep;
  if (offset >= end) return 0;
  if (!inside) {
    const uint64_t wanted = std::max<uint64_t>(length, plan.windowBytes);
    const auto mapped = static_cast<std::size_t>(std::min(wanted, end - offset));
    if (!files.mapView(*plan.file, offset, mapped, window).ok()) {
      plan.windowBytes = 0;
      return readIntoBuffer(plan, offset, length);
    }
  }
  plan.bytes = window.bytes + (offset - window.offset);
  const uint64_t held = std::min(window.offset + window.length, end) - offset;
  return static_cast<int64_t>(std::min<uint64_t>(length, held));
}

// The run's bytes from the steps held in the buffer; when they are not there, the run and the
// rest of its step's runs, and those of the steps after it up to the plan's last step, are read
// into it at once.
int64_t readHeldSteps(ReadPlan& plan, uint64_t blockOffset, const ReadRun& run, int64_t step) {
  const uint64_t offset = blockOffset + run.offsetInStep;
  if (offset < plan.heldOffset || offset + run.length > plan.heldOffset + plan.heldLength) {
    const uint64_t block = static_cast<uint64_t>(plan.itemsPerStep) * plan.recordLength;
    const auto steps =
        static_cast<uint64_t>(std::clamp<int64_t>(plan.lastStep - step + 1, 1, plan.stepsPerRead));
    const ReadRun& last = plan.runs.back();
    const uint64_t end = blockOffset + (steps - 1) * block + last.offsetInStep + last.length;
    plan.heldLength = 0;
    const int64_t got = readIntoBuffer(plan, offset, static_cast<std::size_t>(end - offset));
    if (got < 0) return got;
    plan.heldOffset = offset;
    plan.heldLength = static_cast<uint64_t>(got);
  }
  plan.bytes =
      reinterpret_cast<const unsigned char*>(plan.buffer.data()) + (offset - plan.heldOffset);
  const uint64_t heldEnd = plan.heldOffset + plan.heldLength;
  return static_cast<int64_t>(std::min<uint64_t>(run.length, heldEnd - std::min(offset, heldEnd)));
}

void prefetchAhead(ReadPlan& plan, int64_t step) {
  if (!dueForPrefetch(plan.ahead, step)) return;
  const FileSystem& files = *plan.file->system;
  const int64_t size = files.fileSize(*plan.file);
  if (size < 0) return;
  const std::vector<FileRange> ranges =
      rangesToPrefetch(plan.ahead, step, static_cast<uint64_t>(size));
  if (!ranges.empty()) files.prefetchRanges(*plan.file, ranges);
}

}  // namespace

Expected<ResultFiles> openResultFiles(const FileSystem& fileSystem, const std::string& motionPath,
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
    auto file = fileSystem.openInput(target.path);
    if (!file) {
      closeResultFiles(files);
      return fileError("cannot open", target.unit, target.path, file.error().message);
    }
    target.file = std::move(*file);
  }
  return files;
}

void closeResultFiles(ResultFiles& files) {
  for (InputFile* file : {&files.motion, &files.acceleration, &files.element}) {
    if (file->system != nullptr) file->system->closeInput(*file);
  }
}

ReadPlan makeReadPlan(const InputFile& file, int unit, uint64_t recordLength, int64_t itemsPerStep,
                      const std::vector<int32_t>& items, std::size_t windowBytes) {
  ReadPlan plan;
  plan.file = &file;
  plan.unit = unit;
  plan.recordLength = recordLength;
  plan.itemsPerStep = itemsPerStep;
  plan.items = items;
  std::size_t largest = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const uint64_t offset = offsetInStep(recordLength, items[i]);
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
  const uint64_t stepSpan = plan.runs.empty()
                                ? 0
                                : plan.runs.back().offsetInStep + plan.runs.back().length -
                                      plan.runs.front().offsetInStep;
  if (windowBytes > 0 && stepSpan <= windowBytes / 2) {
    plan.windowBytes = windowBytes;
  } else {
    plan.buffer.resize(largest);
  }
  return plan;
}

void startReadAhead(ReadPlan& plan, int64_t lastStep, int64_t mostSteps) {
  std::vector<FileRange> ranges;
  for (const ReadRun& run : plan.runs) ranges.push_back({run.offsetInStep, run.length});
  plan.ahead = makeReadAhead(ranges, static_cast<uint64_t>(plan.itemsPerStep) * plan.recordLength,
                             lastStep, mostSteps);
}

void readStepsTogether(ReadPlan& plan, int64_t lastStep) {
  const uint64_t block = static_cast<uint64_t>(plan.itemsPerStep) * plan.recordLength;
  if (plan.windowBytes > 0 || plan.runs.empty() || block == 0 ||
      block > kMostStepBytesReadTogether) {
    return;
  }
  plan.stepsPerRead = static_cast<int64_t>(std::max<uint64_t>(1, kMaxRunBytes / block));
  plan.lastStep = lastStep;
}

Status readRun(ReadPlan& plan, std::size_t runIndex, int64_t step) {
  const ReadRun& run = plan.runs[runIndex];
  if (runIndex == 0) prefetchAhead(plan, step);
  plan.availableItems = run.firstItem;
  uint64_t blockOffset = 0;
  if (!stepBlockOffset(plan.recordLength, plan.itemsPerStep, step, blockOffset)) return {};
  const uint64_t offset = blockOffset + run.offsetInStep;
  const int64_t got = plan.windowBytes > 0    ? viewRun(plan, runIndex == 0, offset, run.length)
                      : plan.stepsPerRead > 1 ? readHeldSteps(plan, blockOffset, run, step)
                                              : readIntoBuffer(plan, offset, run.length);
  if (got < 0) {
    return fileError("read error", plan.unit, plan.file->path, plan.file->system->lastError());
  }
  std::size_t available = run.firstItem;
  while (available < run.endItem) {
    const uint64_t end = offsetInStep(plan.recordLength, plan.items[available]) +
                         plan.recordLength - run.offsetInStep;
    if (end > static_cast<uint64_t>(got)) break;
    ++available;
  }
  plan.availableItems = available;
  return {};
}

Error missingRecord(const ReadPlan& plan, std::size_t item, int64_t step) {
  Error error = endOfFileDuringRead(plan.unit, plan.file->path);
  const uint64_t record = recordNumber(step, plan.itemsPerStep, plan.items[item]);
  error.message += "\n record " + std::to_string(record) + " (step " + std::to_string(step) + ", " +
                   (plan.unit == kElementUnit ? "element " : "node ") +
                   std::to_string(plan.items[item]) + ", " + std::to_string(plan.recordLength) +
                   " bytes) lies beyond the end of the file";
  const int64_t size = plan.file->system->fileSize(*plan.file);
  if (size >= 0) error.message += " (" + std::to_string(size) + " bytes)";
  return error;
}

}  // namespace tav
