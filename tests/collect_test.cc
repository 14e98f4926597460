// tav collect as a user runs it: its refusals, the checks of the paths it is given, --list,
// --failed and exit status 1 in one table; what it reads through the file-system record (a read
// fault, an interrupt); a demand file far larger than any limit; and golden bytes of its three
// outputs from committed demand files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/collect_command.h"
#include "memory_file_system.h"
#include "outputs/demand_file.h"
#include "platform/signals.h"
#include "suite/demand_file_reader.h"
#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kCollectDir = fs::path(TAV_SOURCE_DIR) / "tests" / "golden" / "collect";

std::string demandFile(const std::string& label, bool complete = true) {
  RunDemands run;
  run.label = label;
  run.complete = complete;
  run.workDir = "/runs/" + label;
  run.DT = 0.01f;
  run.TT = 1.0f;
  run.end = 1.0f;
  run.lastStep = 100;
  run.stepsRead = complete ? 101 : 40;
  run.demands = {{"1-PID-1-1", 0.0025f, "rad", 7, 0.07f}};
  return demandFileJson(run);
}

// A folder with demand files a.json and b.json, a symbolic link and a hard link to a.json, a
// sub-folder d holding c.json, and a list naming a.json after a byte-order mark.
struct CollectFolder {
  TempDir dir;
  CollectFolder() {
    writeFile(dir.path / "a.json", demandFile("rec-a"));
    writeFile(dir.path / "b.json", demandFile("rec-b"));
    fs::create_directory(dir.path / "d");
    writeFile(dir.path / "d" / "c.json", demandFile("rec-c", false));
    fs::create_symlink("a.json", dir.path / "link.json");
    fs::create_hard_link(dir.path / "a.json", dir.path / "hard.json");
    writeFile(dir.path / "list.txt",
              "\xEF\xBB\xBF"
              "a.json\r\n# a note\n\n  b.json  \n");
    mkfifo((dir.path / "fifo").c_str(), 0600);
  }
  std::string read(const std::string& name) const {
    return fs::exists(dir.path / name) ? readFile(dir.path / name) : "(none)";
  }
};

TEST(Collect, RefusalsPathChecksListsAndFailuresAsAUserMeetsThem) {
  const std::string kTwoRows = "label,1-PID-1-1\r\nunit,rad\r\nrec-a,0.0025\r\nrec-b,0.0025\r\n";
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string error;   ///< a part of standard error ("" for none)
    std::string output;  ///< the table t.csv as written ("(none)" when there is none)
    std::string failed;  ///< f.csv
  } cases[] = {
      {{"a.json"}, 2, "--out is required", "(none)", "(none)"},
      {{"--out", "t.csv"}, 2, "no demand file given", "(none)", "(none)"},
      {{"a.json", "--out", "t.csv", "--out", "u.csv"}, 2, "given twice", "(none)", "(none)"},
      {{"a.json", "--out", "t.csv", "--stats", "-"}, 2, "only --out may be -", "(none)", "(none)"},
      // An output naming the list or an input, however spelled, leaves it alone.
      {{"--list", "list.txt", "--out", "list.txt"},
       2,
       "list.txt is the --list file",
       "(none)",
       "(none)"},
      {{"--list", "list.txt", "--out", "t.csv", "--failed", "./list.txt"},
       2,
       "is the --list file",
       "(none)",
       "(none)"},
      {{"a.json", "--out", "t.csv", "--stats", "link.json"},
       2,
       "link.json is one of the demand",
       "(none)",
       "(none)"},
      {{"a.json", "--out", "hard.json"}, 2, "is one of the demand files", "(none)", "(none)"},
      // A file counts once however it is named: spellings, links, the list and the command line.
      {{"a.json", "./a.json", "link.json", "hard.json", "d/../a.json", ".//b.json", "--list",
        "list.txt", "--out", "t.csv", "--failed", "f.csv"},
       0,
       "",
       kTwoRows,
       "file,label,reason\r\n"},
      // What gives no row is listed and named, and the status is 1; a pipe is never opened.
      {{"a.json", "b.json", "d/c.json", "fifo", "d", "gone.json", "../", "--out", "t.csv",
        "--failed", "f.csv"},
       1,
       "tav collect: no row for fifo: it is not a regular file",
       kTwoRows,
       "file,label,reason\r\n"
       "../,,it is a directory\r\n"
       "d,,it is a directory\r\n"
       "d/c.json,rec-c,the run is incomplete: it read 40 of the 101 steps of its window\r\n"
       "fifo,,\"it is not a regular file (a pipe, a device or a socket)\"\r\n"
       "gone.json,,the file is missing\r\n"},
  };
  for (const auto& c : cases) {
    CollectFolder folder;
    std::vector<std::string> arguments = {"collect"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult result = runTav(arguments, folder.dir.path);
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(result.exitStatus, c.status) << shown << result.err;
    EXPECT_NE(result.err.find(c.error), std::string::npos) << shown << result.err;
    EXPECT_EQ(folder.read("t.csv"), c.output) << shown;
    EXPECT_EQ(folder.read("f.csv"), c.failed) << shown;
    EXPECT_EQ(folder.read("list.txt"),
              "\xEF\xBB\xBF"
              "a.json\r\n# a note\n\n  b.json  \n")
        << shown;
    EXPECT_EQ(folder.read("a.json"), demandFile("rec-a")) << shown;
  }
}

