// A run short of memory at any one allocation writes its outputs or ends with a message, on one
// thread or several: never an abort. Every allocation of a small run is failed in turn, each in
// a child process, so an allocation that only some timing of the threads reaches is met too.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "driver/batch.h"
#include "driver/report_run.h"
#include "failing_allocation.h"
#include "model/file_errors.h"
#include "model/info_texts.h"
#include "platform/model_file.h"
#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

// How a run with one failing allocation ended.
enum Ending : char { finished, noMemoryMessage, otherMessage, thrownToMain, aborted };

// A run, its output files named by the number of the allocation that fails.
using Run = std::function<Status(int64_t failing)>;

Ending endingOf(const Run& run, int64_t failing) {
  // The program's main turns what reaches it into "not enough memory" too.
  try {
    const Status status = run(failing);
    if (status.ok()) return finished;
    if (status.error.message.find("not enough memory") != std::string::npos) {
      return noMemoryMessage;
    }
    fprintf(stderr, "%s\n", status.error.message.c_str());
    return otherMessage;
  } catch (const std::bad_alloc&) {
    return thrownToMain;
  }
}

// The endings of the runs with allocation first, first + 1, ... last failing, runs one after
// the other in child processes that report each ending as a byte; a new process follows one that
// aborted, and every few runs (a run ended by an exception leaves its output files open, as a
// process that ends then would).
std::vector<Ending> endingsWithFailures(int64_t first, int64_t last, const Run& run) {
  constexpr int64_t kRunsPerProcess = 40;
  std::vector<Ending> endings;
  while (first + static_cast<int64_t>(endings.size()) <= last) {
    const int64_t from = first + static_cast<int64_t>(endings.size());
    Pipe pipe;
    const pid_t child = fork();
    if (child == 0) {
      pipe.closeEnd(0);
      for (int64_t failing = from; failing <= std::min(last, from + kRunsPerProcess - 1);
           ++failing) {
        armAllocations(failing);
        const Ending ending = endingOf(run, failing);
        disarmAllocations();
        if (write(pipe.ends[1], &ending, 1) != 1) _exit(1);
      }
      _exit(0);
    }
    pipe.closeEnd(1);
    const std::string reported = readAll(pipe.ends[0]);
    int waited = 0;
    waitpid(child, &waited, 0);
    for (char ending : reported) endings.push_back(static_cast<Ending>(ending));
    if (!WIFEXITED(waited) || WEXITSTATUS(waited) != 0) endings.push_back(aborted);
  }
  return endings;
}

// Fails each allocation of the run in turn: none may abort, and each run that does not finish
// says it lacked memory.
void expectNoAbort(const Run& run) {
  armAllocations(0);
  const Status whole = run(0);
  const int64_t count = allocationsCounted();
  disarmAllocations();
  ASSERT_TRUE(whole.ok()) << whole.error.message;
  // Threads take their allocations in an order of their timing: the sweep goes a little past the
  // count of the counting run.
  const std::vector<Ending> endings = endingsWithFailures(1, count + count / 10, run);
  std::vector<int64_t> abortedAt;
  std::vector<int64_t> otherMessageAt;
  std::vector<int> seen(5, 0);
  for (std::size_t i = 0; i < endings.size(); ++i) {
    const auto failing = static_cast<int64_t>(i) + 1;
    if (endings[i] == aborted) abortedAt.push_back(failing);
    if (endings[i] == otherMessage) otherMessageAt.push_back(failing);
    ++seen[static_cast<std::size_t>(endings[i])];
  }
  EXPECT_TRUE(abortedAt.empty()) << abortedAt.size() << " aborts in " << count
                                 << " allocations, the first when allocation " << abortedAt[0]
                                 << " fails";
  EXPECT_TRUE(otherMessageAt.empty())
      << otherMessageAt.size() << " other messages, the first when allocation " << otherMessageAt[0]
      << " fails";
  // Both ways of ending short of memory were met, and runs past the count finished.
  EXPECT_GT(seen[noMemoryMessage] + seen[thrownToMain], 0);
  EXPECT_GT(seen[finished], 0);
}

