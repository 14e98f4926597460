// The program itself at its edges: its version, a console that cannot be written, interrupts,
// the progress line on a terminal, and a machine short of threads or memory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

namespace fs = std::filesystem;

// Limits of the address space do not work with the sanitizers' shadow memory.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A work directory of `nodes` nodes (node 1 restrained) and 3 elements, K = 2, DT 0.125, with
// `steps` steps whose values name their step.
struct Frame {
  TempDir work;

  explicit Frame(int32_t nodes = 4, int32_t steps = 4) {
    FixtureModel model;
    model.nodeCount = nodes;
    model.elementCount = 3;
    model.K = 2;
    model.DT = "0.125";
    model.TT = std::to_string(0.125 * (steps - 1));
    model.codeRows = {"1 2*1"};
    model.groupLimits = "5*0.0 3 3 3 3 3";
    FixtureResults results;
    results.steps = steps;
    for (int32_t step = 0; step < steps; ++step) {
      results.motion[{step, 2}] = {{static_cast<float>(step), 1.0f}, {-0.5f, 0.25f}};
      ElementResultRecord record;
      record.SIGMA = 100.0f * static_cast<float>(step);
      results.element[{step, 1}] = record;
    }
    writeWorkDir(work.path, model, results);
  }

  std::vector<std::string> arguments(const std::string& nodes = "2,4") const {
    return {"--workdir", ".", "--report", "r.rez", "--nodes", nodes, "--elements", "1,3"};
  }

  std::string report() const { return readFile(work.path / "r.rez"); }
};

TEST(Program, ShowsItsVersionAndUsageOnStandardOutput) {
  const TempDir dir;
  const ProcessResult version = runTav({"--version"}, dir.path);
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out.rfind("tav ", 0), 0u) << version.out;
  EXPECT_EQ(version.out.find('\n'), version.out.size() - 1);
  EXPECT_EQ(version.err, "");
  const ProcessResult help = runTav({"--help"}, dir.path);
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
  // Every output is listed, each with its own line.
  for (const char* output : {"--report", "--peaks", "--csv", "--plot", "--drift", "--demands",
                             "--spectra ", "--spectra-plot"}) {
    EXPECT_NE(help.out.find(std::string("\n  ") + output), std::string::npos) << output;
  }
}

