// The interactive run as a person uses it: tav runs in a terminal of tmux, keys are sent to it,
// the screen is read back, and the report is compared with the batch command's. Each step waits
// for the text it needs on the screen (polling), never for a fixed time alone.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

namespace fs = std::filesystem;

// Long enough for a sanitizer build on two busy cores.
constexpr auto kScreenWait = std::chrono::seconds(30);

std::string commandOutput(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, count);
    pclose(pipe);
  }
  return out;
}

bool haveTmux() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

// tav in a terminal of its own tmux server, started in `dir`. After tav ends, the pane shows
// its exit status and whether the terminal's modes are those from before it started.
struct Terminal {
  std::string server;
  TempDir scratch;
  fs::path pidFile = scratch.path / "tav.pid";  // tav's process id, once it runs

  Terminal(const fs::path& dir, int columns = 100, int rows = 32,
           const std::string& environment = "") {
    static int sessions = 0;
    server = "tav-test-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    // ncurses keeps its tables for the life of the process: no leak report for them.
    // The shell traps Ctrl+C, so that it outlives a tav that the signal ends.
    const std::string run =
        "trap : INT; cd " + quoted(dir.string()) +
        " && modes=$(stty -g) && ASAN_OPTIONS=detect_leaks=0 " + environment +
        " sh -c 'echo $$ >\"$0\"; exec \"$1\"' " + quoted(pidFile.string()) + " " +
        quoted(TAV_BINARY) +
        "; echo EXIT=$?; [ \"$(stty -g)\" = \"$modes\" ] && echo MODES=kept; sleep 600";
    tmux("new-session -d -s run -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
         " " + quoted(run));
  }
  ~Terminal() { tmux("kill-server"); }

  std::string tmux(const std::string& arguments) const {
    return commandOutput("tmux -L " + server + " " + arguments + " 2>&1");
  }
  std::string screen() const { return tmux("capture-pane -p -t run"); }
  // The screen with the scroll-back above it.
  std::string history() const { return tmux("capture-pane -p -S - -t run"); }
  void keys(const std::string& names) const { tmux("send-keys -t run " + names); }
  void text(const std::string& typed) const { tmux("send-keys -t run -l " + quoted(typed)); }

  // Polls the screen until it shows `expected`; false (with the screen in the test's message)
  // after kScreenWait.
  bool waitFor(const std::string& expected) const {
    const auto until = std::chrono::steady_clock::now() + kScreenWait;
    std::string shown;
    while (std::chrono::steady_clock::now() < until) {
      shown = screen();
      if (shown.find(expected) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the screen did not show \"" << expected << "\":\n" << shown;
    return false;
  }
};

// The bundled example's work directory beside "exe", where the run starts.
struct Example {
  TempDir root;
  fs::path exe = root.path / "exe";
  fs::path work = root.path / "work";

  Example() {
    fs::create_directories(exe);
    EXPECT_EQ(std::system(
                  (quoted(TAV_MAKE_WORKDIR) + " " + quoted(work.string()) + " >/dev/null").c_str()),
              0);
  }
};

// Picks a file in the work-directory dialog by its name and waits for the report file dialog.
bool pickWorkFile(const Terminal& terminal, const std::string& name) {
  if (!terminal.waitFor("Select Any File in the Work Directory")) return false;
  terminal.text(name);
  terminal.keys("Enter");
  return terminal.waitFor("Select Output File (rez)");
}

// The report of the interactive run in the work directory equals the batch command's for the
// same choices.
void expectBatchReport(const Example& example, std::vector<std::string> choices) {
  std::vector<std::string> arguments = {"--workdir", example.work.string(), "--report",
                                        "batch.rez"};
  arguments.insert(arguments.end(), choices.begin(), choices.end());
  const ProcessResult batch = runTav(arguments, example.root.path);
  ASSERT_EQ(batch.exitStatus, 0) << batch.err;
  const std::string expected = readFile(example.root.path / "batch.rez");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(firstDifferingLines(readFile(example.work / "tav.rez"), expected), "")
      << "the interactive report differs from the batch command's";
}

#define REQUIRE_TMUX() \
  if (!haveTmux()) GTEST_SKIP() << "tmux is missing: bash scripts/setup.sh installs it"

TEST(TerminalRun, AWholeRunByKeysWritesTheBatchCommandsReport) {
  REQUIRE_TMUX();
  Example example;
  Terminal terminal(example.exe);
  ASSERT_TRUE(terminal.waitFor("Folder: " + example.work.string()));
  ASSERT_TRUE(pickWorkFile(terminal, "comdin.dat"));
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitFor("SELECT for History"));
  // Focus starts on OK: Cancel, the two time fields, ELEMENTS, NODES, the language.
  terminal.keys("Tab Tab");
  terminal.text("4.0");
  terminal.keys("Tab");
  terminal.text("6.0");
  terminal.keys("Tab 1 Space 3 7 Space 6 0 Space Tab 1 0 Space 1 3 Space 4 5 Space");
  ASSERT_TRUE(terminal.waitFor("3 selected"));
  terminal.keys("Tab Down");
  ASSERT_TRUE(terminal.waitFor("Romanian"));
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitFor("Press any key"));
  const std::string console = terminal.screen();
  EXPECT_NE(console.find(" * Rezultatele in fisierul:"), std::string::npos) << console;
  EXPECT_NE(console.find("10 13 45"), std::string::npos) << console;
  terminal.keys("x");
  ASSERT_TRUE(terminal.waitFor("EXIT=0"));
  EXPECT_TRUE(terminal.waitFor("MODES=kept"));