struct Frame {
  TempDir work;
  Frame() {
    FixtureModel model;
    model.nodeCount = 5;
    model.elementCount = 3;
    model.K = 3;
    model.TT = "0.09";
    model.codeRows = {"1 3*1"};
    model.groupLimits = "5*0.0 3 3 3 3 3";
    writeWorkDir(work.path, model, varyingResults(10, model.nodeCount, model.elementCount));
  }
  std::string file(const std::string& name) const { return (work.path / name).string(); }
};

// Progress callbacks that allocate at every call, as the terminal's progress line does (texts
// too long to be kept inside the string itself).
StepProgress allocatingProgress(std::string& shown) {
  StepProgress progress;
  progress.open = [&shown](int32_t first, int32_t last) {
    shown = "the window's steps are " + std::to_string(first) + " to " + std::to_string(last);
  };
  progress.step = [&shown](int32_t step) {
    shown = "the step loop has written step " + std::to_string(step - 1);
  };
  progress.close = [&shown] { shown = "the step loop has written every step"; };
  progress.interrupted = [&shown] {
    shown = "the step loop asks whether to stop";
    return 0;
  };
  return progress;
}

TEST(ShortOfMemory, EveryOutputOfTheBatchCommand) {
  if (!allocationFailuresAvailable()) GTEST_SKIP() << "the sanitizers replace the allocator";
  const Frame frame;
  const std::vector<std::string> arguments = {"--workdir",
                                              frame.work.path.string(),
                                              "--nodes",
                                              "all",
                                              "--elements",
                                              "all",
                                              "--report",
                                              frame.file("r.rez"),
                                              "--peaks",
                                              frame.file("p.txt"),
                                              "--csv",
                                              frame.file("v.csv"),
                                              "--plot",
                                              frame.file("h.svg"),
                                              "--floors",
                                              "1,3,5",
                                              "--storey-heights",
                                              "3.5",
                                              "--drift",
                                              frame.file("d.txt"),
                                              "--demands",
                                              frame.file("d.json"),
                                              "--spectra",
                                              frame.file("s.csv"),
                                              "--spectra-plot",
                                              frame.file("s.svg"),
                                              "--periods",
                                              "0.05-2:3",
                                              "--broaden",
                                              "0.1"};
  expectNoAbort([&](int64_t failing) -> Status {
    std::vector<std::string> named = arguments;
    for (std::string& argument : named) {
      const std::string folder = frame.file("");
      if (argument.rfind(folder, 0) == 0) {
        argument.insert(folder.size(), std::to_string(failing) + "-");
      }
    }
    auto options = parseBatchArguments(named);
    if (!options) return options.error();
    std::string shown;
    Platform console;
    console.writeLine = [&shown](std::string_view line) { shown = line; };
    console.errorLine = console.writeLine;
    return runBatch(*options, console, allocatingProgress(shown));
  });
}

TEST(ShortOfMemory, StepsSharedAmongThreads) {
  if (!allocationFailuresAvailable()) GTEST_SKIP() << "the sanitizers replace the allocator";
  const Frame frame;
  expectNoAbort([&](int64_t failing) -> Status {
    auto files = findWorkFiles(frame.work.path.string(), nativeFileSystem());
    if (!files) return files.error();
    auto model = readModel(nativeFileSystem(), files->model, kModelUnit);
    if (!model) return model.error();
    Selection selection;
    selection.selectedNodes = {2, 3, 4, 5};
    selection.selectedElements = {1, 2, 3};
    selection.tEnd = 0.09f;
    auto window = prepareSteps(*model, selection, *files);
    if (!window) return window.error();
    RunOutputs outputs;
    outputs.paths[outputIndex("--report")] = frame.file(std::to_string(failing) + "-t.rez");
    outputs.paths[outputIndex("--peaks")] = frame.file(std::to_string(failing) + "-t.txt");
    outputs.paths[outputIndex("--csv")] = frame.file(std::to_string(failing) + "-t.csv");
    outputs.paths[outputIndex("--plot")] = frame.file(std::to_string(failing) + "-t.svg");
    std::string shown;
    return writeOutputs(ReportRun{*model, selection, buildInfoTexts(*model), *window, *files,
                                  outputs, allocatingProgress(shown),
                                  StepLoopTuning{.workers = 2, .stepsPerChunk = 2}});
  });
}

}  // namespace
}  // namespace tav::testing
