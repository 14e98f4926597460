// The interactive run end to end: a scripted user picks the files, fills the selection dialog,
// answers the message boxes and presses the last key; everything the run shows is compared.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/selection_dialog.h"
#include "driver/batch.h"
#include "driver/run_sequence.h"
#include "driver/work_dir_choice.h"
#include "scripted_user.h"
#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

namespace fs = std::filesystem;
using namespace tav::scripted;

// A folder holding "exe", where the run starts, and "work" with a 120-node, 40-element frame
// analysed up to TT = 0.2 in steps of 0.01 (steps 0..20).
struct Frame {
  // Each Frame gets its own temporary root, so the cases that build a fresh Frame per iteration
  // never see a report or renamed file left by an earlier case.
  TempDir root;
  fs::path exe = root.path / "exe";
  fs::path work = root.path / "work";
  FixtureModel model;
  FixtureResults results;

  // The default group limits go up to 40, which covers both elements 7 and 31 that the tests
  // select. A caller can pass smaller limits to leave an element outside them, as the group test
  // does with 20.
  explicit Frame(const std::string& groupLimits = "5*0.0 10 40 40 40 40") {
    model.nodeCount = 120;
    model.elementCount = 40;
    model.groupTable1 = "2.5E5 2.0E8 73*0.0";
    model.groupLimits = groupLimits;
    results.steps = 21;
    for (int32_t step = 0; step < results.steps; ++step) {
      // The value grows by 0.5 per step, 0 at step 0 and 10 at step 20, so each step's record
      // differs and a report that skipped or repeated a step would not match the batch one.
      const float value = 0.5f * static_cast<float>(step);
      results.motion[{step, 5}] = {{value, -0.25f, 0.75f}, {1.5f, -value, 2.25f}};
      results.motion[{step, 117}] = {{0.5f, 0.0125f, -value}, {-2.0f, 0.375f, 0.625f}};
      results.acceleration[{step, 5}] = {{12.5f, value, 1.5e8f}};
      // Only element 7 carries an element record, and its SIGMA also follows the step (-1250.5 at
      // step 0, -1240.5 at step 20).
      ElementResultRecord seven;
      seven.SIGMA = -1250.5f + value;
      seven.IND = 1;
      seven.slopeValue = 2.5e4f;
      results.element[{step, 7}] = seven;
    }
    fs::create_directories(exe);
    fs::create_directories(work);
    // The directories and files are written in the constructor, so a test can rename, cut or copy
    // files as soon as the Frame exists.
    writeWorkDir(work, model, results);
  }

  // Builds the path with the platform's separator from the work directory. The expected console
  // lines and report paths use it so they match whatever the run prints.
  std::string path(const std::string& name) const { return (work / name).string(); }
};

// The user of a run and what the run gave back.
struct Played {
  ScriptedUser user;
  // Stays -1 until runInteractive returns, so a test that forgets to run leaves an exit status no
  // case expects.
  int status = -1;
};

// The actions are copied into the user before the run starts, and the run consumes them in order.
// startDirectory empty stands for a current directory that cannot be obtained, which the cancel
// test uses.
Played runWith(std::vector<Action> actions, std::optional<std::string> startDirectory) {
  Played run;
  run.user.actions.assign(actions.begin(), actions.end());
  // The run's file dialogs, the initial folder and the relative typed directories all derive from
  // this current directory.
  run.user.currentDirectory = std::move(startDirectory);
  run.status = runInteractive(scriptedDesktop(run.user));
  return run;
}

// Every run of a Frame starts in its "exe" folder, so the work-directory dialog opens at the
// sibling "work" folder.
Played runIn(const Frame& frame, std::vector<Action> actions) {
  return runWith(std::move(actions), frame.exe.string());
}

// Every action played, none missing, refused or out of place.
void expectScriptPlayed(const Played& run) {
  // Comparing with an empty vector prints each problem when the test fails, which a size check
  // would not do.
  EXPECT_EQ(run.user.problems, std::vector<std::string>{});
  EXPECT_TRUE(run.user.actions.empty()) << run.user.actions.size() << " actions left";
}

// The user's answers to both file dialogs.
std::vector<Action> pickFiles(const Frame& frame, const std::string& report = "tav.rez") {
  // Both picks are full paths. The report name is joined onto the work directory, so a name with
  // trailing blanks still reaches the report dialog unchanged.
  return {pickFile(frame.path("comdin.dat")), pickFile(frame.path(report))};
}

// Takes the left side by value and appends to that copy, so chains such as pickFiles(frame) +
// dialog + closing actions build one script without touching their operands.
std::vector<Action> operator+(std::vector<Action> first, const std::vector<Action>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The console lines and the report of the batch command for the same choices.
struct BatchResult {
  std::vector<std::string> console;
  std::string report;
};

// Runs the batch command in-process on the same work directory, with the same report name, so its
// output can be compared byte for byte with the interactive run. A test must remove the
// interactive report first, or the comparison would read back a file the batch run might not have
// rewritten.
BatchResult runBatchFor(const Frame& frame, const std::string& report,
                        std::vector<std::string> choices) {
  std::vector<std::string> arguments = {"--workdir", frame.work.string(), "--report",
                                        frame.path(report)};
  arguments.insert(arguments.end(), choices.begin(), choices.end());
  auto options = parseBatchArguments(arguments);
  EXPECT_TRUE(options.ok());
  BatchResult result;
  Platform console;
  // Collects each console line the batch run writes, to compare with the interactive console minus
  // its key prompt.
  console.writeLine = [&result](std::string_view line) { result.console.emplace_back(line); };
  Status status = runBatch(*options, console, StepProgress{});
  EXPECT_TRUE(status.ok()) << status.error.message;
  // The report is read after runBatch returns, when the run has finished writing it.
  result.report = readFile(frame.work / report);
  return result;
}

// A starts-with filter over the user's event log: rfind from position 0 can only match at the
// start. It keeps the events' order, which the bar and dialog checks rely on.
std::vector<std::string> eventsStartingWith(const ScriptedUser& user, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& event : user.events) {
    if (event.rfind(prefix, 0) == 0) found.push_back(event);
  }
  return found;
}

