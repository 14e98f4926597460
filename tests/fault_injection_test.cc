// Faults a run meets in the field: damaged, missing or odd inputs, report paths that cannot be
// written, a disk that fills, awkward path names and two runs at once. Every case checks the
// exact message and exit status, that no input file changed and nothing else was written, and
// what the report holds.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

namespace fs = std::filesystem;

// Every file under a directory, by path relative to it, with its bytes.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const fs::path& dir) {
  Snapshot files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files[fs::relative(entry.path(), dir).string()] = readFile(entry.path());
    }
  }
  return files;
}

// The files after a run are those before it plus the reports named (relative to the directory).
void expectOnlyReportsAdded(const Snapshot& before, Snapshot after,
                            const std::vector<std::string>& reports = {}) {
  for (const std::string& report : reports) after.erase(report);
  EXPECT_TRUE(after == before) << "an input file changed or another file was written";
}

// The model of the cases: 4 nodes (node 1 restrained), K = 2, one value row, 3 elements in
// group 1, DT 0.125 (exact in binary) and TT for steps 0 .. steps - 1.
std::vector<std::string> modelLines(int32_t steps) {
  return {"4 1 1 3 2 0 0 0",
          "1 2*1",
          "2 0.5 -0.5",
          "0 0.125 " + std::to_string(0.125 * (steps - 1)) + " 0 0.0 0 0.0",
          "0 0.0 0.0 0",
          "0.0 0.0 0.0 0.0 0",
          "9*0.0",
          "2.5E5 74*0.0",
          "75*0.0",
          "5*0.0 3 3 3 3 3",
          "Fault frame",
          "",
          "",
          "m",
          "m2",
          "kN",
          "English"};
}

// The model with other groups 1 to 3.
std::vector<std::string> withHead(std::vector<std::string> head) {
  const std::vector<std::string> lines = modelLines(4);
  head.insert(head.end(), lines.begin() + 3, lines.end());
  return head;
}

std::string joinLines(const std::vector<std::string>& lines, const std::string& lineEnd = "\n",
                      bool finalLineEnd = true) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i + 1 < lines.size() || finalLineEnd) text += lineEnd;
  }
  return text;
}

const std::vector<std::string> kSelection = {"--nodes", "2,4", "--elements", "1,3"};

// A work directory of the model with result values that name their step.
struct Frame {
  explicit Frame(int32_t steps = 4, const fs::path& dir = {}) {
    work = dir.empty() ? temp.path : dir;
    fs::create_directories(work);
    FixtureModel model;
    model.nodeCount = 4;
    model.elementCount = 3;
    model.K = 2;
    FixtureResults results;
    results.steps = steps;
    for (int32_t step = 0; step < steps; ++step) {
      const float value = static_cast<float>(step);
      for (int32_t node = 1; node <= 4; ++node) {
        results.motion[{step, node}] = {{value, static_cast<float>(node)}, {-value, 0.5f}};
        results.acceleration[{step, node}] = {{2 * value, 0.25f}};
      }
      for (int32_t element = 1; element <= 3; ++element) {
        ElementResultRecord record;
        record.SIGMA = 100 * value + static_cast<float>(element);
        record.slopeValue = step % 2 == 0 ? 2.5e5f : 0.0f;
        results.element[{step, element}] = record;
      }
    }
    writeWorkDir(work, model, results);
    setModel(modelLines(steps));
  }

  void setModel(const std::vector<std::string>& lines) {
    writeFile(work / "comdin.dat", joinLines(lines));
  }

  ProcessResult run(const std::string& report = "r.rez",
                    const std::vector<std::string>& selection = kSelection) const {
    std::vector<std::string> arguments = {"--workdir", work.string(), "--report", report};
    arguments.insert(arguments.end(), selection.begin(), selection.end());
    return runTav(arguments, work);
  }

  std::string report(const std::string& name = "r.rez") const { return readFile(work / name); }

  TempDir temp;
  fs::path work;
};

// The report of the whole window for the selection, from an undisturbed work directory.
std::string fullReport(int32_t steps = 4, const std::vector<std::string>& selection = kSelection) {
  const Frame frame(steps);
  const ProcessResult result = frame.run("r.rez", selection);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  return frame.report();
}

