// The batch command end to end: report bytes, console lines, messages and exit status.

#include <gtest/gtest.h>

#include <algorithm>

#include "driver/batch.h"
#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

// A 120-node, 40-element frame whose step 12 holds the values of the reference block below.
struct ReferenceFrame {
  TempDir work;
  FixtureModel model;
  FixtureResults results;

  // K sets the components per node: 3 gives X, Y and Z columns, 2 the plane columns. The model's
  // language picks the report's language unless --language is given.
  explicit ReferenceFrame(int K = 3, const std::string& language = "English") {
    model.nodeCount = 120;
    model.elementCount = 40;
    model.K = K;
    model.DT = "0.01";
    model.TT = "0.2";
    model.language = language;
    // Element 7 lies in group 1, element 31 in group 2, whose reference value is 2.0E8.
    model.groupTable1 = "2.5E5 2.0E8 73*0.0";
    model.groupLimits = "5*0.0 10 40 40 40 40";
    // Thirteen steps make step 12 the last one. With DT 0.01, the window 0.12..0.12 selects step
    // 12 alone (0.12 / 0.01 = 12).
    results.steps = 13;
    // The values exercise the report's number texts: 0.001234567 prints as 0.1234567E-02, 0.0125
    // as 0.125E-01, 1.5e8 as 0.15E+09, −2.0 as "-2." and −10 as "-10.".
    results.motion[{12, 5}] = {{0.001234567f, -0.25f, 0.75f}, {1.5f, -0.8125f, 2.25f}};
    results.motion[{12, 117}] = {{0.5f, 0.0125f, -1.75f}, {-2.0f, 0.375f, 0.625f}};
    results.acceleration[{12, 5}] = {{12.5f, -3.25f, 1.5e8f}};
    results.acceleration[{12, 117}] = {{0.4375f, -10.0f, 1.125f}};
    ElementResultRecord seven;
    seven.SIGMA = -1250.5f;
    seven.IND = 1;
    // The report's SLOPE column shows 2 for this element and 1 for element 31, whose slope value
    // equals its group's reference value.
    seven.slopeValue = 2.5e4f;
    ElementResultRecord thirtyOne;
    thirtyOne.SIGMA = 12345.67f;
    thirtyOne.IND = 0;
    thirtyOne.slopeValue = 2.0e8f;
    results.element[{12, 7}] = seven;
    results.element[{12, 31}] = thirtyOne;
    writeWorkDir(work.path, model, results);
  }

