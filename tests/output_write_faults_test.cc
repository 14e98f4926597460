// Write faults of the outputs made in the memory file system, alike on every platform: a write
// that stops at byte N of one output stops every output at the same whole step, a failing close
// is named, and an output refused at opening leaves every file as it was.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "driver/batch.h"
#include "memory_file_system.h"
#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

constexpr char kWork[] = "/memory/work";
constexpr char kOut[] = "/memory/out/";

// Report, table of values, peak table and plot, by option, with the file each writes.
const std::map<std::string, std::string> kFiles = {{"--report", "report.rez"},
                                                   {"--csv", "values.csv"},
                                                   {"--peaks", "peaks.txt"},
                                                   {"--plot", "plot.svg"}};

std::string outPath(const std::string& option) {
  return kOut + kFiles.at(option);
}

// Twelve nodes and two elements over 3000 steps: the report and the table of values outgrow the
// writers' buffers, so they go out while the steps are read.
struct LongMemoryWork {
  MemoryFileSystem memory;

  LongMemoryWork() {
    TempDir disk;
    FixtureModel model;
    model.nodeCount = 12;
    model.TT = "29.99";
    writeWorkDir(disk.path, model, varyingResults(3000, model.nodeCount, 2));
    for (const char* name : {"comdin.dat", "U01.unf", "U2.unf", "el.unf"}) {
      memory.entries[std::string(kWork) + "/" + name].bytes = readFile(disk.path / name);
    }
  }

  // The batch command writing every output into memory (the report to standard output when
  // asked), up to step `last` when given.
  Status run(bool reportToStandardOutput = false, const std::string& last = "") {
    std::vector<std::string> arguments = {"--workdir", kWork,        "--nodes",
                                          "all",       "--elements", "all"};
    if (!last.empty()) arguments.insert(arguments.end(), {"--end", last + "E-2"});
    for (const auto& [option, file] : kFiles) {
      const bool piped = reportToStandardOutput && option == "--report";
      arguments.insert(arguments.end(), {option, piped ? "-" : outPath(option)});
    }
    auto options = parseBatchArguments(arguments);
    EXPECT_TRUE(options.ok());
    Platform console;
    console.writeLine = [](std::string_view) {};
    console.fileSystem = &memory.files;
    return runBatch(*options, console, StepProgress{});
  }

  std::string bytesOf(const std::string& option, bool reportToStandardOutput = false) {
    if (reportToStandardOutput && option == "--report") return memory.standardOutput.bytes;
    return memory.entries.at(outPath(option)).bytes;
  }
};

// Every output's bytes of a run without faults, up to step `last` when given.
std::map<std::string, std::string> faultlessOutputs(const std::string& last = "") {
  LongMemoryWork work;
  const Status status = work.run(false, last);
  EXPECT_TRUE(status.ok()) << status.error.message;
  std::map<std::string, std::string> bytes;
  for (const auto& [option, file] : kFiles) bytes[option] = work.bytesOf(option);
  return bytes;
}