// The report as it stands before the row of `item` in the table under `heading` at `step`.
std::string linesBefore(const std::string& full, int32_t step, const std::string& heading,
                        int32_t item) {
  std::size_t at = full.find("\r\nStep " + std::to_string(step) + " ");
  if (at != std::string::npos) at = full.find(heading, at);
  if (at != std::string::npos) at = full.find("\r\n" + std::to_string(item) + " ", at);
  EXPECT_NE(at, std::string::npos) << "no row " << item << " under " << heading;
  return at == std::string::npos ? std::string() : full.substr(0, at + 2);
}

TEST(FaultInjection, ResultFileEndingBeforeARecordKeepsEveryLineBeforeIt) {
  struct Case {
    std::string file;
    std::size_t keptBytes;
    std::string where;  // what the message adds after the file's name
    int32_t step;
    std::string heading;
    int32_t item;
    int32_t steps = 4;
  };
  const Case cases[] = {
      {"U01.unf", 0,
       "record 2 (step 0, node 2, 64 bytes) lies beyond the end of the file (0 bytes)", 0,
       "DISPLACEMENTS", 2},
      // Inside the record of node 4 at step 2.
      {"U2.unf", 11 * 32 + 10,
       "record 12 (step 2, node 4, 32 bytes) lies beyond the end of the file (362 bytes)", 2,
       "ACCELERATIONS", 4},
      // Exactly at the end of step 1.
      {"el.unf", 2 * 3 * 144,
       "record 7 (step 2, element 1, 144 bytes) lies beyond the end of the file (864 bytes)", 2,
       "ELEMENT", 1},
      // One byte short of the last record of the last step.
      {"U01.unf", 16 * 64 - 1,
       "record 16 (step 3, node 4, 64 bytes) lies beyond the end of the file (1023 bytes)", 3,
       "DISPLACEMENTS", 4},
      // Windows of 4000 steps are written in chunks on several threads where there are several
      // processors; the chunks after the fault must not reach the report.
      {"U2.unf", 10003 * 32 + 10,
       "record 10004 (step 2500, node 4, 32 bytes) lies beyond the end of the file (320106 bytes)",
       2500, "ACCELERATIONS", 4, 4000},
      {"el.unf", 3000 * 3 * 144,
       "record 9001 (step 3000, element 1, 144 bytes) lies beyond the end of the file (1296000 "
       "bytes)",
       3000, "ELEMENT", 1, 4000},
  };
  std::map<int32_t, std::string> full;
  const std::map<std::string, int> units = {{"U01.unf", 1}, {"U2.unf", 3}, {"el.unf", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    if (full.count(c.steps) == 0) full[c.steps] = fullReport(c.steps);
    const Frame frame(c.steps);
    writeFile(frame.work / c.file, readFile(frame.work / c.file).substr(0, c.keptBytes));
    const Snapshot before = snapshot(frame.work);
    const ProcessResult result = frame.run();
    EXPECT_EQ(result.exitStatus, 1);
    // The report ends inside the step the reading stopped in, and the message says so.
    const std::string held = c.step == 0 ? "no step" : "steps 0 to " + std::to_string(c.step - 1);
    EXPECT_EQ(result.err, "end-of-file during read, unit " + std::to_string(units.at(c.file)) +
                              ", file " + (frame.work / c.file).string() + "\n " + c.where +
                              "\ntav: the run stopped in step " + std::to_string(c.step) +
                              " of the window 0 to " + std::to_string(c.steps - 1) +
                              "; the output holds:\n the report, unit 2, file " +
                              (frame.work / "r.rez").string() + ": " + held +
                              " whole, then a part of step " + std::to_string(c.step) + "\n");
    EXPECT_EQ(frame.report(), linesBefore(full[c.steps], c.step, c.heading, c.item));
    EXPECT_EQ(result.out.find(" * TAV finished"), std::string::npos);
    expectOnlyReportsAdded(before, snapshot(frame.work), {"r.rez"});
  }
}

// Only a regular file, or a link to one, can be an input: a named pipe would wait for a writer.
TEST(FaultInjection, InputFileMissingOrNoRegularFileIsNotFound) {
  struct Case {
    std::string file;
    std::string reported;  // the name the message gives
    int unit;
  };
  const Case cases[] = {{"comdin.dat", "comdin.dat", 3},
                        {"U01.unf", "u01.unf", 1},
                        {"U2.unf", "u2.unf", 3},
                        {"el.unf", "el.unf", 4}};
  for (const Case& c : cases) {
    for (const std::string kind : {"missing", "a directory", "a named pipe"}) {
      SCOPED_TRACE(c.file + " " + kind);
      const Frame frame;
      const fs::path path = frame.work / c.file;
      fs::remove(path);
      if (kind == "a directory") fs::create_directory(path);
      if (kind == "a named pipe") {
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      }
      const Snapshot before = snapshot(frame.work);
      Started started =
          startTav({"--workdir", ".", "--report", "r.rez", "--nodes", "2"}, frame.work);
      const ProcessResult result = finish(started);
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.err, "file not found, unit " + std::to_string(c.unit) + ", file " +
                                (frame.work / c.reported).string() + "\n");
      EXPECT_EQ(result.out, "");
      EXPECT_FALSE(fs::exists(frame.work / "r.rez"));
      expectOnlyReportsAdded(before, snapshot(frame.work));
    }
  }
}