  expectBatchReport(example, {"--nodes", "10,13,45", "--elements", "1,37,60", "--start", "4.0",
                              "--end", "6.0", "--language", "romanian"});
}

TEST(TerminalRun, StrayKeysRangesAndThePaddedEndTimeOnATallLinuxConsole) {
  REQUIRE_TMUX();
  Example example;
  Terminal terminal(example.exe, 80, 40, "TERM=linux");
  ASSERT_TRUE(pickWorkFile(terminal, "comdin.dat"));
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitFor("SELECT for History"));
  // F1 (an escape sequence this terminal does not name) and Alt+x are ignored, not Cancel.
  terminal.keys("F1 M-x");
  // Shift+Tab from OK: the language, NODES, ELEMENTS, End Time.
  terminal.keys("BTab BTab BTab BTab");
  // End goes after "20.", not after the blanks that pad it.
  terminal.keys("End BSpace BSpace BSpace");
  terminal.text("19.5");
  terminal.keys("BTab");
  terminal.text("19.0");
  ASSERT_TRUE(terminal.waitFor("19.5 "));
  // The lists take the rows beyond 24: NODES shows 10 to 29.
  ASSERT_TRUE(terminal.waitFor("[ ] 29"));
  // ELEMENTS: Ctrl+A takes all, again none; Space on 1 and Shift+Page Down take a page.
  terminal.keys("Tab Tab C-a");
  ASSERT_TRUE(terminal.waitFor("100 selected"));
  terminal.keys("C-a Space S-NPage");
  // NODES: Space on 10, Shift+Down twice, Shift+Up once: 10 and 11.
  terminal.keys("Tab Space S-Down S-Down S-Up");
  ASSERT_TRUE(terminal.waitFor("2 selected"));
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitFor("Press any key"));
  // Without an alternate screen the dialogs were drawn over the console: their place is cleared
  // and the console's lines, the selection's echo among them, are on the screen again.
  const std::string console = terminal.screen();
  EXPECT_NE(console.find("10 11"), std::string::npos) << console;
  const std::string history = terminal.history();
  for (const char* dialogText : {"SELECT for History", "Progress Monitor", "[ OK ]"}) {
    EXPECT_EQ(history.find(dialogText), std::string::npos) << dialogText << " in\n" << history;
  }
  terminal.keys("x");
  ASSERT_TRUE(terminal.waitFor("EXIT=0"));
  EXPECT_EQ(terminal.screen().find("OP"), std::string::npos) << "no stray byte at the prompt";
  expectBatchReport(example,
                    {"--nodes", "10,11", "--elements", "1-20", "--start", "19.0", "--end", "19.5"});
}

