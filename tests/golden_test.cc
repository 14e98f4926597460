// Golden outputs, compared byte for byte with committed files: every output of the small work
// directories committed in tests/workdirs, and the reports of the generated example analysis.
// After a reviewed change of an output, regenerate them with
//   TAV_UPDATE_GOLDEN=1 ./tav_tests --gtest_filter='Golden*'

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

struct GoldenCase {
  const char* name;
  std::vector<std::string> arguments;
};

const std::filesystem::path kTestsDir = std::filesystem::path(TAV_SOURCE_DIR) / "tests";

// Compares an output with its golden file, or writes the golden file when asked to.
void expectGolden(const std::string& actual, const std::string& goldenName) {
  const std::filesystem::path expected = kTestsDir / "golden" / goldenName;
  if (std::getenv("TAV_UPDATE_GOLDEN") != nullptr) {
    writeFile(expected, actual);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(expected)) << expected;
  EXPECT_EQ(firstDifferingLines(actual, readFile(expected)), "")
      << "the output differs from " << expected;
}

// The small work directories were written once with chosen record values (a quote mark in the
// plane frame's length unit, both languages, K = 2 and 3); their outputs were then checked value
// by value against the records, read separately from this program
// (tests/golden/check_goldens.py, run by CI, checks them again).
TEST(GoldenOutputs, SmallWorkDirectoriesGiveTheReviewedOutputs) {
  const GoldenCase cases[] = {
      {"plane", {"--nodes",       "all",  "--elements", "all",       "--start",          "0.2",
                 "--end",         "0.8",  "--floors",   "1,2,4",     "--storey-heights", "2.5,3",
                 "--drift-limit", "0.01", "--damping",  "0.02,0.05", "--periods",        "0.1-2:6",
                 "--broaden",     "0.2"}},
      {"spatial",
       {"--nodes", "all", "--elements", "all", "--floors", "1,3", "--storey-heights", "3.5",
        "--periods", "0.1,0.5,1"}},
  };
  for (const GoldenCase& golden : cases) {
    SCOPED_TRACE(golden.name);
    TempDir out;
    const std::string name = golden.name;
    const std::filesystem::path work = kTestsDir / "workdirs" / name;
    const std::pair<const char*, std::string> outputs[] = {
        {"--report", name + ".rez"},
        {"--peaks", name + "-peaks.txt"},
        {"--csv", name + ".csv"},
        {"--plot", name + ".svg"},
        {"--drift", name + "-drift.txt"},
        {"--drift-plot", name + "-drift.svg"},
        {"--demands", name + "-demands.json"},
        {"--spectra", name + "-spectra.csv"},
        {"--spectra-plot", name + "-spectra.svg"}};
    std::vector<std::string> arguments = {"--workdir", work.string()};
    for (const auto& [option, file] : outputs) {
      arguments.insert(arguments.end(), {option, (out.path / file).string()});
    }
    arguments.insert(arguments.end(), golden.arguments.begin(), golden.arguments.end());
    const ProcessResult result = runTav(arguments, out.path);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    for (const auto& [option, file] : outputs) {
      std::string text = readFile(out.path / file);
      // The demand file names the work directory, which lies where the sources were put.
      const std::string workDir = "\"workDir\": \"" + work.string() + "\"";
      if (const std::size_t at = text.find(workDir); at != std::string::npos) {
        text.replace(at, workDir.size(), "\"workDir\": \"tests/workdirs/" + name + "\"");
      }
      expectGolden(text, file);
    }
  }
}

TEST(GoldenReport, ShowsTheFirstDifferingLines) {
  struct Case {
    std::string actual;
    std::string expected;
    std::string shown;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", "a\r\nb\r\n", ""},
      {"a\r\nb\r\nc\r\nd\r\n", "a\r\nB\r\nc\r\nd\r\n",
       "first difference in line 2\nexpected:\n  1: a\n  2: B\n  3: c\nactual:\n  1: a\n  2: b\n"
       "  3: c\n"},
      {"a\r\n", "a\r\nb\r\n",
       "first difference in line 2\nexpected:\n  1: a\n  2: b\n  3: (end of text)\nactual:\n"
       "  1: a\n  2: (end of text)\n"},
      {"x", "y",
       "first difference in line 1\nexpected:\n  1: y\n  2: (end of text)\nactual:\n"
       "  1: x\n  2: (end of text)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(firstDifferingLines(c.actual, c.expected), c.shown);
}

// The example building's reports, from a part of its work directory committed in
// tests/workdirs/frame (the records these windows read; every other record is zero), so that a
// change of the example generator never moves them.
TEST(GoldenReport, ExampleFrameMatchesTheCommittedReports) {
  const GoldenCase cases[] = {
      {"frame-english.rez",
       {"--nodes", "10,27,45", "--elements", "1-3,37,84-86,100", "--start", "2.5", "--end", "3"}},
      {"frame-romanian.rez",
       {"--language", "romanian", "--nodes", "45", "--elements", "36", "--start", "4.996"}},
      // Read through mapped windows, the same report.
      {"frame-english.rez",
       {"--nodes", "10,27,45", "--elements", "1-3,37,84-86,100", "--start", "2.5", "--end", "3",
        "--read", "mapped"}},
  };
  TempDir out;
  for (const GoldenCase& golden : cases) {
    SCOPED_TRACE(golden.name);
    std::vector<std::string> arguments = {"--workdir", (kTestsDir / "workdirs" / "frame").string(),
                                          "--report", (out.path / "golden.rez").string()};
    arguments.insert(arguments.end(), golden.arguments.begin(), golden.arguments.end());
    const ProcessResult result = runTav(arguments, out.path);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    expectGolden(readFile(out.path / "golden.rez"), golden.name);
  }
}

}  // namespace
}  // namespace tav::testing