TEST(OutputWriteFaults, AWriteThatStopsAtByteNStopsEveryOutputAtTheSameWholeStep) {
  struct Case {
    const char* what;
    std::string failing;  // the option whose file stops taking bytes
    std::size_t room;     // the bytes it takes
    bool piped;           // the report goes to standard output, which cannot be cut back
    std::string firstLine;
  };
  const Case cases[] = {
      {"the table of values, inside a step", "--csv", 1500001, false,
       "write error in the table of values, file /memory/out/values.csv: No space left on device"},
      {"the report, inside a step", "--report", 2000001, false,
       "write error, unit 2, file /memory/out/report.rez: No space left on device"},
      {"the report on standard output", "--report", 1200001, true,
       "write error, unit 2, file standard output: No space left on device"},
      {"the peak table, after the last step", "--peaks", 301, false,
       "write error in the peak table, file /memory/out/peaks.txt: No space left on device"},
  };
  const std::map<std::string, std::string> whole = faultlessOutputs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(whole.at(c.failing).size(), c.room);
    LongMemoryWork work;
    MemoryFile& failing =
        c.piped ? work.memory.standardOutput : work.memory.entries[outPath(c.failing)];
    failing.room = static_cast<int64_t>(c.room);
    const Status status = work.run(c.piped);
    ASSERT_FALSE(status.ok());
    const std::string& message = status.error.message;
    EXPECT_EQ(status.error.exitStatus, 1);
    EXPECT_EQ(message.substr(0, message.find('\n')), c.firstLine);
    std::smatch given;
    ASSERT_TRUE(std::regex_search(message, given,
                                  std::regex("every output was given steps 0 to (\\d+) of the "
                                             "window 0 to 2999, and holds:")))
        << message;
    const std::string last = given[1];
    // The failed one took a beginning of its whole text, up to the byte that failed.
    EXPECT_EQ(work.bytesOf(c.failing, c.piped), whole.at(c.failing).substr(0, c.room));
    const std::map<std::string, std::string> complete = faultlessOutputs(last);
    for (const auto& [option, file] : kFiles) {
      SCOPED_TRACE(option);
      const bool perStep = option == "--report" || option == "--csv";
      const std::string place =
          option == "--report"
              ? "the report, unit 2, file " + (c.piped ? "standard output" : outPath(option))
          : option == "--csv"   ? "the table of values, file " + outPath(option)
          : option == "--peaks" ? "the peak table, file " + outPath(option)
                                : "the plot, file " + outPath(option);
      if (option == c.failing) {
        EXPECT_TRUE(std::regex_search(
            message,
            std::regex(
                "\n " + std::regex_replace(place, std::regex("[.]"), "[.]") +
                ": (steps 0 to \\d+|no step|nothing|a part of its text only)( whole)?, and it "
                "may end inside a "
                "line(\n|$)")))
            << message;
        continue;
      }
      const std::string held = "\n " + place + ": steps 0 to " + last + (perStep ? " whole" : "");
      EXPECT_NE((message + "\n").find(held + "\n"), std::string::npos) << message;
      // The plot's time axis spans the window, whatever the steps it shows.
      if (option != "--plot") {
        EXPECT_EQ(firstDifferingLines(work.bytesOf(option), complete.at(option)), "");
      }
    }
  }
}

TEST(OutputWriteFaults, AFailingCloseIsNamedAfterEveryByteWentOut) {
  const std::map<std::string, std::string> whole = faultlessOutputs();
  LongMemoryWork work;
  work.memory.entries[outPath("--plot")].closeError = "Input/output error";
  const Status status = work.run();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error.exitStatus, 1);
  const std::string& message = status.error.message;
  EXPECT_EQ(message.substr(0, message.find('\n')),
            "write error in the plot, file /memory/out/plot.svg: Input/output error");
  for (const auto& [option, file] : kFiles) {
    SCOPED_TRACE(option);
    EXPECT_EQ(firstDifferingLines(work.bytesOf(option), whole.at(option)), "");
    EXPECT_FALSE(work.memory.entries.at(outPath(option)).open);
  }
}

// An output refused at opening: the run ends before any file is emptied, a file that was there
// keeps its bytes, and a file the run created is removed again.
TEST(OutputWriteFaults, AnOutputRefusedAtOpeningLeavesEveryFileAsItWas) {
  LongMemoryWork work;
  work.memory.entries[outPath("--report")].bytes = "earlier report\r\n";
  work.memory.entries[outPath("--plot")].bytes = "earlier plot\r\n";
  work.memory.entries[outPath("--plot")].open = true;  // another run writes it
  const Status status = work.run();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error.message,
            "cannot open the plot, file /memory/out/plot.svg: another run or program is "
            "writing it");
  EXPECT_EQ(work.memory.entries.at(outPath("--report")).bytes, "earlier report\r\n");
  EXPECT_FALSE(work.memory.entries.at(outPath("--report")).open);
  EXPECT_EQ(work.memory.entries.at(outPath("--plot")).bytes, "earlier plot\r\n");
  EXPECT_EQ(work.memory.entries.count(outPath("--csv")), 0u);
  EXPECT_EQ(work.memory.entries.count(outPath("--peaks")), 0u);
}

}  // namespace
}  // namespace tav::testing