// A model description that ends early: after any whole line, or inside a line.
TEST(FaultInjection, ModelDescriptionCutShortEndsTheRunBeforeTheReport) {
  const std::vector<std::string> lines = modelLines(4);
  const std::string text = joinLines(lines);
  std::vector<std::string> cuts;
  for (std::size_t kept = 0; kept < lines.size(); ++kept) {
    cuts.push_back(joinLines(std::vector<std::string>(
        lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kept))));
  }
  for (const std::string within : {"4 1 1", "2 0.5", "0 0.125", "2.5E5 74*", "5*0.0 3 3"}) {
    cuts.push_back(text.substr(0, text.find(within) + within.size()));
  }
  for (const std::string& cut : cuts) {
    SCOPED_TRACE(cut);
    Frame frame;
    writeFile(frame.work / "comdin.dat", cut);
    const Snapshot before = snapshot(frame.work);
    const ProcessResult result = frame.run();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "end-of-file during read, unit 3, file " +
                              (frame.work / "comdin.dat").string() + "\n");
    EXPECT_FALSE(fs::exists(frame.work / "r.rez"));
    expectOnlyReportsAdded(before, snapshot(frame.work));
  }
}

// Values the reader or the run refuses, before any report exists.
TEST(FaultInjection, ModelValuesThatCannotBeUsedAreRefusedBeforeTheReport) {
  struct Case {
    std::size_t line;  // 0-based line of modelLines
    std::string text;
    std::string message;  // what precedes ", unit 3, file <comdin.dat>"
    int exitStatus = 1;
  };
  const Case cases[] = {
      {0, "4 1 1 3 2 0 0 x", "invalid integer \"x\" in line 1"},
      {0, "4.0 1 1 3 2 0 0 0", "invalid integer \"4.0\" in line 1"},
      {0, "2147483648 1 1 3 2 0 0 0", "invalid integer \"2147483648\" in line 1"},
      {0, "2147483647 1 1 3 2 0 0 0", "node tables of 2147483647 x 2 entries are too large"},
      {0, "-4 1 1 3 2 0 0 0", "node number 1 outside 1..-4 in line 2"},
      {0, "4 1 1 3 1 0 0 0", "the number of components per node K = 1 is neither 2 nor 3"},
      {1, "1 2*one", "invalid integer \"2*one\" in line 2"},
      {2, "2 0.5 -0.5x", "invalid real \"-0.5x\" in line 3"},
      // A decimal comma splits the value and moves the rest of the group along.
      {3, "0 0,125 0.375 0 0.0 0 0.0", "invalid integer \"0.375\" in line 4"},
      {3, "0 NaN 0.375 0 0.0 0 0.0", "invalid real \"NaN\" in line 4"},
      {3, "0 0.125 nan 0 0.0 0 0.0", "invalid real \"nan\" in line 4"},
      {3, "0 0.125 Infinity 0 0.0 0 0.0", "invalid real \"Infinity\" in line 4"},
      {3, "0 0.125 1E39 0 0.0 0 0.0",
       "the analysed duration TT \"1E39\" in line 4 lies beyond single precision"},
      {3, "0 0.125 -1D39 0 0.0 0 0.0",
       "the analysed duration TT \"-1D39\" in line 4 lies beyond single precision"},
      {3, "0 0.0 0.375 0 0.0 0 0.0", "the time step DT = 0. is not a positive number"},
      {3, "0 -0.125 0.375 0 0.0 0 0.0", "the time step DT = -0.125 is not a positive number"},
      {3, "0 1E-46 0.375 0 0.0 0 0.0", "the time step DT = 0. is not a positive number"},
      {9, "5*0.0 3 3 3 3 3.0", "invalid integer \"3.0\" in line 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Frame frame;
    std::vector<std::string> lines = modelLines(4);
    lines[c.line] = c.text;
    frame.setModel(lines);
    const Snapshot before = snapshot(frame.work);
    const ProcessResult result = frame.run();
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.err,
              c.message + ", unit 3, file " + (frame.work / "comdin.dat").string() + "\n");
    EXPECT_FALSE(fs::exists(frame.work / "r.rez"));
    expectOnlyReportsAdded(before, snapshot(frame.work));
  }
}