  ProcessResult run(std::vector<std::string> extra = {}) {
    // Nodes and elements are given out of order and the report lists them ascending (5 before 117,
    // 7 before 31). The relative report name ends up in the work directory, where report() reads
    // it.
    std::vector<std::string> arguments = {
        "--workdir", work.path.string(), "--report", "out.rez", "--nodes", "117,5", "--elements",
        "31,7",      "--start",          "0.12",     "--end",   "0.12"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return runTav(arguments, work.path);
  }

  std::string report() const { return readFile(work.path / "out.rez"); }
};

// Report lines end in CR LF, so expected texts written with '\n' are converted: "a\nb" becomes
// "a\r\nb" and every other character is kept.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST(BatchRun, WritesTheReferenceStepBlockInEnglish) {
  ReferenceFrame frame;
  const ProcessResult result = frame.run();
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(frame.report(), crlf(R"( Motion History is calculated with:
 Time Step DT = 0.01 up to time TT = 0.2

Step 12  MOMENT 0.12 (sec)

      DISPLACEMENTS (m)                            VELOCITIES (m/sec)
NODE  X              Y              Z              X              Y              Z

  5   0.1234567E-02  -0.25          0.75           1.5            -0.8125        2.25
117   0.5            0.125E-01      -1.75          -2.            0.375          0.625

      ACCELERATIONS (m/sec2)
NODE  X              Y              Z
  5   12.5           -3.25          0.15E+09
117   0.4375         -10.           1.125

ELEMENT  SIGMA (kN/m2)     IND  SLOPE
 7       -1250.5           1    2
31       12345.67          0    1
)"));
  // The selections are echoed in ascending order with a trailing blank, and the report's path is
  // printed whole.
  EXPECT_EQ(result.out,
            " Motion History is calculated with:\n"
            " Time Step DT = 0.01 up to time TT = 0.2\n"
            "\n"
            " Selected Nodes:\n"
            "  5 117 \n"
            " Selected Elements:\n"
            " 7 31 \n"
            "\n"
            " * Results in file: \n"
            " " +
                (frame.work.path / "out.rez").string() +
                "\n"
                "\n"
                " * TAV finished\n");
}

TEST(BatchRun, WritesTheReferenceStepBlockInRomanian) {
  ReferenceFrame frame(3, "romanian");
  const ProcessResult result = frame.run();
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(frame.report(), crlf(R"( Istoria miscarii este calculata cu:
 Pasul de timp DT = 0.01 pana la timpul TT = 0.2

Pasul 12  MOMENTUL 0.12 (sec)

      DEPLASARI (m)                                VITEZE (m/sec)
NOD   X              Y              Z              X              Y              Z

  5   0.1234567E-02  -0.25          0.75           1.5            -0.8125        2.25
117   0.5            0.125E-01      -1.75          -2.            0.375          0.625

      ACCELERATII (m/sec2)
NOD   X              Y              Z
  5   12.5           -3.25          0.15E+09
117   0.4375         -10.           1.125

ELEMENT  SIGMA (kN/m2)     IND  PANTA
 7       -1250.5           1    2
31       12345.67          0    1
)"));
  // The Romanian console is checked by pieces, not byte for byte.
  EXPECT_NE(result.out.find(" Noduri selectate:\n  5 117 \n Elemente selectate:\n 7 31 \n"),
            std::string::npos);
  EXPECT_NE(result.out.find(" * Rezultatele in fisierul: \n"), std::string::npos);
  EXPECT_NE(result.out.find(" * TAV a terminat.\n"), std::string::npos);
}

TEST(BatchRun, LanguageOptionOverridesTheModel) {
  ReferenceFrame frame(3, "romanian");
  ASSERT_EQ(frame.run({"--language", "english"}).exitStatus, 0);
  // rfind from position 0 equal to 0 means the report starts with the English heading.
  EXPECT_EQ(frame.report().rfind(" Motion History is calculated with:\r\n", 0), 0u);
}

TEST(BatchRun, PlaneModelHasTwoComponentColumns) {
  ReferenceFrame frame(2);
  const ProcessResult result = frame.run();
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // The plane report keeps blanks where the Z columns stood, so the velocity columns stay at their
  // three-component positions.
  EXPECT_EQ(frame.report(), crlf(R"( Motion History is calculated with:
 Time Step DT = 0.01 up to time TT = 0.2

Step 12  MOMENT 0.12 (sec)

      DISPLACEMENTS (m)                            VELOCITIES (m/sec)
NODE  X              Y                             X              Y

  5   0.1234567E-02  -0.25                         1.5            -0.8125
117   0.5            0.125E-01                     -2.            0.375

      ACCELERATIONS (m/sec2)
NODE  X              Y
  5   12.5           -3.25
117   0.4375         -10.

ELEMENT  SIGMA (kN/m2)     IND  SLOPE
 7       -1250.5           1    2
31       12345.67          0    1
)"));
}

}  // namespace
}  // namespace tav::testing

namespace tav::testing {
namespace {

// A small plane frame: 4 nodes (node 1 restrained), 3 elements in groups up to element 2, steps
// 0..10 with values that name their step.
struct SmallFrame {
  TempDir work;
  FixtureModel model;
  FixtureResults results;

