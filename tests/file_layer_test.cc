// The file layer as the only way to the input files: the model and the result files read through
// the run's file system, faults made in memory alike on every platform, and one rule for an input
// file being present in the batch command and the interactive run.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "driver/batch.h"
#include "driver/work_dir_choice.h"
#include "memory_file_system.h"
#include "platform/model_file.h"
#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

constexpr char kWork[] = "/memory/work";

// Eight nodes, two elements, 21 steps, loaded into a memory file system.
struct MemoryWork {
  TempDir disk;  // where the files are written first
  MemoryFileSystem memory;

  MemoryWork() {
    FixtureModel model;
    model.nodeCount = 8;
    model.codeRows = {"1 3*1"};
    FixtureResults results;
    results.steps = 21;
    for (int32_t step = 0; step < results.steps; ++step) {
      for (int32_t node = 1; node <= 8; ++node) {
        const float v = static_cast<float>((step * 5 + node) % 13) - 6.0f;
        results.motion[{step, node}] = {{v, -v, v * 0.5f}, {v, v, v}};
      }
    }
    writeWorkDir(disk.path, model, results);
    for (const char* name : {"comdin.dat", "U01.unf", "U2.unf", "el.unf"}) {
      memory.entries[std::string(kWork) + "/" + name].bytes = readFile(disk.path / name);
    }
  }

  MemoryFile& file(const std::string& name) {
    return memory.entries.at(std::string(kWork) + "/" + name);
  }

  // The batch command on the memory files, writing the peak table beside them.
  Status run(const std::string& peaks, const std::string& reading = "blocks") {
    auto options =
        parseBatchArguments({"--workdir", kWork, "--nodes", "2,5", "--elements", "1", "--peaks",
                             std::string(kWork) + "/" + peaks, "--read", reading});
    EXPECT_TRUE(options.ok());
    Platform console;
    console.writeLine = [](std::string_view) {};
    console.fileSystem = &memory.files;
    return runBatch(*options, console, StepProgress{});
  }
};

TEST(FileLayer, ReadsTheModelThroughTheRunsFileSystemAndGivesTheReason) {
  struct Case {
    const char* what;
    void (*damage)(MemoryFile& model);
    std::string message;
  };
  const Case cases[] = {
      {"no permission", [](MemoryFile& f) { f.openError = "Permission denied"; },
       "cannot open, unit 3, file /memory/work/comdin.dat: Permission denied"},
      {"failing read", [](MemoryFile& f) { f.readsBeforeError = 0; },
       "read error, unit 3, file /memory/work/comdin.dat: Input/output error"},
      {"cut short", [](MemoryFile& f) { f.bytes.resize(10); },
       "end-of-file during read, unit 3, file /memory/work/comdin.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryWork work;
    c.damage(work.file("comdin.dat"));
    const Status status = work.run("p.txt");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error.message.rfind(c.message, 0), 0u) << status.error.message;
    EXPECT_EQ(status.error.exitStatus, 1);
    EXPECT_FALSE(work.file("comdin.dat").open);
  }
  // A model that takes several reads, from the disk.
  TempDir disk;
  FixtureModel model;
  model.nodeCount = 30000;
  for (int32_t node = 1; node <= model.nodeCount; ++node) {
    model.codeRows.push_back(std::to_string(node) + " 3*1");
  }
  writeFile(disk.path / "comdin.dat", comdinText(model));
  auto read = readModel(nativeFileSystem(), (disk.path / "comdin.dat").string(), 3);
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->nodeCount, 30000);
  EXPECT_EQ(nodeCode(*read, 30000, 3), 1);
}

TEST(FileLayer, AResultFileShrinkingUnderTheRunEndsBothReadingsAtTheMissingRecord) {
  // U01.unf as it is once it has shrunk: steps 0 to 9 whole, step 10 cut inside a record.
  const std::size_t shrunk = 8 * 96 * 10 + 100;
  MemoryWork cutBefore;
  cutBefore.file("U01.unf").bytes.resize(shrunk);
  const Status expected = cutBefore.run("expected.txt");
  ASSERT_FALSE(expected.ok());
  const std::string expectedPeaks = cutBefore.file("expected.txt").bytes;
  ASSERT_NE(expectedPeaks.find(" 0 to 9 "), std::string::npos) << expectedPeaks;
  for (const char* reading : {"blocks", "mapped"}) {
    SCOPED_TRACE(reading);
    MemoryWork work;
    MemoryFile& motion = work.file("U01.unf");
    motion.queriesBeforeShrink = 3;  // while the first steps are read
    motion.shrunkSize = shrunk;
    const Status status = work.run("p.txt", reading);
    ASSERT_FALSE(status.ok());
    // The messages differ only in the peak table's own path.
    std::string message = expected.error.message;
    const std::string cutPath = std::string(kWork) + "/expected.txt";
    message.replace(message.find(cutPath), cutPath.size(), std::string(kWork) + "/p.txt");
    EXPECT_EQ(status.error.message, message);
    EXPECT_EQ(work.file("p.txt").bytes, expectedPeaks);
    EXPECT_FALSE(motion.open);
  }
}

TEST(FileLayer, OneRuleForAnInputFileInTheBatchCommandAndTheInteractiveRun) {
  TempDir disk;
  writeWorkDir(disk.path, FixtureModel{}, FixtureResults{});
  Desktop desktop;
  EXPECT_TRUE(checkRequiredFiles(disk.path.string(), desktop));
  // A named pipe is no file to read: it waits for a writer or never ends.
  std::filesystem::remove(disk.path / "el.unf");
  ASSERT_EQ(mkfifo((disk.path / "EL.UNF").c_str(), 0600), 0);
  EXPECT_FALSE(checkRequiredFiles(disk.path.string(), desktop));
  const ProcessResult batch =
      runTav({"--workdir", disk.path.string(), "--nodes", "2", "--peaks", "p.txt"}, disk.path);
  EXPECT_EQ(batch.exitStatus, 1);
  EXPECT_EQ(batch.err.rfind("file not found, unit 4, file ", 0), 0u) << batch.err;
  // The interactive run reads through the record it is given.
  MemoryWork work;
  desktop.console.fileSystem = &work.memory.files;
  EXPECT_TRUE(checkRequiredFiles(kWork, desktop));
  work.memory.entries.erase(std::string(kWork) + "/U2.unf");
  EXPECT_FALSE(checkRequiredFiles(kWork, desktop));
}

}  // namespace
}  // namespace tav::testing
