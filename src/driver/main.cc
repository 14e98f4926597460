// tav: the history report of a structural time-history analysis.

#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "driver/batch.h"
#include "driver/collect_command.h"
#include "driver/info_command.h"
#include "driver/run_sequence.h"
#include "front_end/front_end.h"
#include "platform/console.h"
#include "platform/console_output.h"
#include "platform/file_system.h"
#include "platform/signals.h"
#include "serve/serve_command.h"

namespace {

// A progress line on a terminal, redrawn at every 1% of the window.
tav::StepProgress terminalProgress(tav::ConsoleOutput& console) {
  // The state is shared through a shared_ptr, so every copy of the step and open callbacks sees
  // the same window and the last percent drawn.
  struct State {
    int32_t firstStep = 0;
    double span = 0;
    int percent = -1;
  };
  tav::StepProgress progress;
  // Off a terminal the callbacks stay empty, so redirected standard error gets no progress lines.
  if (!tav::standardErrorIsTerminal()) return progress;
  auto state = std::make_shared<State>();
  progress.open = [state](int32_t firstStep, int32_t lastStep) {
    state->firstStep = firstStep;
    // The span counts both ends: steps 1 to 200 give 200.
    state->span = static_cast<double>(lastStep) - firstStep + 1;
  };
  progress.step = [state, &console](int32_t reached) {
    // For example, with firstStep 1 and span 200, reaching step 101 gives 50. An empty window
    // reports 100. Because percent starts at -1, the first step always draws.
    const int percent = state->span > 0
                            ? static_cast<int>(100.0 * (reached - state->firstStep) / state->span)
                            : 100;
    if (percent == state->percent) return;
    state->percent = percent;
    tav::showProgressLine(
        console, " step " + std::to_string(reached - 1) + " (" + std::to_string(percent) + "%)");
  };
  // Clearing the line leaves the terminal clean for the closing lines and errors.
  progress.close = [&console] { tav::clearProgressLine(console); };
  return progress;
}

int runInfoCommand(const std::vector<std::string>& arguments, tav::ConsoleOutput& console) {
  auto info = tav::parseInfoArguments(arguments);
  // Help is shown only when parsing succeeded; otherwise the parse error becomes the status below.
  if (info && info->help) {
    tav::writeConsoleText(console, tav::infoUsage());
    return 0;
  }
  tav::Status status =
      info ? tav::runInfo(
                 *info, [&console](std::string_view text) { tav::writeConsoleText(console, text); },
                 tav::nativeFileSystem())
           : tav::Status(info.error());
  if (status.ok()) return 0;
  tav::writeErrorLine(console, status.error.message);
  return status.error.exitStatus;
}

int runCollectCommand(const std::vector<std::string>& arguments, tav::ConsoleOutput& console) {
  auto options = tav::parseCollectArguments(arguments);
  if (options && options->help) {
    tav::writeConsoleText(console, tav::collectUsage());
    return 0;
  }
  // The table itself may take standard output: the console lines then go to standard error.
  if (options && tav::isStandardOutput(options->out)) console.out = console.err;
  // A parse error and a run error take the same path: one error line and the error's exit status.
  tav::Status status = options ? tav::runCollect(*options, tav::consolePlatform(console))
                               : tav::Status(options.error());
  if (status.ok()) return 0;
  tav::writeErrorLine(console, status.error.message);
  return status.error.exitStatus;
}

int runServeCommand(const std::vector<std::string>& arguments, tav::ConsoleOutput& console) {
  auto options = tav::parseServeArguments(arguments);
  if (options && options->help) {
    tav::writeConsoleText(console, tav::serveUsage());
    return 0;
  }
  tav::Status status = options ? tav::runServe(*options,
                                               [&console](std::string_view line) {
                                                 tav::writeConsoleLine(console, line);
                                                 // The URL reaches a script that reads it from a
                                                 // pipe at once.
                                                 std::fflush(console.out);
                                               })
                               : tav::Status(options.error());
  if (status.ok()) return 0;
  tav::writeErrorLine(console, status.error.message);
  return status.error.exitStatus;
}

int runBatchCommand(const std::vector<std::string>& arguments, tav::ConsoleOutput& console) {
  // The subcommand is matched on the first argument alone, and the remaining arguments go to it.
  // Any other first word falls through to the batch parser.
  if (!arguments.empty() && arguments.front() == "info") {
    return runInfoCommand({arguments.begin() + 1, arguments.end()}, console);
  }
  if (!arguments.empty() && arguments.front() == "collect") {
    return runCollectCommand({arguments.begin() + 1, arguments.end()}, console);
  }
  if (!arguments.empty() && arguments.front() == "serve") {
    return runServeCommand({arguments.begin() + 1, arguments.end()}, console);
  }
  auto options = tav::parseBatchArguments(arguments);
  if (!options) {
    tav::writeErrorLine(console, options.error().message);
    return options.error().exitStatus;
  }
  if (options->help) {
    tav::writeConsoleText(console, tav::batchUsage());
    return 0;
  }
  if (options->version) {
    tav::writeConsoleLine(console, "tav " TAV_VERSION);
    return 0;
  }
  // The handler is set up only for mapped reading, before the run opens any result file.
  if (options->reading == tav::ResultReading::mapped) tav::endRunWhenAMappedFileShrinks();
  // The report itself may take standard output: the console lines then go to standard error.
  if (tav::isStandardOutput(options->outputs.paths[tav::kReportOutputIndex])) {
    console.out = console.err;
  }
  tav::Status status =
      tav::runBatch(*options, tav::consolePlatform(console), terminalProgress(console));
  if (!status.ok()) {
    tav::writeErrorLine(console, status.error.message);
    return status.error.exitStatus;
  }
  return 0;
}

// Sizes the input decides that memory cannot hold end the run with a message, never an abort.
template <class Run>
int withinMemory(Run run, const std::function<void(const std::string&)>& errorLine) {
  // Only bad_alloc and length_error are caught and become the out-of-memory error; any other
  // exception propagates.
  try {
    return run();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  const tav::Error error = tav::outOfMemory("for this run");
  errorLine(error.message);
  return error.exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  // Interrupts are caught before any command starts, so runs and the front end can report 130 or
  // 143.
  tav::catchInterrupts();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  tav::ConsoleOutput console;
  // With no arguments the interactive front end runs, and its own error line reports running out
  // of memory.
  if (arguments.empty()) {
    const int status = tav::runWithFrontEnd(console, [](const tav::Desktop& desktop) {
      return withinMemory([&desktop] { return tav::runInteractive(desktop); },
                          desktop.console.errorLine);
    });
    // The exit status passes through finishConsole, which also finishes the console before main
    // returns.
    return tav::finishConsole(console, status);
  }
  const int status =
      withinMemory([&] { return runBatchCommand(arguments, console); },
                   [&console](const std::string& line) { tav::writeErrorLine(console, line); });
  return tav::finishConsole(console, status);
}