TEST(Collect, AMissingFileNamedTwoWaysCountsOnceAndTheTableMayGoToStandardOutput) {
  CollectFolder folder;
  const std::string self = "../" + folder.dir.path.filename().string() + "/gone.json";
  const ProcessResult missing =
      runTav({"collect", "gone.json", self, "a.json", "--out", "t.csv", "--failed", "f.csv"},
             folder.dir.path);
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(folder.read("f.csv"), "file,label,reason\r\ngone.json,,the file is missing\r\n");

  const ProcessResult piped = runTav({"collect", "a.json", "--out", "-"}, folder.dir.path);
  EXPECT_EQ(piped.exitStatus, 0) << piped.err;
  EXPECT_EQ(piped.out, "label,1-PID-1-1\r\nunit,rad\r\nrec-a,0.0025\r\n");
  EXPECT_NE(piped.err.find("1 of 1 runs in standard output"), std::string::npos);
  const ProcessResult help = runTav({"collect", "--help"}, folder.dir.path);
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.out.find("--failed FAILED.csv"), std::string::npos);
}

TEST(Collect, AListLargerThanItsLimitIsNamedForWhatItIs) {
  CollectFolder folder;
  fs::resize_file(folder.dir.path / "list.txt", static_cast<uintmax_t>(kLargestList) + 1);
  const ProcessResult result =
      runTav({"collect", "--list", "list.txt", "--out", "t.csv"}, folder.dir.path);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("the list list.txt cannot be read: it is larger than 64 MiB"),
            std::string::npos)
      << result.err;
}

// The record's outputs and inputs, held in memory, with a console that keeps its lines.
struct MemoryCollect {
  MemoryFileSystem memory;
  std::vector<std::string> lines;
  int interrupt = 0;
  Platform platform;
  MemoryCollect() {
    platform.writeLine = [this](std::string_view line) { lines.emplace_back(line); };
    platform.errorLine = platform.writeLine;
    platform.interruption = [this] { return interrupt; };
    platform.fileSystem = &memory.files;
    memory.entries["/m/a.json"].bytes = demandFile("rec-a");
    memory.entries["/m/b.json"].bytes = demandFile("rec-b");
  }
  Status run(const std::string& stats = "") {
    CollectOptions options;
    options.files = {"/m/a.json", "/m/b.json"};
    options.out = "/m/t.csv";
    options.stats = stats;
    options.failed = "/m/f.csv";
    return runCollect(options, platform);
  }
};