// The selection order 117 then 5 is deliberate: the echo lists "5 117", so the run prints the
// nodes in ascending order whatever the order they were picked in.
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

  // The two requests are the work-directory dialog and the report dialog, in that order.
  ASSERT_EQ(user.fileRequests.size(), 2u);
  const FileRequest& workRequest = user.fileRequests[0];
  // The starting directory is root/exe, and the initial folder replaces its last three characters,
  // "exe", by "work", giving root/work.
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
    // 260 is the name field length: the WorkDirChoice test at the end shows a chosen path of 260
    // characters is refused.
    EXPECT_EQ(request.fileNameLength, 260u);
  }
  // The trailing separator is part of what is made current. The later retry test depends on it
  // when the initial folder is derived from this directory.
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
  // Exactly one key wait: the "Press any key" line at the end, after the closing lines.
  EXPECT_EQ(user.keyWaits, 1);
  EXPECT_EQ(user.errors, std::vector<std::string>{});

  // The bar runs over steps 0..20 in jumps of 10 and is gone before the closing lines.
  EXPECT_EQ(eventsStartingWith(user, "bar"),
            (std::vector<std::string>{"bar 0..100 at 0", "bar 0..20 at 0", "bar 0..20 at 10",
                                      "bar 0..20 at 20"}));
  // The dialog with id 105 is the progress monitor. It must be closed before the results lines, so
  // that the console's last lines are not printed under an open monitor.
  const auto closed = std::find(user.events.begin(), user.events.end(), "dialog 105 closed");
  const auto results =
      std::find(user.events.begin(), user.events.end(), "console:  * Results in file: ");
  EXPECT_LT(closed, results);

  // The report is the batch command's, byte for byte, and so are the console lines before the
  // key prompt.
  const std::string interactiveReport = readFile(report);
  EXPECT_NE(interactiveReport.find("Step 20  MOMENT 0.2 (sec)"), std::string::npos);
  // The interactive report is removed before the batch run writes the same name, so the comparison
  // cannot pass on a file left from the first run.
  fs::remove(report);
  const BatchResult batch = runBatchFor(frame, "tav.rez", {"--nodes", "5,117", "--elements", "7"});
  EXPECT_EQ(interactiveReport, batch.report);
  // Drops the last two console lines, the blank line and "Press any key", which only the
  // interactive run prints. This assumes the console holds at least two lines.
  EXPECT_EQ(std::vector<std::string>(user.console.begin(), user.console.end() - 2), batch.console);
}

TEST(InteractiveRun, ReportIsTheBatchCommandsForTheSameChoices) {
  struct Case {
    std::vector<Action> dialog;
    std::vector<std::string> batch;
  };
  // The three cases cover Romanian with several elements and blanks around the end time, times
  // outside 0..TT that the run clamps, and a window of a single step where start equals end.
  const Case cases[] = {
      {{chooseEntry(kLanguageListId, 2), toggleShown(kNodeListId, "117"),
        editText(kStartTimeId, "0.05"), editText(kEndTimeId, " 0.12 "),
        toggleShown(kElementListId, "7"), toggleShown(kElementListId, "31")},
       {"--language", "romanian", "--nodes", "117", "--elements", "7,31", "--start", "0.05",
        "--end", "0.12"}},
      {{toggleShown(kNodeListId, "5"), editText(kStartTimeId, "-1.5"), editText(kEndTimeId, "12")},
       {"--nodes", "5", "--start", "-1.5", "--end", "12"}},
      {{toggleShown(kElementListId, "7"), editText(kStartTimeId, "0.1"),
        editText(kEndTimeId, "0.1")},
       {"--elements", "7", "--start", "0.1", "--end", "0.1"}},
  };
  // A fresh Frame per case keeps out.rez from one case from reaching the next.
  for (const Case& c : cases) {
    Frame frame;
    const Played run = runIn(frame, pickFiles(frame, "out.rez") + c.dialog +
                                        std::vector<Action>{pressButton(kOkButtonId), pressKey()});
    expectScriptPlayed(run);
    // The batch option shown with a failure, c.batch[1], is the first value of each case, which
    // tells the cases apart.
    ASSERT_EQ(run.status, 0) << c.batch[1];
    const std::string interactiveReport = readFile(frame.work / "out.rez");
    // The report is removed before the batch run writes the same name, as in the typical run.
    fs::remove(frame.work / "out.rez");
    const BatchResult batch = runBatchFor(frame, "out.rez", c.batch);
    EXPECT_EQ(interactiveReport, batch.report) << c.batch[1];
    EXPECT_EQ(std::vector<std::string>(run.user.console.begin(), run.user.console.end() - 2),
              batch.console);
  }
}

