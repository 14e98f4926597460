// The interactive run end to end: a scripted user picks the files, fills the selection dialog,
// answers the message boxes and presses the last key; everything the run shows is compared.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/selection_dialog.h"
#include "driver/batch.h"
#include "driver/run_sequence.h"
#include "driver/work_dir_choice.h"
#include "platform/scripted/scripted_user.h"
#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

namespace fs = std::filesystem;
using namespace tav::scripted;

// A folder holding "exe", where the run starts, and "work" with a 120-node, 40-element frame
// analysed up to TT = 0.2 in steps of 0.01 (steps 0..20).
struct Frame {
  TempDir root;
  fs::path exe = root.path / "exe";
  fs::path work = root.path / "work";
  FixtureModel model;
  FixtureResults results;

  explicit Frame(const std::string& groupLimits = "5*0.0 10 40 40 40 40") {
    model.nodeCount = 120;
    model.elementCount = 40;
    model.groupTable1 = "2.5E5 2.0E8 73*0.0";
    model.groupLimits = groupLimits;
    results.steps = 21;
    for (int32_t step = 0; step < results.steps; ++step) {
      const float value = 0.5f * static_cast<float>(step);
      results.motion[{step, 5}] = {{value, -0.25f, 0.75f}, {1.5f, -value, 2.25f}};
      results.motion[{step, 117}] = {{0.5f, 0.0125f, -value}, {-2.0f, 0.375f, 0.625f}};
      results.acceleration[{step, 5}] = {{12.5f, value, 1.5e8f}};
      ElementResultRecord seven;
      seven.SIGMA = -1250.5f + value;
      seven.IND = 1;
      seven.slopeValue = 2.5e4f;
      results.element[{step, 7}] = seven;
    }
    fs::create_directories(exe);
    fs::create_directories(work);
    writeWorkDir(work, model, results);
  }

  std::string path(const std::string& name) const { return (work / name).string(); }
};

// The user of a run and what the run gave back.
struct Played {
  ScriptedUser user;
  int status = -1;
};

Played runWith(std::vector<Action> actions, std::optional<std::string> startDirectory) {
  Played run;
  run.user.actions.assign(actions.begin(), actions.end());
  run.user.currentDirectory = std::move(startDirectory);
  run.status = runInteractive(scriptedPlatform(run.user));
  return run;
}

Played runIn(const Frame& frame, std::vector<Action> actions) {
  return runWith(std::move(actions), frame.exe.string());
}

// Every action played, none missing, refused or out of place.
void expectScriptPlayed(const Played& run) {
  EXPECT_EQ(run.user.problems, std::vector<std::string>{});
  EXPECT_TRUE(run.user.actions.empty()) << run.user.actions.size() << " actions left";
}

// The user's answers to both file dialogs.
std::vector<Action> pickFiles(const Frame& frame, const std::string& report = "tav.rez") {
  return {pickFile(frame.path("comdin.dat")), pickFile(frame.path(report))};
}

std::vector<Action> operator+(std::vector<Action> first, const std::vector<Action>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The console lines and the report of the batch command for the same choices.
struct BatchResult {
  std::vector<std::string> console;
  std::string report;
};

BatchResult runBatchFor(const Frame& frame, const std::string& report,
                        std::vector<std::string> choices) {
  std::vector<std::string> arguments = {"--workdir", frame.work.string(), "--report",
                                        frame.path(report)};
  arguments.insert(arguments.end(), choices.begin(), choices.end());
  auto options = parseBatchArguments(arguments);
  EXPECT_TRUE(options.ok());
  BatchResult result;
  Platform console;
  console.writeLine = [&result](std::string_view line) { result.console.emplace_back(line); };
  Status status = runBatch(*options, console, StepProgress{});
  EXPECT_TRUE(status.ok()) << status.error.message;
  result.report = readFile(frame.work / report);
  return result;
}

std::vector<std::string> eventsStartingWith(const ScriptedUser& user, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& event : user.events) {
    if (event.rfind(prefix, 0) == 0) found.push_back(event);
  }
  return found;
}