// Counts that make no sense for the selection: the refusal names the option and the bounds.
TEST(FaultInjection, SelectionBeyondNegativeOrHugeCountsIsRefused) {
  struct Case {
    std::vector<std::string> head;  // groups 1 to 3
    std::vector<std::string> selection;
    std::string message;
  };
  const Case cases[] = {
      {{"-4 -1 -1 3 2 0 0 0"}, {"--nodes", "2"}, "tav: --nodes: node 2 is outside 1..0"},
      {{"4 1 1 -3 2 0 0 0", "1 2*1", "2 0.5 -0.5"},
       {"--elements", "1"},
       "tav: --elements: element 1 is outside 1..0"},
      // The list alone would take 8 GB.
      {{"4 0 0 2147483647 2 0 0 0"},
       {"--elements", "1-2000000000"},
       "tav: --elements selects 2000000000, more than the 134217728 a report can list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head[0]);
    Frame frame;
    frame.setModel(withHead(c.head));
    const Snapshot before = snapshot(frame.work);
    const ProcessResult result = frame.run("r.rez", c.selection);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.message);
    EXPECT_FALSE(fs::exists(frame.work / "r.rez"));
    expectOnlyReportsAdded(before, snapshot(frame.work));
  }
}

// Negative row counts skip their rows; a huge element count only moves the records far away.
TEST(FaultInjection, NegativeAndHugeCountsRunAsFarAsTheFilesGo) {
  Frame negative;
  negative.setModel(withHead({"-4 -1 -1 3 2 0 0 0"}));
  const std::vector<std::string> elements = {"--elements", "1,3"};
  ProcessResult result = negative.run("r.rez", elements);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(negative.report(), fullReport(4, elements));

  Frame huge;
  std::vector<std::string> lines = modelLines(4);
  lines[0] = "4 1 1 2147483647 2 0 0 0";
  lines[9] = "5*0.0 2147483647 4*0";
  huge.setModel(lines);
  const Snapshot before = snapshot(huge.work);
  result = huge.run("r.rez", {"--elements", "2147483647"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "end-of-file during read, unit 4, file " + (huge.work / "el.unf").string() +
                "\n record 2147483647 (step 0, element 2147483647, 144 bytes) lies "
                "beyond the end of the file (1728 bytes)\ntav: the run stopped in step "
                "0 of the window 0 to 3; the output holds:\n the report, unit 2, file " +
                (huge.work / "r.rez").string() + ": no step whole, then a part of step 0\n");
  EXPECT_EQ(huge.report(),
            " Motion History is calculated with:\r\n"
            " Time Step DT = 0.125 up to time TT = 0.375\r\n"
            "\r\nStep 0  MOMENT 0. (sec)\r\n\r\n"
            "\r\nELEMENT    SIGMA (kN/m2)     IND  SLOPE\r\n");
  expectOnlyReportsAdded(before, snapshot(huge.work), {"r.rez"});
}

// Tabs between values, CR LF line ends, blank lines inside a group and a missing last line end
// read as the plain layout does.
TEST(FaultInjection, LayoutVariantsOfTheModelGiveTheSameReport) {
  const std::string full = fullReport();
  std::vector<std::string> tabbed = modelLines(4);
  for (std::size_t i = 0; i < 10; ++i) {
    for (char& c : tabbed[i]) c = c == ' ' ? '\t' : c;
  }
  std::vector<std::string> spaced = modelLines(4);
  spaced[0] = "  4 1 1\n\n   \n3 2 0 0 0 ";
  spaced[9] = "5*0.0,3, 3 ,3\t3 3";
  const std::string variants[] = {
      joinLines(tabbed),
      joinLines(modelLines(4), "\r\n"),
      joinLines(modelLines(4), "\n", false),
      joinLines(modelLines(4), "\r\n", false),
      joinLines(spaced),
  };
  for (const std::string& text : variants) {
    SCOPED_TRACE(text);
    Frame frame;
    writeFile(frame.work / "comdin.dat", text);
    const Snapshot before = snapshot(frame.work);
    const ProcessResult result = frame.run();
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(frame.report(), full);
    expectOnlyReportsAdded(before, snapshot(frame.work), {"r.rez"});
  }
}

TEST(FaultInjection, ReportThatCannotBeWrittenEndsTheRunAfterTheEcho) {
  struct Case {
    std::string report;
    std::string message;  // {dir} stands for the work directory
  };
  const Case cases[] = {
      {"missing/r.rez",
       "cannot open the report, unit 2, file {dir}/missing/r.rez: No such file or directory"},
      {"sub", "cannot open the report, unit 2, file {dir}/sub: Is a directory"},
      {"/dev/full",
       "write error, unit 2, file /dev/full: No space left on device\n"
       "tav: every output was given steps 0 to 3 of the window 0 to 3, and holds:\n"
       " the report, unit 2, file /dev/full: no step whole, and it may end inside a line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    Frame frame;
    fs::create_directory(frame.work / "sub");
    const Snapshot before = snapshot(frame.work);
    const ProcessResult result = frame.run(c.report);
    std::string message = c.message;
    if (const std::size_t at = message.find("{dir}"); at != std::string::npos) {
      message.replace(at, 5, frame.work.string());
    }
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, message + "\n");
    EXPECT_NE(result.out.find(" Selected Nodes:\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find(" * TAV finished"), std::string::npos);
    expectOnlyReportsAdded(before, snapshot(frame.work));
  }
}

TEST(FaultInjection, DiskThatFillsDuringTheRunKeepsWhatFitted) {
  // Some 1.6 MB of report: the first buffer of 1 MiB goes out while steps are still read.
  constexpr int32_t kSteps = 4000;
  constexpr rlim_t kRoom = 64 * 1024;
  const std::string full = fullReport(kSteps);
  ASSERT_GT(full.size(), std::size_t{1} << 20);
  const Frame frame(kSteps);
  const Snapshot before = snapshot(frame.work);
  Started started =
      startTav({"--workdir", ".", "--report", "r.rez", "--nodes", "2,4", "--elements", "1,3"},
               frame.work, Launch{.fileSizeLimit = kRoom});
  const ProcessResult result = finish(started);
  EXPECT_EQ(result.exitStatus, 1);
  // The message names the steps the report holds whole: the block of the last one ends within
  // the room, that of the next one does not.
  const std::string path = (frame.work / "r.rez").string();
  std::smatch held;
  ASSERT_TRUE(std::regex_match(
      result.err, held,
      std::regex("write error, unit 2, file " + path +
                 ": File too large\n"
                 "tav: every output was given steps 0 to \\d+ of the window 0 to 3999, and holds:\n"
                 " the report, unit 2, file " +
                 path + ": steps 0 to (\\d+) whole, and it may end inside a line\n")))
      << result.err;
  const auto blockEnd = [&full](long step) {
    return full.find("\r\n\r\nStep " + std::to_string(step + 1) + " ") + 2;
  };
  EXPECT_LE(blockEnd(std::stol(held[1])), kRoom);
  EXPECT_GT(blockEnd(std::stol(held[1]) + 1), kRoom);
  EXPECT_EQ(frame.report(), full.substr(0, kRoom));
  EXPECT_EQ(result.out.find(" * TAV finished"), std::string::npos);
  expectOnlyReportsAdded(before, snapshot(frame.work), {"r.rez"});
}

// However the report path reaches an input, the input is never opened for writing.
TEST(FaultInjection, ReportPathNamingAnInputIsRefused) {
  struct Case {
    std::string report;  // relative to the work directory unless absolute
    std::string input;
  };
  Frame frame;
  fs::create_symlink(frame.work / "U2.unf", frame.work / "link.rez");
  fs::create_hard_link(frame.work / "el.unf", frame.work / "hard.rez");
  TempDir elsewhere;
  fs::create_directory_symlink(frame.work, elsewhere.path / "alias");
  const Case cases[] = {
      {"COMDIN.DAT", "comdin.dat"},
      {"u2.unf", "U2.unf"},
      {"El.Unf", "el.unf"},
      {(frame.work / "U01.unf").string(), "U01.unf"},
      {"link.rez", "U2.unf"},
      {"hard.rez", "el.unf"},
      {(elsewhere.path / "alias" / "comdin.dat").string(), "comdin.dat"},
      {(elsewhere.path / "alias" / "U01.UNF").string(), "U01.unf"},
  };
  const Snapshot before = snapshot(frame.work);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    const ProcessResult result = frame.run(c.report);
    const std::string absolute =
        c.report.front() == '/' ? c.report : (frame.work / c.report).string();
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "the report file " + absolute + " is the input file " +
                              (frame.work / c.input).string() +
                              ", which is never written; choose another report file\n");
    EXPECT_EQ(result.out, "");
  }
  expectOnlyReportsAdded(before, snapshot(frame.work));
}

TEST(FaultInjection, PathsWithBlanksNonAsciiCharactersOrOver260CharactersWork) {
  const std::string full = fullReport();
  std::string deep;
  while (deep.size() < 300) deep += std::string(60, 'd') + "/";
  const std::string names[] = {"work dir with  blanks ",
                               "Pasul de timp \xC3\xBC\xC3\xA9 \xE6\x97\xA5", deep + "work"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TempDir top;
    const Frame frame(4, top.path / name);
    const std::string report = (frame.work / ("rap ort \xC3\xA2.rez")).string();
    if (name == names[2]) {
      ASSERT_GT(report.size(), 260u);
    }
    const Snapshot before = snapshot(frame.work);
    ProcessResult result = frame.run(report);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(frame.report("rap ort \xC3\xA2.rez"), full);
    EXPECT_NE(result.out.find("\n " + report + "\n"), std::string::npos) << result.out;
    expectOnlyReportsAdded(before, snapshot(frame.work), {"rap ort \xC3\xA2.rez"});

    fs::remove(frame.work / "el.unf");
    result = frame.run(report);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
              "file not found, unit 4, file " + (frame.work / "el.unf").string() + "\n");
  }
}

