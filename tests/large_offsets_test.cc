// Records far beyond 4 GiB and beyond record number 2^31, in sparse result files.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "results/record_layout.h"
#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

constexpr int32_t kItems = 1 << 20;
constexpr int64_t kStep = 2100;  // step 2100 of 2^20 items per step passes record 2^31

// Makes a sparse file of `steps` blocks and writes `values` at the start of one record.
bool writeSparse(const std::filesystem::path& path, uint64_t length, int32_t item,
                 const std::vector<float>& values, std::size_t firstValueOffset = 0) {
  { std::ofstream create(path, std::ios::binary); }
  std::error_code error;
  std::filesystem::resize_file(path, (kStep + 1) * static_cast<uint64_t>(kItems) * length, error);
  if (error) return false;
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(
      static_cast<std::streamoff>(recordOffset(length, kStep, kItems, item) + firstValueOffset));
  for (float value : values) file.write(reinterpret_cast<const char*>(&value), 4);
  return static_cast<bool>(file);
}

TEST(LargeResultFiles, ReadsRecordsBeyondFourGibibytesAndRecordTwoToTheThirtyOne) {
  TempDir work;
  FixtureModel model;
  model.nodeCount = kItems;
  model.elementCount = kItems;
  model.K = 3;
  model.DT = "1.0";
  model.TT = "3000.";
  model.groupLimits = "5*0.0 5*1048576";
  model.groupTable1 = "75*0.0";
  writeFile(work.path / "comdin.dat", comdinText(model));
  // Record 2100 x 2^20 + 9 of el.unf: number above 2^31, offset about 352 GB.
  const bool written =
      writeSparse(work.path / "U01.unf", 96, 7, {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f}) &&
      writeSparse(work.path / "U2.unf", 48, 7, {7.5f, 8.5f, 9.5f}) &&
      writeSparse(work.path / "el.unf", 160, 9, {12.0f, 42.25f}, 28);
  if (!written) GTEST_SKIP() << "this file system holds no sparse files of 400 GB";
  const ProcessResult result = runTav({"--workdir", ".", "--report", "big.rez", "--nodes", "7",
                                       "--elements", "9", "--start", "2100", "--end", "2100"},
                                      work.path);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::string report = readFile(work.path / "big.rez");
  EXPECT_NE(report.find("\r\nStep 2100  MOMENT 2100. (sec)\r\n"), std::string::npos) << report;
  // Seven-digit node numbers move the value columns one blank to their right.
  EXPECT_NE(report.find("\r\nNODE    X              Y              Z              X"),
            std::string::npos);
  EXPECT_NE(report.find("\r\n      7 1.5            2.5            3.5            4.5            "
                        "5.5            6.5\r\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("\r\n      7 7.5            8.5            9.5\r\n"), std::string::npos);
  EXPECT_NE(report.find("\r\n      9  42.25             0    1\r\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace tav::testing