TEST(InteractiveRun, TypicalRunFromTheWorkDirectoryToTheLastKey) {
  Frame frame;
  const Played run = runIn(frame, pickFiles(frame) + std::vector<Action>{
                                                         toggleShown(kNodeListId, "117"),
                                                         toggleShown(kNodeListId, "5"),
                                                         toggleShown(kElementListId, "7"),
                                                         pressButton(kOkButtonId),
                                                         pressKey(),
                                                     });
  expectScriptPlayed(run);
  EXPECT_EQ(run.status, 0);
  const ScriptedUser& user = run.user;
  const std::string report = frame.path("tav.rez");

  ASSERT_EQ(user.fileRequests.size(), 2u);
  const FileRequest& workRequest = user.fileRequests[0];
  EXPECT_EQ(workRequest.initialFolder, (frame.root.path / "work").string());
  EXPECT_EQ(workRequest.title, "Select Any File in the Work Directory");
  ASSERT_EQ(workRequest.filters.size(), 1u);
  EXPECT_EQ(workRequest.filters[0].name, "All files");
  EXPECT_EQ(workRequest.filters[0].pattern, "*.*");
  EXPECT_EQ(workRequest.fileName, "");
  const FileRequest& reportRequest = user.fileRequests[1];
  EXPECT_EQ(reportRequest.initialFolder, "");
  EXPECT_EQ(reportRequest.title, "Select Output File (rez)");
  ASSERT_EQ(reportRequest.filters.size(), 2u);
  EXPECT_EQ(reportRequest.filters[0].name + reportRequest.filters[0].pattern, "Rez Files*.rez");
  EXPECT_EQ(reportRequest.filters[1].name + reportRequest.filters[1].pattern, "Text Files*.txt");
  EXPECT_EQ(reportRequest.fileName, "tav.rez");
  for (const FileRequest& request : user.fileRequests) {
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(request.defaultExtension, "");
    EXPECT_TRUE(request.pathMustExist);
    EXPECT_EQ(request.fileNameLength, 260u);
  }
  EXPECT_EQ(user.directoriesMadeCurrent, std::vector<std::string>{frame.work.string() + "/"});
  EXPECT_EQ(user.title, "Marivelto Info");

  EXPECT_EQ(user.console, (std::vector<std::string>{
                              " Motion History is calculated with:",
                              " Time Step DT = 0.01 up to time TT = 0.2",
                              "",
                              " Selected Nodes:",
                              "  5 117 ",
                              " Selected Elements:",
                              " 7 ",
                              "",
                              " * Results in file: ",
                              " " + report,
                              "",
                              " * TAV finished",
                              "",
                              "Press any key",
                          }));
  EXPECT_EQ(user.keyWaits, 1);
  EXPECT_EQ(user.errors, std::vector<std::string>{});

  // The bar runs over steps 0..20 in jumps of 10 and is gone before the closing lines.
  EXPECT_EQ(eventsStartingWith(user, "bar"),
            (std::vector<std::string>{"bar 0..100 at 0", "bar 0..20 at 0", "bar 0..20 at 10",
                                      "bar 0..20 at 20"}));
  const auto closed = std::find(user.events.begin(), user.events.end(), "dialog 105 closed");
  const auto results =
      std::find(user.events.begin(), user.events.end(), "console:  * Results in file: ");
  EXPECT_LT(closed, results);

  // The report is the batch command's, byte for byte, and so are the console lines before the
  // key prompt.
  const std::string interactiveReport = readFile(report);
  EXPECT_NE(interactiveReport.find("Step 20  MOMENT 0.2 (sec)"), std::string::npos);
  fs::remove(report);
  const BatchResult batch = runBatchFor(frame, "tav.rez", {"--nodes", "5,117", "--elements", "7"});
  EXPECT_EQ(interactiveReport, batch.report);
  EXPECT_EQ(std::vector<std::string>(user.console.begin(), user.console.end() - 2), batch.console);
}

