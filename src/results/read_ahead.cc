#include "results/read_ahead.h"

#include <algorithm>

#include "results/record_layout.h"

namespace tav {

namespace {

// About this many bytes of records are asked for ahead of each file.
constexpr uint64_t kAheadBytes = uint64_t{8} << 20;
// Ranges whose pages touch are asked for as one (the usual page size; only a hint).
constexpr uint64_t kPageBytes = 4096;

uint64_t pageEnd(uint64_t offset) {
  return (offset + kPageBytes - 1) / kPageBytes * kPageBytes;
}

// Appends [offset, end) to the ranges, merged with the last one when their pages touch.
void append(std::vector<FileRange>& ranges, uint64_t offset, uint64_t end) {
  if (!ranges.empty()) {
    FileRange& last = ranges.back();
    const uint64_t lastEnd = last.offset + last.length;
    if (offset >= last.offset && offset <= pageEnd(lastEnd)) {
      last.length = std::max(lastEnd, end) - last.offset;
      return;
    }
  }
  ranges.push_back({offset, end - offset});
}

}  // namespace

ReadAhead makeReadAhead(const std::vector<FileRange>& rangesInStep, uint64_t blockLength,
                        int64_t lastStep, int64_t mostSteps) {
  ReadAhead ahead;
  for (const FileRange& range : rangesInStep) {
    append(ahead.inStep, range.offset, range.offset + range.length);
  }
  ahead.blockLength = blockLength;
  ahead.lastStep = lastStep;
  uint64_t perStep = 0;
  for (const FileRange& range : ahead.inStep) perStep += pageEnd(range.length) + kPageBytes;
  ahead.stepsAhead = perStep == 0
                         ? 0
                         : static_cast<int64_t>(std::clamp<uint64_t>(
                               kAheadBytes / perStep, 1, static_cast<uint64_t>(mostSteps)));
  return ahead;
}

bool dueForPrefetch(const ReadAhead& ahead, int64_t step) {
  // Asked again once half of the distance ahead has been read, so the calls stay few.
  return ahead.stepsAhead > 0 && step >= 0 && step <= ahead.lastStep &&
         ahead.askedThrough < step + ahead.stepsAhead / 2;
}

std::vector<FileRange> rangesToPrefetch(ReadAhead& ahead, int64_t step, uint64_t fileSize) {
  std::vector<FileRange> ranges;
  if (!dueForPrefetch(ahead, step)) return ranges;
  const int64_t first = std::max(step, ahead.askedThrough + 1);
  const int64_t last = std::min(ahead.lastStep, step + ahead.stepsAhead);
  ahead.askedThrough = last;
  for (int64_t s = first; s <= last; ++s) {
    uint64_t block = 0;
    if (!stepBlockOffset(ahead.blockLength, 1, s, block)) break;
    for (const FileRange& range : ahead.inStep) {
      const uint64_t offset = block + range.offset;
      if (offset >= fileSize) return ranges;
      append(ranges, offset, std::min(offset + range.length, fileSize));
    }
  }
  return ranges;
}

}  // namespace tav