  SmallFrame() {
    model.nodeCount = 4;
    model.elementCount = 3;
    model.K = 2;
    model.DT = "0.1";
    model.TT = "1.0";
    // With this code row, --nodes refuses node 1 as not offered for selection; the refusal cases
    // below rely on it.
    model.codeRows = {"1 2*1"};
    // Element 3 lies outside the groups, which StopsAtAnElementWithoutGroup relies on.
    model.groupLimits = "5*0.0 2 2 2 2 2";
    // Eleven steps, 0..10, match TT / DT = 1.0 / 0.1 = 10, so the default window covers every
    // record exactly.
    results.steps = 11;
    for (int32_t step = 0; step < results.steps; ++step) {
      const float value = static_cast<float>(step);
      for (int32_t node = 1; node <= 4; ++node) {
        // Each value names its step: displacement X = step, Y = node, velocity X = −step,
        // accelerations 2 × step and SIGMA 100 × step. A report line's numbers therefore show
        // which step was written.
        results.motion[{step, node}] = {{value, static_cast<float>(node)}, {-value, 0.5f}};
        results.acceleration[{step, node}] = {{value * 2, 0.25f}};
      }
      for (int32_t element = 1; element <= 3; ++element) {
        ElementResultRecord record;
        record.SIGMA = value * 100;
        results.element[{step, element}] = record;
      }
    }
    write();
  }

  // Rewrites every file, so a test that changes the model (DT, TT) calls it again before running.
  void write() { writeWorkDir(work.path, model, results); }

  ProcessResult run(std::vector<std::string> extra) {
    std::vector<std::string> arguments = {"--workdir", work.path.string(), "--report", "r.rez"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return runTav(arguments, work.path);
  }

  std::string report() const { return readFile(work.path / "r.rez"); }
  // Lets the refusals check that no report file is created at all, not even an empty one.
  bool hasReport() const { return std::filesystem::exists(work.path / "r.rez"); }
};

TEST(BatchRun, RefusesBadChoicesBeforeWritingAnything) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"--nodes", "1"}, "tav: --nodes: node 1 is not offered for selection"},
      {{"--nodes", "5"}, "tav: --nodes: node 5 is outside 1..4"},
      {{"--elements", "0-2"}, "tav: --elements: element 0 is outside 1..3"},
      {{"--elements", "2,x"}, "tav: --elements: 'x' is neither an element number"},
      {{"--nodes", "4-2"}, "tav: --nodes: the range 4-2 runs the wrong way: write it as 2-4"},
      {{"--language", "french"}, "tav: --language must be english or romanian"},
      {{}, "No NODE or ELEMENT have been selected\n"},
      {{"--nodes", "2", "--start", "1.0"}, " tStart must be less than TT (End Time)!\n"},
      {{"--nodes", "2", "--bogus", "1"}, "tav: unknown option '--bogus'"},
      {{"--nodes", "2", "--read", "fast"}, "tav: --read must be blocks or mapped, not 'fast'"},
      // The command line is read whole: what would silently run as something else is refused.
      {{"--nodes", "2", "--start", "abc"}, "tav: --start: 'abc' is not a time in seconds"},
      {{"--nodes", "2", "--end", "0.0x"}, "tav: --end: '0.0x' is not a time in seconds"},
      {{"--nodes", "2", "--start", "1,5"}, "tav: --start: '1,5' is not a time in seconds"},
      {{"--nodes", "2", "--end", "0.12 s"}, "tav: --end: '0.12 s' is not a time in seconds"},
      {{"--nodes", "2", "--start", "1e"}, "tav: --start: '1e' is not a time in seconds"},
      {{"--nodes", "2", "--start", "0.5", "--end", "0.3"},
       "tav: the start time 0.5 is after the end time 0.3: the window holds no step"},
      // After the corrections: the negative start becomes 0, still after the end.
      {{"--nodes", "2", "--start", "-3", "--end", "-1"},
       "tav: the start time 0. is after the end time -1.: the window holds no step"},
      {{"--nodes", "2", "--nodes", "3"}, "tav: option '--nodes' is given twice"},
      {{"--nodes", "2", "--start=0", "--start", "0"}, "tav: option '--start' is given twice"},
      {{"--nodes", "2", "--language", "english", "--language=romanian"},
       "tav: option '--language' is given twice"},
  };
  // Each case gets a fresh frame, so one case's report cannot stand in for another's absence.
  // Refused arguments exit with 2, and the message is matched as a prefix of stderr.
  for (const Case& c : cases) {
    SmallFrame frame;
    const ProcessResult result = frame.run(c.arguments);
    EXPECT_EQ(result.exitStatus, 2) << c.message;
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    EXPECT_FALSE(frame.hasReport()) << c.message;
  }
}

