// Times the terminal's dialogs as drawn by curses (to /dev/null, as an 80 x 24 xterm): the
// selection dialog with 100,000 offered nodes and 100,000 elements, from the start of the pass
// to its first frame and for each key with its redraw, and the share of a whole run that the
// progress monitor's drawing takes.
// Usage: terminal_dialogs [WORKDIR]  (default /tmp/tav-bench/terminal, written when missing)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/selection_dialog.h"
#include "driver/report_run.h"
#include "driver/run_sequence.h"
#include "front_end/terminal/terminal_platform.h"
#include "model/info_texts.h"
#include "platform/model_file.h"
#include "work_dirs.h"

namespace {

using namespace tav;
using namespace tav::terminal;
using Clock = std::chrono::steady_clock;

// Elapsed milliseconds since `start`, from the steady clock so that clock adjustments do not skew
// the times.
double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Unlike the benchmark library's median, an even count takes the upper of the two middle values
// without averaging. An empty vector gives 0.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// Builds an in-memory model with only the fields the selection dialog reads. It needs no work
// directory, and its lists hold 100,000 entries each.
ModelData largeModel() {
  ModelData model;
  model.nodeCount = 100000;
  model.dofPerNode = 3;
  model.nodeCodes.assign(static_cast<std::size_t>(model.nodeCount) * 3, 0);  // all offered
  model.elementCount = 100000;
  model.DT = 0.01f;
  model.TT = 20.0f;
  return model;
}

// A named group of keys, with one time recorded for each key each time the group is played.
struct KeyTimes {
  const char* name;
  std::vector<Key> keys;
  std::vector<double> ms;
};

// Opens the selection dialog once, timing its first frame, then plays the keys on the lists.
void timeSelectionDialog(TerminalFront& front, std::vector<double>& openMs,
                         std::vector<KeyTimes>& keyTimes) {
  // Reserving room for every node and element keeps the selection's growth out of the timed key
  // presses.
  ModelData model = largeModel();
  Selection selection;
  selection.selectedNodes.reserve(static_cast<std::size_t>(model.nodeCount));
  selection.selectedElements.reserve(static_cast<std::size_t>(model.elementCount));
  InfoTexts texts;
  ConsoleOutput console;
  Desktop desktop = terminalDesktop(front, console);
  // The clock starts before `runSelectionDialog`, so the open time covers building the dialog and
  // filling its lists as well as the first frame.
  const Clock::time_point start = Clock::now();
  // Replaces the modal loop with a scripted one: no key is read from the terminal, and the dialog
  // is driven straight through `handleDialogKey`.
  desktop.runModal = [&](DialogRecord& dialog) {
    enterDialogScreen(front.screen);
    DialogView view = openDialogView(dialog);
    drawDialog(front.screen, dialog, view);
    openMs.push_back(msSince(start));
    // The four Tab presses before the timed keys are not measured.
    for (int stop = 0; stop < 4; ++stop) handleDialogKey(dialog, view, pressed(KeyCode::tab));
    for (int list = 0; list < 2; ++list) {  // ELEMENTS, then NODES
      for (KeyTimes& times : keyTimes) {
        for (const Key& key : times.keys) {
          const Clock::time_point pressedAt = Clock::now();
          handleDialogKey(dialog, view, key);
          drawDialog(front.screen, dialog, view);
          // Each key's time includes its redraw, because `drawDialog` is called inside the timed
          // span.
          times.ms.push_back(msSince(pressedAt));
        }
      }
      // Tab moves from the first list to the second before the same key groups are played again.
      // Each group therefore gets two sets of times per pass.
      handleDialogKey(dialog, view, pressed(KeyCode::tab));
    }
    // Cancelling leaves the selection unapplied, and `toConsole` restores the console screen
    // before the next pass opens the dialog again.
    dialogUserCancel(dialog);
    toConsole(front);
    return true;
  };
  runSelectionDialog(selection, model, texts, desktop);
}

// Everything one report run needs. It is built once by `prepareRun` and reused for every timed
// run, so setup cost stays out of the times.
struct RunSetup {
  WorkFiles files;
  ModelData model;
  Selection selection;
  InfoTexts texts;
  StepWindow window;
};

// Every offered node and every element over the whole window.
bool prepareRun(const std::string& dir, RunSetup& run) {
  auto files = findWorkFiles(dir, nativeFileSystem());
  if (!files) return false;
  run.files = *files;
  auto model = readModel(nativeFileSystem(), run.files.model, 3);
  if (!model) return false;
  run.model = *model;
  // Node numbers run from 1 to nodeCount, and only offered nodes are selected. Every element from
  // 1 to elementCount is taken.
  for (int32_t n = 1; n <= run.model.nodeCount; ++n) {
    if (isNodeOffered(run.model, n)) run.selection.selectedNodes.push_back(n);
  }
  for (int32_t e = 1; e <= run.model.elementCount; ++e) run.selection.selectedElements.push_back(e);
  // The window runs from 0 to the model's TT, the whole record.
  run.selection.tStart = 0.0f;
  run.selection.tEnd = run.model.TT;
  run.texts = buildInfoTexts(run.model);
  auto window = prepareSteps(run.model, run.selection, run.files);
  if (!window) return false;
  run.window = *window;
  return true;
}

// Times one `writeOutputs` call that writes the report to `report`. Any failure ends the program
// with status 1, so every returned time comes from a complete run.
double timedRun(const RunSetup& run, const std::string& report, const StepProgress& progress) {
  const Clock::time_point start = Clock::now();
  const Status status = writeOutputs(ReportRun{run.model,
                                               run.selection,
                                               run.texts,
                                               run.window,
                                               run.files,
                                               reportAlone(report),
                                               progress,
                                               {}});
  if (!status.ok()) {
    std::fprintf(stderr, "%s\n", status.error.message.c_str());
    std::exit(1);
  }
  return msSince(start);
}

// The hooks with the time spent inside them added to `spentMs`.
StepProgress timedHooks(const StepProgress& hooks, double& spentMs) {
  // Each hook is wrapped so that only time spent inside it is added to `spentMs`. The lambdas hold
  // `hooks` and `spentMs` by reference, so both must outlive every use of the returned hooks.
  StepProgress timed;
  timed.open = [&hooks, &spentMs](int32_t firstStep, int32_t lastStep) {
    const Clock::time_point start = Clock::now();
    hooks.open(firstStep, lastStep);
    spentMs += msSince(start);
  };
  timed.step = [&hooks, &spentMs](int32_t reached) {
    const Clock::time_point start = Clock::now();
    hooks.step(reached);
    spentMs += msSince(start);
  };
  timed.close = [&hooks, &spentMs] {
    const Clock::time_point start = Clock::now();
    hooks.close();
    spentMs += msSince(start);
  };
  return timed;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "/tmp/tav-bench/terminal";
  // These settings give curses a fixed 80 x 24 screen, whatever terminal the benchmark is started
  // from.
  setenv("LINES", "24", 1);
  setenv("COLUMNS", "80", 1);
  // Output to /dev/null measures the cost of composing and writing frames without any real
  // terminal displaying them. Input from /dev/null supplies no keys.
  std::FILE* output = std::fopen("/dev/null", "w");
  std::FILE* input = std::fopen("/dev/null", "r");
  TerminalFront front;
  // An empty string means the screen opened; any other text is the reason it did not.
  const std::string problem = openScreen(front.screen, "xterm-256color", output, input);
  if (!problem.empty()) {
    std::fprintf(stderr, "terminal_dialogs: %s\n", problem.c_str());
    return 1;
  }

  std::vector<double> openMs;
  // Down, Page Down and Space are pressed 20 times per list, End and Home once each, and '9' five
  // times to jump to 99999. Over five passes and two lists that makes 200 timed Down keys and 20
  // End, Home keys.
  std::vector<KeyTimes> keyTimes = {
      {"Down", std::vector<Key>(20, pressed(KeyCode::down)), {}},
      {"Page Down", std::vector<Key>(20, pressed(KeyCode::pageDown)), {}},
      {"End, Home", {pressed(KeyCode::end), pressed(KeyCode::home)}, {}},
      {"Space (toggle)", std::vector<Key>(20, typed(' ')), {}},
      {"digit (type to jump, 99999)",
       {typed('9'), typed('9'), typed('9'), typed('9'), typed('9')},
       {}},
  };
  // Five passes make five open times. Every key group is played in each pass, so the `max_element`
  // calls below always have values.
  for (int round = 0; round < 5; ++round) timeSelectionDialog(front, openMs, keyTimes);
  std::printf("Selection dialog, 100,000 offered nodes and 100,000 elements, 80 x 24 xterm:\n");
  std::printf("  open (fill the lists, first frame): median %.1f ms, max %.1f ms (%zu passes)\n",
              median(openMs), *std::max_element(openMs.begin(), openMs.end()), openMs.size());
  for (const KeyTimes& times : keyTimes) {
    std::printf("  key %-28s median %.3f ms, max %.3f ms (%zu keys)\n", times.name,
                median(times.ms), *std::max_element(times.ms.begin(), times.ms.end()),
                times.ms.size());
  }

  // The generator path from TAV_MAKE_WORKDIR in the environment takes precedence over the built-in
  // one. The work directory is written with 20001 steps only when it is missing.
  const char* generator = std::getenv("TAV_MAKE_WORKDIR");
  if (!tav::bench::ensureWorkDir(generator != nullptr ? generator : TAV_MAKE_WORKDIR, dir,
                                 {"--steps", "20001"})
           .ok()) {
    std::fprintf(stderr, "terminal_dialogs: cannot write the work directory %s\n", dir.c_str());
    return 1;
  }
  RunSetup run;
  if (!prepareRun(dir, run)) {
    std::fprintf(stderr, "terminal_dialogs: cannot prepare the run in %s\n", dir.c_str());
    return 1;
  }
  // Every run overwrites this same report, and its size is read once after the last round.
  const std::string report = dir + "/monitor.rez";
  ConsoleOutput console;
  const Desktop desktop = terminalDesktop(front, console);
  std::vector<double> bare;
  std::vector<double> monitored;
  std::vector<double> inHooks;
  // Each of the seven rounds runs without the monitor and then with it, back to back. Both medians
  // are thus drawn from runs made under similar machine load.
  for (int round = 0; round < 7; ++round) {
    // An empty StepProgress is passed for the run without any progress drawing.
    bare.push_back(timedRun(run, report, StepProgress{}));
    ProgressMonitor monitor;
    const StepProgress hooks = progressMonitorHooks(monitor, run.model, desktop);
    double spentMs = 0;
    // A fresh monitor is made each round and closed after its run, so no drawing state carries
    // over into the next round.
    monitored.push_back(timedRun(run, report, timedHooks(hooks, spentMs)));
    // The time inside the hooks is taken as a share of that same run's total, giving one
    // percentage per round.
    inHooks.push_back(100.0 * spentMs / monitored.back());
    closeProgressMonitor(monitor);
  }
  const double without = median(bare);
  const double with = median(monitored);
  // The step count is lastStep - firstStep + 1, because both ends of the window are included.
  std::printf("Whole run, %d nodes and %d elements, %d steps (report %.0f MB):\n",
              static_cast<int>(run.selection.selectedNodes.size()),
              static_cast<int>(run.selection.selectedElements.size()),
              static_cast<int>(run.window.lastStep - run.window.firstStep + 1),
              static_cast<double>(std::filesystem::file_size(report)) / 1e6);
  // The relative slowdown is signed. A negative figure means the monitored median came out faster,
  // which is within noise.
  std::printf("  without monitor median %.1f ms, with the drawn monitor %.1f ms: %+.2f%%\n",
              without, with, 100.0 * (with - without) / without);
  std::printf(
      "  time inside the monitor's updates and drawing: median %.3f%%, max %.3f%% of the run\n",
      median(inHooks), *std::max_element(inHooks.begin(), inHooks.end()));
  closeScreen(front.screen);
  return 0;
}