// A report that another run is writing is refused before it is emptied, and is free again
// once that run ends.
TEST(FaultInjection, ReportThatAnotherRunWritesIsRefusedAndLeftWhole) {
  const std::string full = fullReport();
  const Frame frame;
  const std::string first = "the first run's report, still being written\r\n";
  writeFile(frame.work / "r.rez", first);
  const int held = open((frame.work / "r.rez").c_str(), O_WRONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);  // as the first run holds its report
  const ProcessResult refused = frame.run();
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.err, "cannot open the report, unit 2, file " + (frame.work / "r.rez").string() +
                             ": another run or program is writing it\n");
  EXPECT_EQ(frame.report(), first);
  close(held);
  const ProcessResult after = frame.run();
  EXPECT_EQ(after.exitStatus, 0) << after.err;
  EXPECT_EQ(frame.report(), full);
}

TEST(FaultInjection, TwoRunsAtOnceInOneWorkDirectoryKeepToTheirOwnReports) {
  constexpr int32_t kSteps = 4000;
  const std::vector<std::string> nodes = {"--nodes", "2-4"};
  const std::vector<std::string> elements = {"--elements", "1-3", "--start", "0.5"};
  const std::string fullNodes = fullReport(kSteps, nodes);
  const std::string fullElements = fullReport(kSteps, elements);
  const Frame frame(kSteps);
  const Snapshot before = snapshot(frame.work);
  std::vector<std::string> first = {"--workdir", ".", "--report", "a.rez"};
  first.insert(first.end(), nodes.begin(), nodes.end());
  std::vector<std::string> second = {"--workdir", ".", "--report", "b.rez"};
  second.insert(second.end(), elements.begin(), elements.end());
  Started a = startTav(first, frame.work);
  Started b = startTav(second, frame.work);
  const ProcessResult resultA = finish(a);
  const ProcessResult resultB = finish(b);
  ASSERT_EQ(resultA.exitStatus, 0) << resultA.err;
  ASSERT_EQ(resultB.exitStatus, 0) << resultB.err;
  EXPECT_EQ(frame.report("a.rez"), fullNodes);
  EXPECT_EQ(frame.report("b.rez"), fullElements);
  expectOnlyReportsAdded(before, snapshot(frame.work), {"a.rez", "b.rez"});
}

}  // namespace
}  // namespace tav::testing
