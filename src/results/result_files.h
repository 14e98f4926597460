#pragma once
// Reading the selected records of the result files, step by step. The records of one step that
// lie close together are fetched with one positioned read; memory stays bounded by one run.

#include <cstdint>
#include <string>
#include <vector>

#include "model/byte_buffer.h"
#include "model/error.h"
#include "model/model_data.h"
#include "platform/file_system.h"
#include "results/read_ahead.h"
#include "results/record_layout.h"

namespace tav {

/// The three result files of a work directory, open for positioned reads.
struct ResultFiles {
  InputFile motion;        ///< U01.unf, unit 1
  InputFile acceleration;  ///< U2.unf, unit 3
  InputFile element;       ///< el.unf, unit 4
};

/// Opens the three result files at their full paths (U01.unf, U2.unf, el.unf as found on disk)
/// through the file system, which then reads them.
Expected<ResultFiles> openResultFiles(const FileSystem& fileSystem, const std::string& motionPath,
                                      const std::string& accelerationPath,
                                      const std::string& elementPath);

/// Closes whichever of the three files are open.
void closeResultFiles(ResultFiles& files);

/// Records of nearby selected items read together: items [firstItem, endItem) of the plan.
struct ReadRun {
  std::size_t firstItem = 0;
  std::size_t endItem = 0;
  uint64_t offsetInStep = 0;  ///< offset of the first item's record from its step block's start
  std::size_t length = 0;     ///< bytes from the first item's record to the end of the last
};

/// How the selected records of one file are read for each step: into a buffer, one positioned
/// read per run, or from a window of the file mapped into memory that moves on with the steps.
struct ReadPlan {
  const InputFile* file = nullptr;
  int unit = 0;
  uint64_t recordLength = 0;
  int64_t itemsPerStep = 0;
  std::vector<int32_t> items;  ///< selected node or element numbers, ascending
  std::vector<ReadRun> runs;
  std::size_t windowBytes = 0;  ///< length of a mapped window; 0 reads into the buffer
  ByteBuffer buffer;
  MappedView window;
  uint64_t sizeAtStep = 0;  ///< the file's size when the step being read was begun (mapped reads)
  /// Mapped reads ask the file's size at every step; when false, only as a window is mapped.
  bool sizeEveryStep = true;
  const unsigned char* bytes = nullptr;  ///< the bytes of the run last read
  std::size_t availableItems = 0;        ///< items of that run whose record was fully read
  ReadAhead ahead;                       ///< none until startReadAhead
  /// Steps whose records one positioned read takes together (readStepsTogether); 1 reads the
  /// runs of each step apart.
  int64_t stepsPerRead = 1;
  int64_t lastStep = 0;     ///< the last step a read of several steps may reach
  uint64_t heldOffset = 0;  ///< where in the file the buffer's bytes begin
  uint64_t heldLength = 0;  ///< bytes of the buffer read from there (0: none)
};

/// Groups the items (ascending numbers) into runs of records read together. With windowBytes
/// above 0 the records are read from mapped windows of that length, when one step's records fit
/// in half a window; otherwise, and wherever mapping fails, they are read into a buffer.
ReadPlan makeReadPlan(const InputFile& file, int unit, uint64_t recordLength, int64_t itemsPerStep,
                      const std::vector<int32_t>& items, std::size_t windowBytes = 0);

/// From now on, reading the first run of a step first asks the system for the runs of the coming
/// steps up to `lastStep`, a bounded distance ahead.
void startReadAhead(ReadPlan& plan, int64_t lastStep, int64_t mostSteps = kMostStepsAhead);

/// From now on, where a step's block of records is small, one positioned read takes the runs of
/// many steps up to `lastStep` at once: far fewer system calls for a few more bytes copied. Only
/// for files that stay as they are while they are read, since the bytes are read ahead of their
/// step; plans that map windows are left as they are.
void readStepsTogether(ReadPlan& plan, int64_t lastStep);

/// Reads run `run` of `step` into the plan's buffer, or finds it in the mapped window, and sets
/// bytes and availableItems; fails only on a read error of the system (a short file is no error
/// here: the caller stops at the missing record).
Status readRun(ReadPlan& plan, std::size_t run, int64_t step);

/// The bytes of item `item` (an index into items) of the run last read.
inline const unsigned char* itemBytes(const ReadPlan& plan, const ReadRun& run, std::size_t item) {
  return plan.bytes + (offsetInStep(plan.recordLength, plan.items[item]) - run.offsetInStep);
}

/// The end-of-file report for item `item` of the plan at `step`, with the record's whereabouts.
Error missingRecord(const ReadPlan& plan, std::size_t item, int64_t step);

}  // namespace tav