TEST(TerminalRun, TheMonitorFitsWhereTheSelectionDialogFitsAndTheTitleComesBack) {
  REQUIRE_TMUX();
  Example example;
  Terminal terminal(example.exe, 76, 24, "TERM=tmux-256color");
  // Everything tav writes, for the monitor that may come and go between two looks.
  const fs::path written = terminal.scratch.path / "written";
  terminal.tmux("pipe-pane -t run -o " + quoted("cat >> " + quoted(written.string())));
  const std::string title = terminal.tmux("display -p -t run '#{pane_title}'");
  ASSERT_TRUE(pickWorkFile(terminal, "comdin.dat"));
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitFor("SELECT for History"));
  terminal.keys("BTab BTab C-a");
  ASSERT_TRUE(terminal.waitFor("36 selected"));
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitFor("Press any key"));
  EXPECT_NE(terminal.tmux("display -p -t run '#{pane_title}'"), title);
  terminal.keys("x");
  ASSERT_TRUE(terminal.waitFor("EXIT=0"));
  EXPECT_EQ(terminal.tmux("display -p -t run '#{pane_title}'"), title)
      << "the title from before the run is back";
  const std::string output = readFile(written);
  EXPECT_NE(output.find("Progress Monitor"), std::string::npos);
  EXPECT_NE(output.find("Ctrl+C stops the run"), std::string::npos);
  EXPECT_EQ(output.find("needs a terminal"), std::string::npos);
  expectBatchReport(example, {"--nodes", "all"});
}

TEST(TerminalRun, EveryDialogsCancelEndsTheRunWithoutAReport) {
  REQUIRE_TMUX();
  Example example;
  struct Case {
    const char* name;
    std::vector<std::string> keysUntilCancel;  // after the work directory was picked
    std::string lastScreen;
  };
  const Case cases[] = {
      {"report file", {}, "Select Output File (rez)"},
      {"selection dialog", {"Enter"}, "SELECT for History"},
      {"selection message box", {"Enter", "Enter"}, "No NODE or ELEMENT have been selected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Terminal terminal(example.exe);
    ASSERT_TRUE(pickWorkFile(terminal, "comdin.dat"));
    for (const std::string& key : c.keysUntilCancel) terminal.keys(key);
    ASSERT_TRUE(terminal.waitFor(c.lastScreen));
    terminal.keys("Escape");
    ASSERT_TRUE(terminal.waitFor("EXIT=0"));
    EXPECT_TRUE(terminal.waitFor("MODES=kept"));
    EXPECT_FALSE(fs::exists(example.work / "tav.rez"));
  }
}

TEST(TerminalRun, TheWorkDirectoryCanBeTypedAtThePromptAfterACancel) {
  REQUIRE_TMUX();
  Example example;
  Terminal terminal(example.exe);
  ASSERT_TRUE(terminal.waitFor("Select Any File in the Work Directory"));
  terminal.keys("Escape");
  ASSERT_TRUE(terminal.waitFor(" Input Working Directory:"));
  terminal.text("nowhere");
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitFor("Select Any File in the Work Directory"));
  terminal.keys("Escape");
  ASSERT_TRUE(terminal.waitFor(" Directory doesn't exist"));
  terminal.text(example.work.string());
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitFor("Select Output File (rez)"));
  terminal.keys("Escape");
  ASSERT_TRUE(terminal.waitFor("EXIT=0"));
  const std::string console = terminal.screen();
  EXPECT_NE(console.find(" Input Working Directory:nowhere"), std::string::npos) << console;
}

TEST(TerminalRun, MissingFilesOfferRetryAndARefusedSelectionReopensTheDialog) {
  REQUIRE_TMUX();
  Example example;
  const fs::path partial = example.root.path / "partial";
  fs::create_directories(partial);
  fs::copy_file(example.work / "comdin.dat", partial / "comdin.dat");
  Terminal terminal(example.exe);
  ASSERT_TRUE(terminal.waitFor("Select Any File in the Work Directory"));
  terminal.text((partial / "comdin.dat").string());
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitFor("Not all the needed files exist in this directory."));
  ASSERT_TRUE(terminal.waitFor("Retry for another Browse."));
  terminal.keys("Enter");  // Retry
  ASSERT_TRUE(pickWorkFile(terminal, (example.work / "comdin.dat").string()));
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitFor("SELECT for History"));
  terminal.keys("Enter");  // OK with nothing selected
  ASSERT_TRUE(terminal.waitFor("No NODE or ELEMENT have been selected"));
  terminal.keys("Enter");  // Retry
  ASSERT_TRUE(terminal.waitFor("0 selected"));
  // A decimal comma is named with its field, and Retry brings the dialog back.
  terminal.keys("Tab Tab Tab Tab Space BTab BTab");
  terminal.text("1,5");
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitFor("Start Time: '1,5' is not a time in seconds"));
  terminal.keys("Enter");  // Retry
  ASSERT_TRUE(terminal.waitFor("SELECT for History"));
  terminal.keys("Escape");
  ASSERT_TRUE(terminal.waitFor("EXIT=0"));
}

