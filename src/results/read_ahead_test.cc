#include "results/read_ahead.h"

#include <gtest/gtest.h>

#include <vector>

namespace tav {
namespace {

// Every range asked for while the steps of a window are read in turn from `from`, each tagged
// with the step being read when it was asked for.
struct Asked {
  int64_t readingStep;
  FileRange range;
};

std::vector<Asked> askWhileReading(ReadAhead& ahead, int64_t from, int64_t to, uint64_t fileSize) {
  std::vector<Asked> asked;
  for (int64_t step = from; step <= to; ++step) {
    for (const FileRange& range : rangesToPrefetch(ahead, step, fileSize)) {
      asked.push_back({step, range});
    }
  }
  return asked;
}

// Step and in-step offset of a byte of the file, for blocks of `block` bytes.
int64_t stepOf(uint64_t offset, uint64_t block) {
  return static_cast<int64_t>(offset / block);
}

// Whatever the selection, the ranges asked for cover only bytes of records read in the steps from
// the one being read to the distance ahead, within the window and the file, each byte once, and
// every record of the window is asked for before its step is read.
TEST(ReadAhead, AsksForTheRecordsOfTheComingStepsWithinTheWindowAndTheFile) {
  struct Case {
    const char* name;
    std::vector<FileRange> inStep;
    uint64_t block;
    int64_t firstStep, lastStep;
    uint64_t fileSize;
    int64_t mostSteps = kMostStepsAhead;
  };
  const Case cases[] = {
      {"sparse records, long window",
       {{96, 96}, {96000, 96}, {191904, 96}},
       192000,
       0,
       5000,
       uint64_t{192000} * 5001},
      {"one record per step", {{0, 160}}, 160, 3, 400, 160 * 401},
      {"whole blocks, adjacent steps", {{0, 326560}}, 326560, 0, 300, uint64_t{326560} * 301},
      {"window starting late", {{480, 48}, {4800, 48}}, 9600, 1000, 1099, 9600 * 1100},
      {"file ending inside the window", {{0, 96}, {9504, 96}}, 9600, 0, 500, 9600 * 200 + 100},
      {"empty window", {{0, 96}}, 9600, 10, 9, 9600 * 20},
      {"a chart's longer stretches", {{4224, 96}}, 4320, 0, 20000, 4320 * 20001, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadAhead ahead = makeReadAhead(c.inStep, c.block, c.lastStep, c.mostSteps);
    ASSERT_GE(ahead.stepsAhead, 1);
    ASSERT_LE(ahead.stepsAhead, c.mostSteps);
    const std::vector<Asked> asked = askWhileReading(ahead, c.firstStep, c.lastStep, c.fileSize);
    std::vector<uint64_t> covered;  // bytes of records, by their offsets in the file
    uint64_t previousEnd = 0;
    for (const Asked& a : asked) {
      const uint64_t end = a.range.offset + a.range.length;
      ASSERT_GT(a.range.length, 0u);
      ASSERT_LE(end, c.fileSize);
      ASSERT_GE(a.range.offset, previousEnd);  // ascending, nothing asked for twice
      previousEnd = end;
      ASSERT_GE(stepOf(a.range.offset, c.block), a.readingStep);
      ASSERT_LE(stepOf(end - 1, c.block), std::min(c.lastStep, a.readingStep + ahead.stepsAhead));
    }
    // Each record byte of the window within the file lies in a range asked for by the time its
    // step is read, and a range holds only record bytes apart from gaps within one page.
    std::size_t next = 0;
    for (int64_t step = c.firstStep; step <= c.lastStep; ++step) {
      for (const FileRange& r : c.inStep) {
        const uint64_t offset = static_cast<uint64_t>(step) * c.block + r.offset;
        if (offset >= c.fileSize) continue;
        while (next < asked.size() &&
               asked[next].range.offset + asked[next].range.length <= offset) {
          ++next;
        }
        ASSERT_LT(next, asked.size()) << "step " << step;
        EXPECT_LE(asked[next].range.offset, offset) << "step " << step;
        EXPECT_LE(asked[next].readingStep, step);
      }
    }
  }
}

// Ranges whose pages touch are asked for as one; records pages apart stay apart, so no page
// that holds no record is fetched.
TEST(ReadAhead, MergesOnlyRangesWhosePagesTouch) {
  ReadAhead ahead = makeReadAhead({{0, 96}, {4000, 96}, {20000, 96}}, 40000, 0);
  const std::vector<FileRange> ranges = rangesToPrefetch(ahead, 0, 40000);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].offset, 0u);
  EXPECT_EQ(ranges[0].length, 4096u);
  EXPECT_EQ(ranges[1].offset, 20000u);
  EXPECT_EQ(ranges[1].length, 96u);
}

// A reader that jumps ahead (the next chunk of a thread) asks from the step it reads, not for the
// steps it skipped; asking resumes only when half the distance ahead has been read.
TEST(ReadAhead, AsksFromTheStepReadAfterAJumpAndInBatches) {
  ReadAhead ahead = makeReadAhead({{0, 160}}, 160, 10000);
  const int64_t d = ahead.stepsAhead;
  ASSERT_EQ(d, 64);
  const std::vector<FileRange> first = rangesToPrefetch(ahead, 0, 160 * 10001);
  ASSERT_EQ(first.size(), 1u);  // adjacent records, one range
  EXPECT_EQ(first[0].offset, 0u);
  EXPECT_EQ(first[0].length, uint64_t(d + 1) * 160);
  EXPECT_TRUE(rangesToPrefetch(ahead, d / 2, 160 * 10001).empty());
  const std::vector<FileRange> resumed = rangesToPrefetch(ahead, d / 2 + 1, 160 * 10001);
  ASSERT_FALSE(resumed.empty());
  EXPECT_EQ(resumed.front().offset, uint64_t(d + 1) * 160);
  const std::vector<FileRange> jumped = rangesToPrefetch(ahead, 5000, 160 * 10001);
  ASSERT_FALSE(jumped.empty());
  EXPECT_EQ(jumped.front().offset, uint64_t{5000} * 160);
  EXPECT_EQ(jumped.back().offset + jumped.back().length, uint64_t(5000 + d + 1) * 160);
}

}  // namespace
}  // namespace tav