// Every command answers --help on standard output with status 0, and refuses an option given
// twice rather than taking the last.
TEST(Program, EveryCommandAnswersHelpAndRefusesARepeatedOption) {
  const TempDir dir;
  const struct {
    std::vector<std::string> help;
    const char* usage;
    std::vector<std::string> repeated;
    const char* refusal;
  } commands[] = {
      {{"-h"},
       "Usage: tav --workdir",
       {"--workdir", "a", "--workdir", "b"},
       "tav: option '--workdir' is given twice"},
      {{"info", "--help"},
       "Usage: tav info",
       {"info", "--workdir", "a", "--workdir=b"},
       "tav info: option '--workdir' is given twice"},
      {{"collect", "--help"},
       "Usage: tav collect",
       {"collect", "--out", "a", "--out", "b"},
       "tav collect: option '--out' is given twice"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.usage);
    const ProcessResult help = runTav(command.help, dir.path);
    EXPECT_EQ(help.exitStatus, 0) << help.err;
    EXPECT_EQ(help.out.rfind(command.usage, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("  -h, --help"), std::string::npos) << help.out;
    const ProcessResult repeated = runTav(command.repeated, dir.path);
    EXPECT_EQ(repeated.exitStatus, 2);
    EXPECT_EQ(repeated.err.rfind(command.refusal, 0), 0u) << repeated.err;
  }
}

// Console lines that cannot be written never stop the run nor harm the report; the run says so
// at its end and exits with a status of its own.
TEST(Program, ConsoleThatCannotBeWrittenNeverHarmsTheReport) {
  const Frame reference;
  ASSERT_EQ(runTav(reference.arguments(), reference.work.path).exitStatus, 0);
  struct Case {
    std::string name;
    std::vector<std::string> arguments;  // empty: a report run
    bool closedPipe;                     // otherwise a full disk
    std::string reason;
  };
  const Case cases[] = {
      {"full disk", {}, false, "No space left on device"},
      {"closed pipe", {}, true, "Broken pipe"},
      {"version, full disk", {"--version"}, false, "No space left on device"},
      {"version, closed pipe", {"--version"}, true, "Broken pipe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Frame frame;
    Pipe console;
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    console.closeEnd(0);
    Started started =
        startTav(c.arguments.empty() ? frame.arguments() : c.arguments, frame.work.path,
                 Launch{.standardOutput = c.closedPipe ? console.ends[1] : full});
    close(full);
    console.closeEnd(1);
    const ProcessResult result = finish(started);
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_EQ(result.err, "tav: console lines could not be written to standard output (" +
                              c.reason + "); the run went on without them\n");
    if (c.arguments.empty()) {
      EXPECT_EQ(frame.report(), reference.report());
    }
  }
}

// Interrupted while it writes the selection to a console that reads nothing, the run stops
// before the first step: the report holds its header, and the message says so.
TEST(Program, InterruptEndsTheRunSayingWhatTheReportHolds) {
  struct Case {
    int signalNumber;
    int status;
    std::vector<std::string> outputs;  // the report's when empty
    const char* holders;               // with FILE for the work directory's path
  };
  const Case cases[] = {
      {SIGINT, 130, {}, "the report, unit 2, file FILE/r.rez, holds"},
      {SIGTERM, 143, {}, "the report, unit 2, file FILE/r.rez, holds"},
      {SIGINT,
       130,
       {"--peaks", "p.txt", "--plot", "p.svg"},
       "the peak table, file FILE/p.txt, and the plot, file FILE/p.svg, hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holders);
    const Frame frame(2000, 3);
    std::string holders = c.holders;
    for (std::size_t at = holders.find("FILE"); at != std::string::npos;
         at = holders.find("FILE")) {
      holders.replace(at, 4, frame.work.path.string());
    }
    Pipe console;
    ASSERT_GT(fcntl(console.ends[0], F_SETPIPE_SZ, 4096), 0);
    const int capacity = fcntl(console.ends[0], F_GETPIPE_SZ);
    std::vector<std::string> arguments = frame.arguments("2-2000");
    if (!c.outputs.empty()) {
      arguments.erase(arguments.begin() + 2, arguments.begin() + 4);
      arguments.insert(arguments.end(), c.outputs.begin(), c.outputs.end());
    }
    Started started =
        startTav(arguments, frame.work.path, Launch{.standardOutput = console.ends[1]});
    console.closeEnd(1);
    // The echo of 1999 nodes fills the pipe: the run waits in it, its interrupts caught.
    int queued = 0;
    for (int tries = 0; tries < 1000 && queued < capacity; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_EQ(ioctl(console.ends[0], FIONREAD, &queued), 0);
    }
    ASSERT_EQ(queued, capacity);
    kill(started.pid, c.signalNumber);
    const std::string out = readAll(console.ends[0]);
    const ProcessResult result = finish(started);
    EXPECT_EQ(result.exitStatus, c.status);
    EXPECT_EQ(result.err,
              "tav: the run was interrupted; " + holders + " no step of the window 0 to 2\n");
    EXPECT_NE(out.find(" Selected Elements:\n"), std::string::npos);
    EXPECT_EQ(out.find(" * TAV finished"), std::string::npos);
    if (!c.outputs.empty()) continue;
    EXPECT_EQ(frame.report(),
              " Motion History is calculated with:\r\n"
              " Time Step DT = 0.125 up to time TT = 0.25\r\n");
  }
}

// On a terminal the progress line is ended before the message of a run that fails part-way.
TEST(Program, ProgressLineOnATerminalEndsBeforeAnError) {
  const Frame frame(4, 400);
  const std::string motion = readFile(frame.work.path / "U01.unf");
  writeFile(frame.work.path / "U01.unf", motion.substr(0, 4 * 64 * 250));  // steps 0..249
  PseudoTerminal pty;
  ASSERT_GE(pty.terminal, 0);
  Started started =
      startTav(frame.arguments(), frame.work.path, Launch{.standardError = pty.terminal});
  pty.closeTerminal();
  const std::string shown = readAll(pty.master);
  EXPECT_EQ(finish(started).exitStatus, 1);
  const std::string ending = "(62%)\r\nend-of-file during read, unit 1, file ";
  EXPECT_NE(shown.find(ending), std::string::npos) << shown;
}

// Short of threads or memory, the run writes the report on the threads it can have, or ends with
// a message: never an abort.
TEST(Program, ShortOfThreadsOrMemoryTheRunNeverAborts) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space than the limits give";
  // 1000 nodes over 200 steps: some 19 MB of report, which the run shares among threads.
  const Frame frame(1000, 200);
  const std::vector<std::string> all = frame.arguments("2-1000");
  ASSERT_EQ(runTav(all, frame.work.path).exitStatus, 0);
  const std::string full = frame.report();
  // From no room for a second thread's stack to room for one more and little else.
  for (const rlim_t megabytes : {10u, 16u, 22u}) {
    SCOPED_TRACE(megabytes);
    fs::remove(frame.work.path / "r.rez");
    Started started = startTav(all, frame.work.path, Launch{.addressSpaceLimit = megabytes << 20});
    const ProcessResult result = finish(started);
    if (result.exitStatus == 0) {
      EXPECT_EQ(result.err, "");
      EXPECT_TRUE(frame.report() == full) << "the report differs from the one of several threads";
    } else {
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.err.rfind("tav: not enough memory ", 0), 0u) << result.err;
    }
  }

  // 100 million elements selected: their list alone takes 400 MB.
  const Frame huge;
  FixtureModel model;
  model.K = 2;
  model.elementCount = 100000000;
  writeFile(huge.work.path / "comdin.dat", comdinText(model));
  Started memory = startTav({"--workdir", ".", "--report", "r.rez", "--elements", "1-100000000"},
                            huge.work.path, Launch{.addressSpaceLimit = 200u << 20});
  const ProcessResult noMemory = finish(memory);
  EXPECT_EQ(noMemory.exitStatus, 1);
  EXPECT_EQ(noMemory.err, "tav: not enough memory for this run\n");
}

}  // namespace
}  // namespace tav::testing