TEST(TerminalRun, CtrlCBeforeTheReportEndsTheRunAtOnceTouchingNoFile) {
  REQUIRE_TMUX();
  Example example;
  writeFile(example.work / "tav.rez", "an earlier report");
  for (const bool atPrompt : {false, true}) {
    SCOPED_TRACE(atPrompt ? "at the prompt" : "in the work-directory dialog");
    Terminal terminal(example.exe);
    ASSERT_TRUE(terminal.waitFor("Select Any File in the Work Directory"));
    if (atPrompt) {
      terminal.keys("Escape");
      ASSERT_TRUE(terminal.waitFor(" Input Working Directory:"));
      terminal.text(example.work.string());
    }
    terminal.keys("C-c");
    ASSERT_TRUE(terminal.waitFor("EXIT=130"));
    EXPECT_TRUE(terminal.waitFor("MODES=kept"));
    const std::string console = terminal.screen();
    EXPECT_EQ(console.find(" Input Working Directory:") != std::string::npos, atPrompt) << console;
    EXPECT_EQ(console.find("Select Output File"), std::string::npos) << console;
    EXPECT_EQ(readFile(example.work / "tav.rez"), "an earlier report");
  }
}

TEST(TerminalRun, ASmallTerminalSaysTheSizeNeededAndCtrlCRestoresTheTerminal) {
  REQUIRE_TMUX();
  Example example;
  Terminal terminal(example.exe, 60, 20);
  ASSERT_TRUE(pickWorkFile(terminal, "comdin.dat"));
  terminal.keys("Enter");
  ASSERT_TRUE(terminal.waitFor("needs a terminal of at least 75 x 23 characters"));
  terminal.tmux("resize-window -t run -x 100 -y 32");
  ASSERT_TRUE(terminal.waitFor("SELECT for History"));
  // Ctrl+C in a dialog ends the run by the signal, with the console and its modes back.
  terminal.keys("C-c");
  ASSERT_TRUE(terminal.waitFor("EXIT=130"));
  EXPECT_TRUE(terminal.waitFor("MODES=kept"));
  EXPECT_EQ(terminal.screen().find("SELECT for History"), std::string::npos);
}

TEST(TerminalRun, SignalsEndingTheRunGiveTheTerminalBack) {
  REQUIRE_TMUX();
  Example example;
  struct Case {
    int signal;
    bool inFileDialog;
    std::string exit;
  };
  // The selection dialog comes after the title is set: it must come back however the run ends.
  const Case cases[] = {
      {SIGTERM, false, "EXIT=143"}, {SIGSEGV, true, "EXIT=139"}, {SIGSEGV, false, "EXIT=139"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exit + (c.inFileDialog ? " in the file dialog" : " in the selection dialog"));
    Terminal terminal(example.exe, 100, 32, "TERM=tmux-256color");
    const std::string title = terminal.tmux("display -p -t run '#{pane_title}'");
    const std::string shown = c.inFileDialog ? "Select Any File" : "SELECT for History";
    if (!c.inFileDialog) {
      ASSERT_TRUE(pickWorkFile(terminal, "comdin.dat"));
      terminal.keys("Enter");
    }
    ASSERT_TRUE(terminal.waitFor(shown));
    const int pid = std::atoi(readFile(terminal.pidFile).c_str());
    ASSERT_GT(pid, 0);
    if (!c.inFileDialog) {
      EXPECT_NE(terminal.tmux("display -p -t run '#{pane_title}'"), title);
    }
    kill(pid, c.signal);
    ASSERT_TRUE(terminal.waitFor(c.exit));
    EXPECT_TRUE(terminal.waitFor("MODES=kept"));
    EXPECT_EQ(terminal.screen().find(shown), std::string::npos);
    EXPECT_EQ(terminal.tmux("display -p -t run '#{pane_title}'"), title)
        << "the title from before the run is back";
  }
}

TEST(TerminalRun, WithoutATerminalItPointsToTheBatchCommand) {
  Example example;
  const ProcessResult run = runTav({}, example.root.path);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.err.find("use the batch command instead (tav --help)"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "");

  REQUIRE_TMUX();
  for (const std::string type : {"TERM=dumb", "TERM=no-such-terminal"}) {
    Terminal terminal(example.exe, 100, 32, type);
    ASSERT_TRUE(terminal.waitFor("the interactive run cannot draw its dialogs here")) << type;
    EXPECT_TRUE(terminal.waitFor("EXIT=2")) << type;
  }
}

}  // namespace
}  // namespace tav::testing