// Each case stops the run at a different point by cancelling or ending input. Every one must end
// with status 0, no key wait, nothing on standard error and no report file.
TEST(InteractiveRun, EveryCancelEndsTheRunSilently) {
  struct Case {
    std::string name;
    std::vector<Action> actions;  // picked paths relative to the frame's folder
    // According to the cases, the window title is set only once the run has passed the report
    // dialog. The four earlier cancels expect no title.
    bool titleSet = true;
    std::vector<std::string> console = {};
    bool startKnown = true;  // the current directory can be obtained
  };
  // These paths are relative to the frame's root and are made absolute per case below, because
  // each case builds its own Frame in a new temporary folder.
  const Action pickWork = pickFile("work/comdin.dat");
  const Action pickReport = pickFile("work/tav.rez");
  const Action ok = pressButton(kOkButtonId);
  // "exe/any.txt" picks a folder without the input files, which brings up the missing-files
  // message. Cancelling the work dialog instead falls back to the typed prompt, whose line is the
  // only console output here.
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
    // Only pickFile actions carry a path. Other actions keep their text as written.
    for (Action action : c.actions) {
      if (action.kind == ActionKind::pickFile)
        action.text = (frame.root.path / action.text).string();
      actions.push_back(action);
    }
    // nullopt makes the current directory unobtainable, and the run then ends before showing any
    // dialog.
    const Played run =
        runWith(actions, c.startKnown ? std::optional(frame.exe.string()) : std::nullopt);
    expectScriptPlayed(run);
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.user.title.has_value(), c.titleSet) << c.name;
    EXPECT_EQ(run.user.console, c.console) << c.name;
    EXPECT_EQ(run.user.keyWaits, 0) << c.name;
    EXPECT_EQ(run.user.errors, std::vector<std::string>{}) << c.name;
    // The report is never opened in any cancel case, so no empty file is left behind.
    EXPECT_FALSE(fs::exists(frame.work / "tav.rez")) << c.name;
  }
}

// The first pick lands in a folder lacking el.unf. A Retry, two cancelled dialogs and two typed
// directories follow before the run finds its files in the work directory, whose names are now in
// other letter cases.
TEST(InteractiveRun, AsksAgainWhileFilesAreMissingAndFallsBackToThePrompt) {
  Frame frame;
  // A directory without el.unf, and the work files spelled in other letter cases.
  const fs::path partial = frame.root.path / "partial";
  fs::create_directories(partial);
  // Copies the three inputs the partial folder needs so that el.unf is its only missing file.
  for (const char* name : {"comdin.dat", "U01.unf", "U2.unf"}) fs::copy(frame.work / name, partial);
  // After these renames the work directory holds COMDIN.DAT, u01.unf, U2.unf and el.unf, so a run
  // that read only the exact lower-case names would fail.
  fs::rename(frame.work / "comdin.dat", frame.work / "COMDIN.DAT");
  fs::rename(frame.work / "U01.unf", frame.work / "u01.unf");
  const std::string pickedFirst = (partial / "comdin.dat").string();

  // "../nowhere" is taken relative to partial, giving root/nowhere, which does not exist. "../work
  // " gives root/work once its trailing blanks are dropped, and directoriesMadeCurrent below
  // records it without them.
  const Played run =
      runIn(frame, {pickFile(pickedFirst), answer(MessageBoxAnswer::retry), cancelFile(),
                    typeLine("../nowhere"), cancelFile(), typeLine("../work   "),
                    pickFile((frame.exe / "out.rez").string()), toggleShown(kElementListId, "7"),
                    pressButton(kOkButtonId), pressKey()});
  expectScriptPlayed(run);
  EXPECT_EQ(run.status, 0);
  const ScriptedUser& user = run.user;
  ASSERT_EQ(user.messageBoxes.size(), 1u);
  EXPECT_EQ(user.messageBoxes[0].title, "TAV Message");
  EXPECT_EQ(user.messageBoxes[0].text,
            " Not all the needed files exist in this directory.\n Retry for another Browse.");
  // The prompt is answered on its own line; a missing directory brings the dialog back.
  EXPECT_EQ(eventsStartingWith(user, "console: ").size(), user.console.size());
  // The typed text is echoed on the same line as the prompt. A failed directory adds one line and
  // then shows the dialog again rather than the prompt.
  EXPECT_EQ(
      std::vector<std::string>(user.console.begin(), user.console.begin() + 3),
      (std::vector<std::string>{" Input Working Directory:../nowhere", " Directory doesn't exist",
                                " Input Working Directory:../work   "}));
  // The four requests are the first pick, the dialog after the Retry, the dialog after
  // "../nowhere", and the report dialog. The two dialogs in between start with the first picked
  // file as their name.
  ASSERT_EQ(user.fileRequests.size(), 4u);
  EXPECT_EQ(user.fileRequests[0].fileName, "");
  EXPECT_EQ(user.fileRequests[1].fileName, pickedFirst);
  EXPECT_EQ(user.fileRequests[2].fileName, pickedFirst);
  // After the Retry the dialog starts from the directory made current before it.
  EXPECT_EQ(user.fileRequests[1].initialFolder, (frame.root.path / "partiwork").string());
  // Only the typed "../work" is made current as typed. The failed "../nowhere" never becomes
  // current.
  EXPECT_EQ(user.directoriesMadeCurrent,
            (std::vector<std::string>{partial.string() + "/", "../work"}));
  // The typed directory is relative to the one current when it was typed, and the run reads
  // from it whatever the letter case of the file names, also with the report in another folder.
  EXPECT_NE(readFile(frame.exe / "out.rez").find("Step 20"), std::string::npos);
  EXPECT_EQ(user.console.back(), "Press any key");
}

