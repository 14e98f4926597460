#include "results/result_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/file_errors.h"
#include "work_dir_fixture.h"

namespace tav {
namespace {

// The bytes and the count of complete records that a plan yields for every run of every step.
std::vector<std::string> readEveryRun(ReadPlan& plan, int64_t steps) {
  std::vector<std::string> seen;
  for (int64_t step = 0; step < steps; ++step) {
    for (std::size_t run = 0; run < plan.runs.size(); ++run) {
      EXPECT_TRUE(readRun(plan, run, step).ok());
      std::string got = std::to_string(plan.availableItems) + ":";
      for (std::size_t item = plan.runs[run].firstItem; item < plan.availableItems; ++item) {
        got.append(reinterpret_cast<const char*>(itemBytes(plan, plan.runs[run], item)),
                   plan.recordLength);
      }
      seen.push_back(got);
    }
  }
  return seen;
}

// Mapped windows of one page, and reads of many small steps at once, move on over many steps
// and stop at a record cut by the end of the file exactly where positioned reads do.
TEST(ResultFiles, MappedWindowsAndReadsOfManyStepsYieldTheBytesOfPositionedReads) {
  testing::TempDir work;
  const auto path = work.path / "U01.unf";
  // 3,840 bytes a step: a read of many steps takes 273 of them, so 600 steps need three.
  constexpr int64_t kItems = 40, kRecord = 96, kSteps = 600;
  std::string bytes(static_cast<std::size_t>(kItems * kRecord * kSteps), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  const std::vector<int32_t> items = {1, 2, 17, 39, 40};
  for (const std::size_t cut : {bytes.size(), bytes.size() - 3 * kRecord - 5}) {
    testing::writeFile(path, bytes.substr(0, cut));
    auto file = nativeFileSystem().openInput(path.string());
    ASSERT_TRUE(file);
    ReadPlan blocks = makeReadPlan(*file, kMotionUnit, kRecord, kItems, items);
    ReadPlan mapped = makeReadPlan(*file, kMotionUnit, kRecord, kItems, items, 8192);
    ASSERT_EQ(mapped.windowBytes, 8192u);
    ReadPlan together = makeReadPlan(*file, kMotionUnit, kRecord, kItems, items);
    readStepsTogether(together, kSteps);
    ASSERT_EQ(together.stepsPerRead, 273);
    const std::vector<std::string> expected = readEveryRun(blocks, kSteps + 1);
    EXPECT_EQ(readEveryRun(mapped, kSteps + 1), expected);
    EXPECT_EQ(readEveryRun(together, kSteps + 1), expected);
    // A step whose records would not fit twice in a window is read into the buffer.
    EXPECT_EQ(makeReadPlan(*file, kMotionUnit, kRecord, kItems, items, 4096).windowBytes, 0u);
    file->system->closeInput(*file);
  }
}

}  // namespace
}  // namespace tav
