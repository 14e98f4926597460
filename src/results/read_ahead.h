#pragma once
// Asking the system for the records of the coming steps before they are read, so that the device
// works on many requests at once while the report is formatted. The distance ahead is bounded.

#include <cstdint>
#include <vector>

#include "platform/file_system.h"

namespace tav {

/// Which steps of one result file have been asked for, and how far ahead to ask.
struct ReadAhead {
  std::vector<FileRange> inStep;  ///< ranges read in every step, from the start of its block
  uint64_t blockLength = 0;       ///< bytes of one step's block
  int64_t lastStep = -1;          ///< the last step of the window; nothing beyond it is asked for
  int64_t stepsAhead = 0;         ///< at most this many steps past the one being read
  int64_t askedThrough = -1;      ///< the last step asked for so far
};

/// The most steps asked for ahead of the one being read: enough to keep the device busy while
/// a step's text is formatted.
inline constexpr int64_t kMostStepsAhead = 64;

/// Read-ahead for the ranges (ascending, relative to a step's block) read in each step up to
/// `lastStep`; the distance ahead keeps a few megabytes asked for at a time, and at most
/// `mostSteps` steps.
ReadAhead makeReadAhead(const std::vector<FileRange>& rangesInStep, uint64_t blockLength,
                        int64_t lastStep, int64_t mostSteps = kMostStepsAhead);

/// True when step `step` of the window is read with fewer than half the distance ahead asked for.
bool dueForPrefetch(const ReadAhead& ahead, int64_t step);

/// The ranges to ask for before step `step` is read, in ascending order, pages that touch merged
/// into one range, none beyond `fileSize`; empty while enough of the coming steps are asked for.
/// Updates what has been asked for.
std::vector<FileRange> rangesToPrefetch(ReadAhead& ahead, int64_t step, uint64_t fileSize);

}  // namespace tav