// The first pass chooses Romanian and selects node 5 twice, which leaves nothing selected. The
// second pass must start in Romanian but with empty lists and default times.
TEST(InteractiveRun, RetryPassesKeepTheLanguageChoice) {
  Frame frame;
  const Played run = runIn(frame, pickFiles(frame) + std::vector<Action>{
                                                         chooseEntry(kLanguageListId, 2),
                                                         toggleShown(kNodeListId, "5"),
                                                         toggleShown(kNodeListId, "5"),
                                                         pressButton(kOkButtonId),
                                                         answer(MessageBoxAnswer::retry),
                                                         toggleShown(kElementListId, "7"),
                                                         pressButton(kOkButtonId),
                                                         pressKey(),
                                                     });
  expectScriptPlayed(run);
  EXPECT_EQ(run.status, 0);
  const ScriptedUser& user = run.user;
  ASSERT_EQ(user.messageBoxes.size(), 1u);
  EXPECT_EQ(user.messageBoxes[0].title, "TAV: ERROR");
  EXPECT_EQ(user.messageBoxes[0].text, "No NODE or ELEMENT have been selected");

  // The dialog as each pass showed it: the second one starts afresh in Romanian.
  ASSERT_EQ(user.dialogStates.size(), 6u);  // two passes shown and closed, the monitor
  // Index 2 is the second pass's shown state. Indices 1 and 3 are the states recorded as each pass
  // closed.
  const DialogRecord& first = user.dialogStates[0];
  const DialogRecord& second = user.dialogStates[2];
  EXPECT_EQ(findControl(first, kLanguageListId)->currentEntry, 1);
  EXPECT_EQ(findControl(second, kLanguageListId)->currentEntry, 2);
  EXPECT_EQ(findControl(second, kInfoTextId)->text.rfind(" Istoria miscarii", 0), 0u);
  EXPECT_EQ(findControl(second, kStartTimeId)->text, "0.0");
  // The end time field shows TT padded with trailing blanks. A second pass that simply kept the
  // first pass's text would not produce this.
  EXPECT_EQ(findControl(second, kEndTimeId)->text, "0.2" + std::string(21, ' '));
  EXPECT_TRUE(findControl(second, kNodeListId)->selectedEntries.empty());
  EXPECT_TRUE(findControl(second, kElementListId)->selectedEntries.empty());

  // With no node selected the echo prints "Nici unul" in place of a node list, while the closing
  // "Press any key" stays in English.
  EXPECT_EQ(user.console, (std::vector<std::string>{
                              " Istoria miscarii este calculata cu:",
                              " Pasul de timp DT = 0.01 pana la timpul TT = 0.2",
                              "",
                              " Noduri selectate:",
                              "Nici unul",
                              " Elemente selectate:",
                              " 7 ",
                              "",
                              " * Rezultatele in fisierul: ",
                              " " + frame.path("tav.rez"),
                              "",
                              " * TAV a terminat.",
                              "",
                              "Press any key",
                          }));
}

// A start equal to TT is refused with a message. After the Retry, a start below 0 and an end above
// TT are both clamped, each with two console lines, and the run then writes every step.
TEST(InteractiveRun, CorrectsTheWindowAfterRefusingAStartAtTT) {
  Frame frame;
  const Played run = runIn(frame, pickFiles(frame) + std::vector<Action>{
                                                         toggleShown(kNodeListId, "5"),
                                                         editText(kStartTimeId, "0.2"),
                                                         pressButton(kOkButtonId),
                                                         answer(MessageBoxAnswer::retry),
                                                         toggleShown(kNodeListId, "5"),
                                                         editText(kStartTimeId, "-1.5"),
                                                         editText(kEndTimeId, "12"),
                                                         pressButton(kOkButtonId),
                                                         pressKey(),
                                                     });
  expectScriptPlayed(run);
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.user.messageBoxes.size(), 1u);
  // The title differs from the "TAV: ERROR" boxes of the other time checks, so the test pins it.
  EXPECT_EQ(run.user.messageBoxes[0].title, "RUV: Message");
  EXPECT_EQ(run.user.messageBoxes[0].text, " tStart must be less than TT (End Time)!");
  ASSERT_GE(run.user.console.size(), 4u);
  // The clamped end 12 is printed as 1.200E+01 and TT as 2.000000E-01, two different formats on
  // one line.
  EXPECT_EQ(std::vector<std::string>(run.user.console.begin(), run.user.console.begin() + 4),
            (std::vector<std::string>{
                " * tStart can not be <0.",
                "  It has been set: tStart = 0.0 (Minimum Time).",
                " * tEnd = 1.200E+01 can not be > TT =    2.000000E-01(Response Time).",
                " It has been set: tEnd = 2.000E-01 (TT).",
            }));
  const std::string report = readFile(frame.work / "tav.rez");
  // Steps 0 and 20 in the report show that the clamped window runs over the whole response, 0 to
  // TT.
  EXPECT_NE(report.find("Step 0  MOMENT 0. (sec)"), std::string::npos);
  EXPECT_NE(report.find("Step 20  MOMENT 0.2 (sec)"), std::string::npos);
}