TEST(BatchRun, CorrectsANegativeStartAndAnEndBeyondTT) {
  SmallFrame frame;
  // −1.5 is raised to 0 and 12 lowered to TT = 1.0. Both notes come first on the console, and the
  // window then ends at step 10, "MOMENT 1.".
  const ProcessResult result = frame.run({"--nodes", "2", "--start", "-1.5", "--end", "12"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(
      result.out.rfind(" * tStart can not be <0.\n"
                       "  It has been set: tStart = 0.0 (Minimum Time).\n"
                       " * tEnd = 1.200E+01 can not be > TT =    1.000000E+00(Response Time).\n"
                       " It has been set: tEnd = 1.000E+00 (TT).\n",
                       0),
      0u)
      << result.out;
  EXPECT_NE(frame.report().find("Step 10  MOMENT 1. (sec)"), std::string::npos);
}

TEST(BatchRun, ReadsTimesWithBlanksAroundThemAndKeepsDefaultsForEmptyTexts) {
  struct Case {
    std::vector<std::string> arguments;
    std::string firstStep;
    std::string lastStep;
  };
  // " 0.5 " and "\t0.7" give steps 5 and 7 (time / 0.1). Empty or blank texts keep the defaults 0
  // and TT, steps 0 and 10. "+.3" and "4E-1" parse as 0.3 and 0.4.
  const Case cases[] = {
      {{"--start", " 0.5 ", "--end", "\t0.7"}, "Step 5 ", "Step 7 "},
      {{"--start", "", "--end", " "}, "Step 0 ", "Step 10 "},
      {{"--start", "0.5", "--end", "0.5"}, "Step 5 ", "Step 5 "},
      {{"--start", "+.3", "--end", "4E-1"}, "Step 3 ", "Step 4 "},
  };
  for (const Case& c : cases) {
    SmallFrame frame;
    std::vector<std::string> arguments = {"--nodes", "2"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult result = frame.run(arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::string report = frame.report();
    // The first and last step headings are found after a CR LF; the +2 skips those two bytes to
    // reach "Step".
    const std::size_t first = report.find("\r\nStep ");
    const std::size_t last = report.rfind("\r\nStep ");
    ASSERT_NE(first, std::string::npos) << report;
    EXPECT_EQ(report.substr(first + 2, c.firstStep.size()), c.firstStep);
    EXPECT_EQ(report.substr(last + 2, c.lastStep.size()), c.lastStep);
  }
}

// Without --end the window ends at TT itself, not at the dialog's seven-digit text of TT, which
// can lie above TT (a correction note about two equal-looking numbers) or below it.
TEST(BatchRun, EndsAtTTItselfWithoutAnEnd) {
  SmallFrame frame;
  frame.model.DT = "5.0";
  frame.model.TT = "49.989998";  // the float below 49.99; its seven digits read back as 49.99
  frame.write();
  const ProcessResult result = frame.run({"--nodes", "2"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // An end taken from TT's seven-digit text could exceed TT and print the tEnd-beyond-TT note; its
  // absence shows the window ends at TT itself.
  EXPECT_EQ(result.out.find("can not be > TT"), std::string::npos) << result.out;
  EXPECT_NE(frame.report().find("Step 10 "), std::string::npos);
}

TEST(BatchRun, DropsTrailingBlanksOfTheReportName) {
  SmallFrame frame;
  const ProcessResult result =
      runTav({"--workdir", frame.work.path.string(), "--report", "x.rez  ", "--nodes", "2"},
             frame.work.path);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // The trailing blanks are dropped both from the file created and from the path the console
  // prints.
  EXPECT_TRUE(std::filesystem::exists(frame.work.path / "x.rez"));
  EXPECT_FALSE(std::filesystem::exists(frame.work.path / "x.rez  "));
  EXPECT_NE(result.out.find(" " + (frame.work.path / "x.rez").string() + "\n"), std::string::npos)
      << result.out;
}

TEST(BatchRun, ReplacesTheWholeOfALongerExistingReport) {
  SmallFrame frame;
  ASSERT_EQ(frame.run({"--nodes", "2", "--start", "0.5", "--end", "0.5"}).exitStatus, 0);
  const std::string fresh = frame.report();
  // A 100000-byte file stands where the report goes. Equality with the fresh report shows the old
  // file is truncated, with no leftover tail past the new end.
  writeFile(frame.work.path / "r.rez", std::string(100000, 'x'));
  ASSERT_EQ(frame.run({"--nodes", "2", "--start", "0.5", "--end", "0.5"}).exitStatus, 0);
  EXPECT_EQ(frame.report(), fresh);
}

TEST(BatchRun, StopsAtAnElementWithoutGroupKeepingTheLinesBeforeIt) {
  SmallFrame frame;
  // --end 0 keeps the window to step 0. Element 2 is written, then element 3 with no group stops
  // the run with exit 3, keeping step 0's header and element 2's line.
  const ProcessResult result = frame.run({"--elements", "2-3", "--end", "0"});
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.err, " * Element:           3 - Tip nedefinit\n");
  EXPECT_EQ(frame.report(),
            " Motion History is calculated with:\r\n"
            " Time Step DT = 0.1 up to time TT = 1.\r\n"
            "\r\nStep 0  MOMENT 0. (sec)\r\n\r\n"
            "\r\nELEMENT  SIGMA (kN/m2)     IND  SLOPE\r\n"
            "2        0.                0    1\r\n");
}

TEST(BatchRun, EndsAtTheFirstMissingRecordKeepingEveryLineBeforeIt) {
  SmallFrame frame;
  // U2.unf ends inside the record of node 3 at step 1.
  const std::string accelerations = readFile(frame.work.path / "U2.unf");
  // U2.unf records are 32 bytes and a step holds 4 of them. (4 + 2) × 32 + 10 keeps all of step 0,
  // nodes 1 and 2 of step 1, and 10 bytes of node 3.
  writeFile(frame.work.path / "U2.unf", accelerations.substr(0, (4 + 2) * 32 + 10));
  const ProcessResult result = frame.run({"--nodes", "2-4", "--end", "0.2"});
  EXPECT_EQ(result.exitStatus, 1);
  const std::string path = (frame.work.path / "U2.unf").string();
  EXPECT_EQ(result.err.rfind("end-of-file during read, unit 3, file " + path + "\n", 0), 0u)
      << result.err;
  const std::string report = frame.report();
  // The report ends with node 2's acceleration at step 1 (2 × 1 = 2.); node 3's partial record
  // stops the run with exit 1.
  const std::string tail =
      "      ACCELERATIONS (m/sec2)\r\nNODE  X              Y\r\n2     2.             0.25\r\n";
  ASSERT_GT(report.size(), tail.size());
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
}

// Result files that end before the window's last step are named before the first step, each with
// its last whole step; the run then writes the steps that exist, byte for byte as before.
TEST(BatchRun, NamesTheFilesThatEndEarlyBeforeTheFirstStep) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::size_t>> cuts;  // file, bytes kept
    std::vector<std::string> choices;
    std::vector<std::string> notes;  // after " * <path of the file>"
  };
  // A step of U01.unf holds 4 records of 64 bytes, of U2.unf 4 of 32, of el.unf 3 of 144.
  const Case cases[] = {
      {"cut at a step's end",
       {{"U2.unf", 4 * 128}},
       {"--nodes", "2"},
       {"U2.unf holds whole steps up to 3 only: the report's last whole step will be 3"}},
      {"two files cut inside a step",
       {{"U2.unf", 6 * 32 + 10}, {"el.unf", 3 * 432 + 20}},
       {"--nodes", "2-4", "--elements", "1"},
       {"U2.unf holds whole steps up to 0 only: the report's last whole step will be 0",
        "el.unf holds whole steps up to 2 only: the report's last whole step will be 0"}},
      {"other outputs asked",
       {{"U01.unf", 5 * 256}},
       {"--nodes", "2", "--csv", "v.csv"},
       {"U01.unf holds whole steps up to 4 only: the outputs' last whole step will be 4"}},
      {"the records read come first in a cut step",
       {{"U2.unf", 4 * 128 + 64}},
       {"--nodes", "2"},
       {"U2.unf holds whole steps up to 3 only: the report's last whole step will be 4"}},
      {"no whole step",
       {{"el.unf", 10}},
       {"--elements", "1", "--start", "0.2"},
       {"el.unf holds no whole step: the report will hold no whole step"}},
      {"steps cut before the window",
       {{"U2.unf", 2 * 128}},
       {"--nodes", "2", "--start", "0.5"},
       {"U2.unf holds whole steps up to 1 only: the report will hold no whole step"}},
      {"files that cover the window", {{"U2.unf", 4 * 128}}, {"--nodes", "2", "--end", "0.3"}, {}},
      {"a file the run does not read", {{"el.unf", 10}}, {"--nodes", "2"}, {}},
  };
  for (const Case& c : cases) {
    SmallFrame frame;
    // runBatch is called directly here rather than through runTav, so the report and the csv are
    // named by their paths inside the work directory.
    std::vector<std::string> arguments = {"--workdir", frame.work.path.string(), "--report",
                                          (frame.work.path / "r.rez").string()};
    for (const std::string& choice : c.choices) {
      arguments.push_back(choice == "v.csv" ? (frame.work.path / choice).string() : choice);
    }
    // The run over whole files gives the reference report before any file is cut.
    ASSERT_EQ(frame.run(c.choices).exitStatus, 0) << c.name;
    const std::string whole = frame.report();
    for (const auto& [file, kept] : c.cuts) {
      writeFile(frame.work.path / file, readFile(frame.work.path / file).substr(0, kept));
    }
    auto options = parseBatchArguments(arguments);
    ASSERT_TRUE(options.ok()) << c.name;
    std::vector<std::string> lines;
    Platform console;
    // Console lines are collected, and a marker is pushed when the first step opens, splitting the
    // notes written before it from any written after.
    console.writeLine = [&lines](std::string_view line) { lines.emplace_back(line); };
    StepProgress progress;
    progress.open = [&lines](int32_t, int32_t) { lines.emplace_back("(first step)"); };
    const Status status = runBatch(*options, console, progress);
    // The run fails exactly in the cases that expect notes; a cut that covers the window, or a
    // file the run never reads, leaves it successful.
    EXPECT_EQ(status.ok(), c.notes.empty()) << c.name;
    const auto firstStep = std::find(lines.begin(), lines.end(), "(first step)");
    std::vector<std::string> notes;
    for (auto line = lines.begin(); line != firstStep; ++line) {
      // The prefix ends with a path separator, so the note kept is the file's name and its text.
      const std::string prefix = " * " + (frame.work.path / "").string();
      if (line->rfind(prefix, 0) == 0) notes.push_back(line->substr(prefix.size()));
    }
    EXPECT_EQ(notes, c.notes) << c.name;
    const auto noteAfterwards = [](const std::string& line) {
      return line.rfind(" * ", 0) == 0 && line.find("whole step") != std::string::npos;
    };
    // No whole-step note may appear once the first step has opened.
    EXPECT_EQ(std::count_if(firstStep, lines.end(), noteAfterwards), 0) << c.name;
    // The report holds what the run wrote before the note existed: the full files' report up to
    // the missing record.
    const std::string report = frame.report();
    // Whatever was written before the missing record must match the start of the reference report
    // byte for byte.
    EXPECT_EQ(whole.substr(0, report.size()), report) << c.name;
    if (c.notes.empty()) {
      EXPECT_EQ(report, whole) << c.name;
    }
  }
}

// A window far longer than the files writes the steps that exist, as any window past their end.
TEST(BatchRun, WritesTheStepsThatExistOfAVeryLongWindow) {
  SmallFrame frame;
  // TT of 1E9 asks for far more steps than the 11 stored. The run writes up to step 10, then ends
  // with an end-of-file on unit 1 and exit 1.
  frame.model.TT = "1E9";
  frame.write();
  const ProcessResult result = frame.run({"--nodes", "2"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err.rfind("end-of-file during read, unit 1, file ", 0), 0u) << result.err;
  EXPECT_NE(frame.report().find("Step 10  MOMENT 1. (sec)"), std::string::npos);
}

TEST(BatchRun, NamesTheFirstMissingInputFile) {
  SmallFrame frame;
  // Without el.unf the run stops with exit 1, naming the file and unit 4, before any report is
  // created.
  std::filesystem::remove(frame.work.path / "el.unf");
  const ProcessResult result = frame.run({"--nodes", "2"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "file not found, unit 4, file " + (frame.work.path / "el.unf").string() + "\n");
  EXPECT_FALSE(frame.hasReport());
}

TEST(BatchRun, FindsInputFilesWhateverTheLetterCaseOfTheirNames) {
  SmallFrame frame;
  std::filesystem::rename(frame.work.path / "comdin.dat", frame.work.path / "COMDIN.DAT");
  std::filesystem::rename(frame.work.path / "U01.unf", frame.work.path / "u01.unf");
  std::filesystem::rename(frame.work.path / "el.unf", frame.work.path / "EL.UNF");
  const ProcessResult result = frame.run({"--nodes", "2", "--end", "0"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // Node 2 at step 0 reads X 0, Y 2 (its node number), velocity X 0 and Y 0.5, so the renamed
  // files were read.
  EXPECT_NE(
      frame.report().find("2     0.             2.                            0.             0.5"),
      std::string::npos);
}

TEST(BatchRun, NeverWritesAnInputFile) {
  SmallFrame frame;
  // A symbolic link to an input file counts as that file when named as the report.
  std::filesystem::create_symlink(frame.work.path / "U2.unf", frame.work.path / "link.rez");
  const std::string before = readFile(frame.work.path / "U2.unf");
  // Each name resolves to an input file: directly, through "./", through the link, or through
  // "sub/.." once sub exists. Each is refused with exit 2, and U2.unf is left unchanged.
  for (const std::string report : {"comdin.dat", "./U01.unf", "link.rez", "sub/../el.unf"}) {
    std::filesystem::create_directories(frame.work.path / "sub");
    const ProcessResult result =
        runTav({"--workdir", ".", "--report", report, "--nodes", "2"}, frame.work.path);
    EXPECT_EQ(result.exitStatus, 2) << report;
    EXPECT_NE(result.err.find("is the input file"), std::string::npos) << result.err;
  }
  EXPECT_EQ(readFile(frame.work.path / "U2.unf"), before);
}

TEST(BatchRun, RefusesATimeStepThatIsNotPositive) {
  // A DT of zero or below is refused as a read error on unit 3, with exit 1 and no report written.
  for (const std::string dt : {"0.0", "-0.01"}) {
    SmallFrame frame;
    frame.model.DT = dt;
    frame.write();
    const ProcessResult result = frame.run({"--nodes", "2"});
    EXPECT_EQ(result.exitStatus, 1) << dt;
    EXPECT_NE(result.err.find("is not a positive number, unit 3, file"), std::string::npos)
        << result.err;
    EXPECT_FALSE(frame.hasReport());
  }
}

}  // namespace
}  // namespace tav::testing
