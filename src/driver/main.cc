// tav: the history report of a structural time-history analysis.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/batch.h"
#include "driver/info_command.h"
#include "driver/run_sequence.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/front_end.h"

namespace {

void writeOut(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// Console lines go to `stream`: standard error when the report itself goes to standard output.
tav::Platform consolePlatform(std::FILE* stream) {
  tav::Platform platform;
  platform.writeLine = [stream](std::string_view line) {
    writeOut(stream, line);
    writeOut(stream, "\n");
  };
  platform.messageBox = [](std::string_view, std::string_view text) {
    writeOut(stderr, text);
    writeOut(stderr, "\n");
    return tav::MessageBoxAnswer::cancel;
  };
  return platform;
}

// A progress line on a terminal, redrawn at every 1% of the window.
tav::StepProgress terminalProgress() {
  struct State {
    int32_t firstStep = 0;
    double span = 0;
    int percent = -1;
  };
  tav::StepProgress progress;
  if (!tav::standardErrorIsTerminal()) return progress;
  auto state = std::make_shared<State>();
  progress.open = [state](int32_t firstStep, int32_t lastStep) {
    state->firstStep = firstStep;
    state->span = static_cast<double>(lastStep) - firstStep + 1;
  };
  progress.step = [state](int32_t reached) {
    const int percent =
        state->span > 0 ? static_cast<int>(100.0 * (reached - state->firstStep) / state->span) : 100;
    if (percent == state->percent) return;
    state->percent = percent;
    const std::string text = "\r step " + std::to_string(reached - 1) + " (" +
                             std::to_string(percent) + "%)";
    writeOut(stderr, text);
  };
  progress.close = [] { writeOut(stderr, "\r                              \r"); };
  return progress;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.empty()) return tav::runWithFrontEnd(tav::runInteractive);
  if (arguments.front() == "info") {
    auto info = tav::parseInfoArguments({arguments.begin() + 1, arguments.end()});
    tav::Status status =
        info ? tav::runInfo(*info, [](std::string_view text) { writeOut(stdout, text); })
             : tav::Status(info.error());
    std::fflush(stdout);
    if (status.ok()) return 0;
    writeOut(stderr, status.error.message + "\n");
    return status.error.exitStatus;
  }
  auto options = tav::parseBatchArguments(arguments);
  if (!options) {
    writeOut(stderr, options.error().message + "\n");
    return options.error().exitStatus;
  }
  if (options->help) {
    writeOut(stdout, tav::batchUsage());
    return 0;
  }
  if (options->reading == tav::ResultReading::mapped) tav::endRunWhenAMappedFileShrinks();
  if (options->version) {
    writeOut(stdout, "tav " TAV_VERSION "\n");
    return 0;
  }
  std::FILE* console = options->report == "-" ? stderr : stdout;
  tav::Status status = tav::runBatch(*options, consolePlatform(console), terminalProgress());
  std::fflush(stdout);
  if (!status.ok()) {
    writeOut(stderr, status.error.message + "\n");
    return status.error.exitStatus;
  }
  return 0;
}