// Each case fails one check on the times and brings the dialog back. The second pass then blanks
// both fields, which falls back to the full window 0..TT.
TEST(InteractiveRun, ATimeTextNotWhollyANumberOrAStartAfterTheEndBringsTheDialogBack) {
  struct Case {
    int field;
    std::string typed;
    std::string message;
  };
  // "1,5" with a comma and "0.15 x" with a trailing word are refused whole: a time must be all of
  // the text. In the last case the start 0.1 exceeds the end 0.05, which the message shows as
  // 0.5E-01.
  const Case cases[] = {
      {kStartTimeId, "1,5", " Start Time: '1,5' is not a time in seconds such as 1.5 or 2.5E-3"},
      {kStartTimeId, "abc", " Start Time: 'abc' is not a time in seconds such as 1.5 or 2.5E-3"},
      {kEndTimeId, "0.15 x", " End Time: '0.15 x' is not a time in seconds such as 1.5 or 2.5E-3"},
      {kEndTimeId, "0.05",
       "the start time 0.1 is after the end time 0.5E-01: the window holds no "
       "step"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Frame frame;
    // The second pass takes the same nodes with blank times: the start at 0, the end at TT.
    const Played run = runIn(frame, pickFiles(frame) + std::vector<Action>{
                                                           toggleShown(kNodeListId, "5"),
                                                           editText(kStartTimeId, "0.1"),
                                                           editText(c.field, c.typed),
                                                           pressButton(kOkButtonId),
                                                           answer(MessageBoxAnswer::retry),
                                                           toggleShown(kNodeListId, "5"),
                                                           editText(kStartTimeId, ""),
                                                           editText(kEndTimeId, " "),
                                                           pressButton(kOkButtonId),
                                                           pressKey(),
                                                       });
    expectScriptPlayed(run);
    // Status 0 shows that the refusal and the Retry do not end the run.
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.user.messageBoxes.size(), 1u);
    EXPECT_EQ(run.user.messageBoxes[0].title, "TAV: ERROR");
    EXPECT_EQ(run.user.messageBoxes[0].text, c.message);
    const std::string report = readFile(frame.work / "tav.rez");
    EXPECT_NE(report.find("Step 0  MOMENT 0. (sec)"), std::string::npos);
    EXPECT_NE(report.find("Step 20  MOMENT 0.2 (sec)"), std::string::npos);
  }
}

// The report dialog returns "x.rez  ". The run must write and name "x.rez", so the blanks are
// dropped before the file is opened.
TEST(InteractiveRun, DropsTrailingBlanksOfTheChosenReportName) {
  Frame frame;
  const Played run =
      runIn(frame, pickFiles(frame, "x.rez  ") + std::vector<Action>{
                                                     toggleShown(kElementListId, "7"),
                                                     pressButton(kOkButtonId),
                                                     pressKey(),
                                                 });
  expectScriptPlayed(run);
  EXPECT_EQ(run.status, 0);
  // Both checks are needed: the file with the blanks must not exist next to the trimmed one.
  EXPECT_TRUE(fs::exists(frame.work / "x.rez"));
  EXPECT_FALSE(fs::exists(frame.work / "x.rez  "));
  EXPECT_NE(std::find(run.user.console.begin(), run.user.console.end(), " " + frame.path("x.rez")),
            run.user.console.end());
}

// With the group limits stopping at 20, element 31 lies outside them while 7 does not. The run
// stops with status 3 after writing step 0.
TEST(InteractiveRun, StopsAtAnElementWithoutGroupAfterItsLineOnStandardError) {
  Frame frame("5*0.0 10 20 20 20 20");
  const Played run = runIn(frame, pickFiles(frame) + std::vector<Action>{
                                                         toggleShown(kNodeListId, "5"),
                                                         toggleShown(kElementListId, "7"),
                                                         toggleShown(kElementListId, "31"),
                                                         pressButton(kOkButtonId),
                                                     });
  expectScriptPlayed(run);
  EXPECT_EQ(run.status, 3);
  // The line that ends the run goes to standard error, as in the batch command.
  EXPECT_EQ(run.user.errors, std::vector<std::string>{" * Element:          31 - Tip nedefinit"});
  // Seven lines are the echo up to the selected elements and the blank after them. None of the
  // results or finished lines follow.
  EXPECT_EQ(run.user.console.size(), 7u);  // the echo only: no closing lines
  EXPECT_EQ(run.user.keyWaits, 0);
  EXPECT_EQ(eventsStartingWith(run.user, "dialog 105").back(), "dialog 105 closed");
  const std::string report = readFile(frame.work / "tav.rez");
  EXPECT_NE(report.find("Step 0  MOMENT 0. (sec)"), std::string::npos);
  // Step 0 is written before the element without a group ends the run, so the report holds exactly
  // that step.
  EXPECT_EQ(report.find("Step 1 "), std::string::npos);
}