TEST(Collect, ReadsGoThroughTheFileSystemRecordAndAnInterruptWritesNothing) {
  MemoryCollect failing;
  failing.memory.entries["/m/b.json"].readsBeforeError = 0;
  Status status = failing.run();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error.exitStatus, 1);
  const std::string failed = failing.memory.entries["/m/f.csv"].bytes;
  EXPECT_EQ(failed.rfind("file,label,reason\r\n/m/b.json,,it cannot be read: ", 0), 0u) << failed;
  EXPECT_EQ(failing.memory.entries["/m/t.csv"].bytes,
            "label,1-PID-1-1\r\nunit,rad\r\nrec-a,0.0025\r\n");

  // Each output is named by its own name when it cannot be written.
  MemoryCollect full;
  full.memory.entries["/m/s.csv"].room = 10;
  status = full.run("/m/s.csv");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error.message.rfind("write error in the statistics, file /m/s.csv: ", 0), 0u)
      << status.error.message;

  for (int signal : {kInterruptedStatus, kTerminatedStatus}) {
    MemoryCollect stopped;
    stopped.interrupt = signal;
    status = stopped.run();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error.exitStatus, signal);
    EXPECT_NE(status.error.message.find("none was written"), std::string::npos);
    EXPECT_EQ(stopped.memory.entries.count("/m/t.csv"), 0u);
    EXPECT_EQ(stopped.memory.entries.count("/m/f.csv"), 0u);
  }
}

// A demand file of a run with --elements all on a large model: beyond the 64 MiB a whole read
// once allowed, streamed to the reader without its text ever being held whole.
TEST(Collect, ADemandFileOfSeventyMegabytesIsRead) {
  const std::string head = demandFile("big");
  const std::string start = head.substr(0, head.find("\"demands\": {") + 12);
  const int32_t count = 900000;
  int32_t next = 0;
  bool ended = false;
  std::string pending = start;
  uint64_t total = 0;
  JsonInput input = [&](char* buffer, std::size_t size) -> Expected<std::size_t> {
    while (pending.size() < size && !ended) {
      if (next == count) {
        pending += "\n  }\n}\n";
        ended = true;
        break;
      }
      pending += std::string(next == 0 ? "\n    " : ",\n    ") + "\"1-PSE-" +
                 std::to_string(next + 1) +
                 "-0\": {\"value\": 123456.7, \"unit\": \"kN/m2\", "
                 "\"step\": 1234, \"time\": 12.34}";
      ++next;
    }
    const std::size_t given = std::min(size, pending.size());
    pending.copy(buffer, given);
    pending.erase(0, given);
    total += given;
    return given;
  };
  auto run = readDemandStream(input, "big.json");
  ASSERT_TRUE(run.ok()) << run.error().message;
  EXPECT_GT(total, uint64_t{70} << 20);
  ASSERT_EQ(run->demands.size(), static_cast<std::size_t>(count));
  EXPECT_EQ(run->demands.back().name, "1-PSE-900000-0");
  EXPECT_EQ(run->demands.back().value, 123456.7f);
}

// The committed demand files: two complete runs (one with a label a spreadsheet would take for
// a formula), an incomplete one and one named that does not exist; with the profiles and the
// acceptance of their drifts.
TEST(Collect, GoldenBytesOfTheTableItsStatisticsFailuresProfilesAndAcceptance) {
  TempDir out;
  const ProcessResult result = runTav(
      {"collect", "--list", (kCollectDir / "list.txt").string(), "--out",
       (out.path / "table.csv").string(), "--stats", (out.path / "stats.csv").string(), "--failed",
       (out.path / "failed.csv").string(), "--profiles", (out.path / "profiles.csv").string(),
       "--limit", "PID=0.003", "--acceptance", (out.path / "acceptance.csv").string()},
      kCollectDir);
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  for (const char* name :
       {"table.csv", "stats.csv", "failed.csv", "profiles.csv", "acceptance.csv"}) {
    const fs::path golden = kCollectDir / name;
    if (std::getenv("TAV_UPDATE_GOLDEN") != nullptr) writeFile(golden, readFile(out.path / name));
    EXPECT_EQ(readFile(out.path / name), readFile(golden)) << name;
  }
}

}  // namespace
}  // namespace tav::testing