TEST(InteractiveRun, ReportIsTheBatchCommandsForTheSameChoices) {
  struct Case {
    std::vector<Action> dialog;
    std::vector<std::string> batch;
  };
  const Case cases[] = {
      {{chooseEntry(kLanguageListId, 2), toggleShown(kNodeListId, "117"),
        editText(kStartTimeId, "0.05"), editText(kEndTimeId, "0.12 s"),
        toggleShown(kElementListId, "7"), toggleShown(kElementListId, "31")},
       {"--language", "romanian", "--nodes", "117", "--elements", "7,31", "--start", "0.05",
        "--end", "0.12 s"}},
      {{toggleShown(kNodeListId, "5"), editText(kStartTimeId, "-1.5"), editText(kEndTimeId, "12")},
       {"--nodes", "5", "--start", "-1.5", "--end", "12"}},
      {{toggleShown(kElementListId, "7"), editText(kStartTimeId, "0.1"),
        editText(kEndTimeId, "0.02")},
       {"--elements", "7", "--start", "0.1", "--end", "0.02"}},
  };
  for (const Case& c : cases) {
    Frame frame;
    const Played run = runIn(frame, pickFiles(frame, "out.rez") + c.dialog +
                                        std::vector<Action>{pressButton(kOkButtonId), pressKey()});
    expectScriptPlayed(run);
    ASSERT_EQ(run.status, 0) << c.batch[1];
    const std::string interactiveReport = readFile(frame.work / "out.rez");
    fs::remove(frame.work / "out.rez");
    const BatchResult batch = runBatchFor(frame, "out.rez", c.batch);
    EXPECT_EQ(interactiveReport, batch.report) << c.batch[1];
    EXPECT_EQ(std::vector<std::string>(run.user.console.begin(), run.user.console.end() - 2),
              batch.console);
  }
}

TEST(InteractiveRun, EveryCancelEndsTheRunSilently) {
  struct Case {
    std::string name;
    std::vector<Action> actions;  // picked paths relative to the frame's folder
    bool titleSet = true;
    std::vector<std::string> console = {};
    bool startKnown = true;  // the current directory can be obtained
  };
  const Action pickWork = pickFile("work/comdin.dat");
  const Action pickReport = pickFile("work/tav.rez");
  const Action ok = pressButton(kOkButtonId);
  const Case cases[] = {
      {"current directory unknown", {}, false, {}, false},
      {"input ended at the prompt",
       {cancelFile(), endInput()},
       false,
       {" Input Working Directory:"}},
      {"missing-files message", {pickFile("exe/any.txt"), answer(MessageBoxAnswer::cancel)}, false},
      {"report dialog", {pickWork, cancelFile()}, false},
      {"selection dialog", {pickWork, pickReport, pressButton(kCancelButtonId)}},
      {"Esc in the selection dialog", {pickWork, pickReport, pressEscape()}},
      {"nothing-selected message", {pickWork, pickReport, ok, answer(MessageBoxAnswer::cancel)}},
      {"selection dialog after a Retry",
       {pickWork, pickReport, ok, answer(MessageBoxAnswer::retry), pressButton(kCancelButtonId)}},
      {"start-time message",
       {pickWork, pickReport, toggleShown(kNodeListId, "5"), editText(kStartTimeId, "0.2"), ok,
        answer(MessageBoxAnswer::cancel)}},
  };
  for (const Case& c : cases) {
    Frame frame;
    std::vector<Action> actions;
    for (Action action : c.actions) {
      if (action.kind == ActionKind::pickFile)
        action.text = (frame.root.path / action.text).string();
      actions.push_back(action);
    }
    const Played run =
        runWith(actions, c.startKnown ? std::optional(frame.exe.string()) : std::nullopt);
    expectScriptPlayed(run);
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.user.title.has_value(), c.titleSet) << c.name;
    EXPECT_EQ(run.user.console, c.console) << c.name;
    EXPECT_EQ(run.user.keyWaits, 0) << c.name;
    EXPECT_EQ(run.user.errors, std::vector<std::string>{}) << c.name;
    EXPECT_FALSE(fs::exists(frame.work / "tav.rez")) << c.name;
  }
}

}  // namespace
}  // namespace tav::testing