// The Desktop is built by hand here instead of through runWith, so its interruption hook can be
// replaced before the run.
TEST(InteractiveRun, AnInterruptEndsTheRunAfterWholeStepsWithItsMessage) {
  Frame frame;
  Played run;
  const std::vector<Action> actions = pickFiles(frame) + std::vector<Action>{
                                                             toggleShown(kNodeListId, "5"),
                                                             pressButton(kOkButtonId),
                                                         };
  run.user.actions.assign(actions.begin(), actions.end());
  run.user.currentDirectory = frame.exe.string();
  Desktop desktop = scriptedDesktop(run.user);
  // The loop asks before each step, once the monitor is up: Ctrl+C comes while step 4 is written.
  int asked = 0;
  // Returns 0 until the monitor has been shown, so interruption checks made during the dialogs do
  // not count toward the five.
  desktop.console.interruption = [&asked, &run] {
    if (eventsStartingWith(run.user, "dialog 105 shown").empty()) return 0;
    // The first five checks after the monitor appears return 0 and let steps 0 to 4 be written.
    // The sixth returns 130 before step 5, so the report ends at step 4, as the error line states.
    return ++asked > 5 ? 130 : 0;
  };
  run.status = runInteractive(desktop);
  expectScriptPlayed(run);
  EXPECT_EQ(run.status, 130);
  EXPECT_EQ(run.user.errors,
            std::vector<std::string>{"tav: the run was interrupted; the report, unit 2, file " +
                                     (frame.work / "tav.rez").string() +
                                     ", holds steps 0 to 4 of the window 0 to 20"});
  EXPECT_EQ(std::count(run.user.console.begin(), run.user.console.end(), " * TAV finished"), 0);
  EXPECT_EQ(run.user.keyWaits, 0);
  EXPECT_EQ(eventsStartingWith(run.user, "dialog 105").back(), "dialog 105 closed");
  const std::string report = readFile(frame.work / "tav.rez");
  // The "\r\n" prefix anchors each step header to a line start, so "Step 4" cannot match inside
  // another line.
  EXPECT_NE(report.find("\r\nStep 4 "), std::string::npos);
  EXPECT_EQ(report.find("\r\nStep 5 "), std::string::npos);

  // An interrupt in a dialog ends it as a Cancel does, with the interrupt's status.
  Played cancelled;
  // The interrupt arrives while the report dialog is open. The hook returns 143 on every check, so
  // it cannot depend on the monitor.
  cancelled.user.actions = {pickFile(frame.path("comdin.dat")), cancelFile()};
  cancelled.user.currentDirectory = frame.exe.string();
  Desktop interrupted = scriptedDesktop(cancelled.user);
  interrupted.console.interruption = [] { return 143; };
  EXPECT_EQ(runInteractive(interrupted), 143);
  // An interrupt during a dialog ends the run silently, without the interrupted-report line.
  EXPECT_EQ(cancelled.user.errors, std::vector<std::string>{});
}

// Each case ends with Ctrl+C at a different dialog or message before the report is opened. A
// report left by an earlier run must stay unchanged, and nothing may be shown after the key.
TEST(InteractiveRun, CtrlCBeforeTheReportIsOpenedEndsTheRunAtOnceTouchingNoFile) {
  struct Case {
    std::string name;
    std::vector<Action> actions;  // picked paths relative to the frame's folder; Ctrl+C last
    std::vector<std::string> console = {};
  };
  const Action pickWork = pickFile("work/comdin.dat");
  const Action pickReport = pickFile("work/tav.rez");
  const Case cases[] = {
      {"work-directory dialog", {interrupt()}},
      {"prompt", {cancelFile(), interrupt()}, {" Input Working Directory:"}},
      {"missing-files message", {pickFile("exe/any.txt"), interrupt()}},
      {"report dialog", {pickWork, interrupt()}},
      {"selection dialog", {pickWork, pickReport, toggleShown(kNodeListId, "5"), interrupt()}},
      {"nothing-selected message", {pickWork, pickReport, pressButton(kOkButtonId), interrupt()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame frame;
    // The earlier report is written first, so a run that opened or truncated the report file would
    // change its text.
    writeFile(frame.work / "tav.rez", "an earlier report");
    std::vector<Action> actions;
    for (Action action : c.actions) {
      if (action.kind == ActionKind::pickFile)
        action.text = (frame.root.path / action.text).string();
      actions.push_back(action);
    }
    const Played run = runWith(actions, frame.exe.string());
    expectScriptPlayed(run);
    EXPECT_EQ(run.status, 130);
    // Nothing is shown after Ctrl+C: no prompt, no dialog, no message, no line on the choice.
    const auto pressed =
        std::find_if(run.user.events.begin(), run.user.events.end(),
                     [](const std::string& e) { return e.rfind("Ctrl+C", 0) == 0; });
    ASSERT_NE(pressed, run.user.events.end());
    // An event that starts with "file dialog", "message box", "key wait" or "title", or that
    // contains " shown", fails the case if it comes after the interrupt.
    for (auto after = pressed + 1; after != run.user.events.end(); ++after) {
      for (const char* shown : {"file dialog", "message box", "key wait", "title"}) {
        EXPECT_NE(after->rfind(shown, 0), 0u) << *after;
      }
      EXPECT_EQ(after->find(" shown"), std::string::npos) << *after;
    }
    EXPECT_EQ(run.user.console, c.console);
    EXPECT_EQ(run.user.errors, std::vector<std::string>{});
    EXPECT_EQ(run.user.keyWaits, 0);
    EXPECT_EQ(readFile(frame.work / "tav.rez"), "an earlier report");
  }

  // Ctrl+C that comes as OK is pressed (the dialog closed before it could end it) still ends the
  // run before the report is opened.
  Frame frame;
  // Same earlier report as in the cases above, so that a truncated report would be detected here
  // too.
  writeFile(frame.work / "tav.rez", "an earlier report");
  Played late;
  const std::vector<Action> actions =
      pickFiles(frame) +
      std::vector<Action>{toggleShown(kNodeListId, "5"), pressButton(kOkButtonId)};
  late.user.actions.assign(actions.begin(), actions.end());
  late.user.currentDirectory = frame.exe.string();
  Desktop desktop = scriptedDesktop(late.user);
  // The interrupt appears only once dialog 101 has closed, after OK was pressed. So the selection
  // dialog itself never sees it, and the run must catch it before the monitor (dialog 105) opens.
  desktop.console.interruption = [&late] {
    return eventsStartingWith(late.user, "dialog 101 closed").empty() ? 0 : 130;
  };
  EXPECT_EQ(runInteractive(desktop), 130);
  expectScriptPlayed(late);
  // No event for dialog 105 shows the monitor never opened, which means the report was not opened
  // either.
  EXPECT_TRUE(eventsStartingWith(late.user, "dialog 105").empty());
  EXPECT_EQ(readFile(frame.work / "tav.rez"), "an earlier report");
}

// A cut el.unf produces a console note before the monitor and then an end-of-file error. A cut
// comdin.dat fails on the model read, before any note. Both end the run with status 1.
TEST(InteractiveRun, FileErrorsGoToStandardErrorAndEndTheRun) {
  struct Case {
    std::string name;
    std::string report;
    std::string damaged;  // input file cut to 10 bytes
    int status;
    std::string message;
    std::string note;  // the console note on the damaged file, before the first step
  };
  const Case cases[] = {
      {"record missing", "tav.rez", "el.unf", 1, "end-of-file during read, unit 4, file ",
       " holds no whole step: the report will hold no whole step"},
      {"model cut short", "tav.rez", "comdin.dat", 1, "end-of-file during read, unit 3, file ", ""},
  };
  for (const Case& c : cases) {
    Frame frame;
    // Keeps the first 10 bytes of the named input, which cuts it inside its first record.
    if (!c.damaged.empty())
      writeFile(frame.work / c.damaged, readFile(frame.work / c.damaged).substr(0, 10));
    // U2.unf is read before the run and compared after it, which shows the run leaves an input it
    // only reads unchanged.
    const std::string u2 = readFile(frame.work / "U2.unf");
    const Played run =
        runIn(frame, pickFiles(frame, c.report) + std::vector<Action>{
                                                      toggleShown(kNodeListId, "5"),
                                                      toggleShown(kElementListId, "7"),
                                                      pressButton(kOkButtonId),
                                                  });
    EXPECT_EQ(run.status, c.status) << c.name;
    ASSERT_EQ(run.user.errors.size(), 1u) << c.name;
    EXPECT_EQ(run.user.errors[0].rfind(c.message, 0), 0u) << run.user.errors[0];
    EXPECT_EQ(run.user.keyWaits, 0) << c.name;
    EXPECT_EQ(std::count(run.user.console.begin(), run.user.console.end(), " * TAV finished"), 0);
    EXPECT_EQ(readFile(frame.work / "U2.unf"), u2) << c.name;
    const std::vector<std::string>& events = run.user.events;
    // The note is a console event that begins with " * " and the damaged file's full path.
    const auto note = std::find_if(events.begin(), events.end(), [&](const std::string& event) {
      return event.rfind("console:  * " + frame.path(c.damaged), 0) == 0;
    });
    // For the model case no note may appear at all, so the monitor-order check is skipped.
    if (c.note.empty()) {
      EXPECT_EQ(note, events.end()) << c.name;
      continue;
    }
    ASSERT_NE(note, events.end()) << c.name;
    EXPECT_EQ(*note, "console:  * " + frame.path(c.damaged) + c.note);
    const auto monitor = std::find_if(events.begin(), events.end(), [](const std::string& event) {
      return event.rfind("dialog 105", 0) == 0;
    });
    // Comparing offsets from the start of the events shows the note came before any event of the
    // monitor.
    EXPECT_LT(note - events.begin(), monitor - events.begin()) << c.name;
  }
}

// "u2.UNF" names U2.unf in another letter case. The run refuses it as a report name and shows a
// message. A Retry brings the report dialog back for a third request, and a Cancel ends the run
// leaving U2.unf as it was.
TEST(InteractiveRun, AReportNamedLikeAnInputBringsTheReportDialogBack) {
  Frame frame;
  const std::string u2 = readFile(frame.work / "U2.unf");
  // After the Retry the report goes to tav.rez and the run finishes normally.
  const Played retried = runIn(
      frame,
      pickFiles(frame, "u2.UNF") +
          std::vector<Action>{answer(MessageBoxAnswer::retry), pickFile(frame.path("tav.rez")),
                              toggleShown(kNodeListId, "5"), pressButton(kOkButtonId), pressKey()});
  expectScriptPlayed(retried);
  EXPECT_EQ(retried.status, 0);
  ASSERT_EQ(retried.user.messageBoxes.size(), 1u);
  EXPECT_EQ(retried.user.messageBoxes[0].text.rfind(
                "the report file " + frame.path("u2.UNF") + " is the input file ", 0),
            0u)
      << retried.user.messageBoxes[0].text;
  // Three requests: the work directory, the refused report name and the report dialog shown again
  // after the Retry.
  EXPECT_EQ(retried.user.fileRequests.size(), 3u);
  EXPECT_EQ(retried.user.errors, std::vector<std::string>{});
  EXPECT_NE(readFile(frame.work / "tav.rez").find("\r\nStep 0 "), std::string::npos);

  // The same Frame is reused. U2.unf must still hold its original bytes after both runs.
  const Played cancelled = runIn(
      frame, pickFiles(frame, "U2.unf") + std::vector<Action>{answer(MessageBoxAnswer::cancel)});
  expectScriptPlayed(cancelled);
  EXPECT_EQ(cancelled.status, 0);
  EXPECT_EQ(cancelled.user.errors, std::vector<std::string>{});
  EXPECT_EQ(readFile(frame.work / "U2.unf"), u2);
}

// The bar's range is TT/DT minus the first step. For 0.2/0.01 from step 5 that is 15. The bar
// moves only when the step passed reaches a multiple of ten, to that step minus the first step.
// The calls here pass 6 to 13, so only 10 moves it, to 10 - 5 = 5.
TEST(ProgressMonitor, BarFollowsTheStepsInJumpsOfTen) {
  struct Case {
    std::string name;
    float DT;
    float TT;
    int32_t firstStep;
    int32_t lastStep;
    std::vector<std::string> bar;  // after the bar's initial 0..100 at 0
  };
  const Case cases[] = {
      {"no multiple of ten reached", 0.01f, 0.2f, 0, 8, {"bar 0..20 at 0"}},
      {"one update", 0.01f, 0.2f, 5, 12, {"bar 0..15 at 0", "bar 0..15 at 5"}},
      {"tests the absolute step",
       0.01f,
       1.0f,
       25,
       44,
       {"bar 0..75 at 0", "bar 0..75 at 5", "bar 0..75 at 15"}},
      {"window ends before TT",
       0.01f,
       1.0f,
       0,
       50,
       {"bar 0..100 at 0", "bar 0..100 at 10", "bar 0..100 at 20", "bar 0..100 at 30",
        "bar 0..100 at 40", "bar 0..100 at 50"}},
      {"first step at TT", 0.01f, 0.2f, 20, 20, {"bar 0..0 at 0"}},
  };
  for (const Case& c : cases) {
    ModelData model;
    model.DT = c.DT;
    model.TT = c.TT;
    ScriptedUser user;
    ProgressMonitor monitor;
    const Desktop desktop = scriptedDesktop(user);
    const StepProgress progress = progressMonitorHooks(monitor, model, desktop);
    progress.open(c.firstStep, c.lastStep);
    // The hook gets the step after the one just written, step + 1. For the window 25..44 the calls
    // run 26..45, and 30 and 40 move the bar to 5 and 15.
    for (int32_t step = c.firstStep; step <= c.lastStep; ++step) progress.step(step + 1);
    progress.close();
    std::vector<std::string> expected = {"bar 0..100 at 0"};
    expected.insert(expected.end(), c.bar.begin(), c.bar.end());
    EXPECT_EQ(eventsStartingWith(user, "bar"), expected) << c.name;
    // The text beside the bar ends with every step of the window written.
    const int32_t total = c.lastStep - c.firstStep + 1;
    EXPECT_EQ(user.barText, "Step " + std::to_string(c.lastStep) + " of " +
                                std::to_string(c.lastStep) + ": " + std::to_string(total) + " of " +
                                std::to_string(total) + " steps (100%)")
        << c.name;
    EXPECT_EQ(user.events.front(), "dialog 105 shown") << c.name;
    EXPECT_EQ(user.events.back(), "dialog 105 closed") << c.name;
  }
}

// 100 000 steps exceed the bar's largest range, so the range is capped at 65535 and each position
// is scaled from the step's share of the span.
TEST(ProgressMonitor, ASpanBeyondTheBarsRangeStillFillsTheBar) {
  ModelData model;
  model.DT = 0.001f;
  model.TT = 100.0f;  // 100 000 steps
  ScriptedUser user;
  ProgressMonitor monitor;
  const Desktop desktop = scriptedDesktop(user);
  const StepProgress progress = progressMonitorHooks(monitor, model, desktop);
  progress.open(0, 100000);
  for (int32_t step = 0; step <= 100000; ++step) progress.step(step + 1);
  progress.close();
  // Two states before the steps, the initial 0..100 and the opened range, then one per multiple of
  // ten among the calls 1..100 001, which makes 10 000 updates.
  ASSERT_EQ(user.barStates.size(), 2u + 10000u);
  EXPECT_EQ(user.barStates[1].rangeMax, 65535);
  // 10 of 100 000 steps is 10 * 65535 / 100000 = 6.55, stored as 6, so the position is rounded
  // down.
  EXPECT_EQ(user.barStates[2].position, 6);  // 10 of 100 000 steps
  // Index 5001 is the 5000th update, at step 50 000: half of 65535 is 32767.5, stored as 32767.
  EXPECT_EQ(user.barStates[5001].position, 32767);
  EXPECT_EQ(user.barStates.back().position, 65535);
}

// The rule is purely textual. The last three characters are dropped and "work" is appended,
// whatever they were, separator included.
TEST(WorkDirChoice, InitialFolderReplacesTheLastThreeCharactersByWork) {
  EXPECT_EQ(initialWorkFolder("C:\\app\\exe"), "C:\\app\\work");
  EXPECT_EQ(initialWorkFolder("/opt/tav/bin"), "/opt/tav/work");
  // "C:\\ab" loses "\\ab" and becomes "C:work", with no separator left between.
  EXPECT_EQ(initialWorkFolder("C:\\ab"), "C:work");
  // A path of exactly three characters leaves only "work".
  EXPECT_EQ(initialWorkFolder("C:\\"), "work");
}

// The dialog hook returns a path of the given length, a "/" followed by "a"s. 259 characters are
// accepted, while 260 count as a failed dialog and leave the file name as it was.
TEST(WorkDirChoice, APathLongerThanTheDialogsFieldCountsAsAFailedDialog) {
  for (const std::size_t length : {259u, 260u}) {
    Desktop desktop;
    desktop.showFileDialog = [length](const FileRequest&) {
      return FileChoice{true, "/" + std::string(length - 1, 'a')};
    };
    std::string fileName = "tav.rez";
    const bool accepted = runFileOpenDialog(desktop, "", {}, "", 1, "", fileName);
    // Only 259 is accepted. At 260 the call returns false and the name keeps its 7 characters,
    // "tav.rez".
    EXPECT_EQ(accepted, length < 260u) << length;
    EXPECT_EQ(fileName.size(), accepted ? length : 7u) << length;
  }
}

}  // namespace
}  // namespace tav::testing
