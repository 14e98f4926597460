// Golden outputs, compared byte for byte with committed files: every output of the small work
// directories committed in tests/workdirs, and the reports of the generated example analysis.
// After a reviewed change of an output, regenerate them with
//   TAV_UPDATE_GOLDEN=1 ./tav_tests --gtest_filter='Golden*'

#include <gtest/gtest.h>

#include <cstdlib>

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
  EXPECT_EQ(firstDifferingLines(actual, readFile(expected)), "") << "the output differs from "
                                                                  << expected;
}

void checkGolden(const GoldenCase& golden, const std::filesystem::path& work) {
  std::vector<std::string> arguments = {"--workdir", work.string(), "--report", "golden.rez"};
  arguments.insert(arguments.end(), golden.arguments.begin(), golden.arguments.end());
  const ProcessResult result = runTav(arguments, work);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  expectGolden(readFile(work / "golden.rez"), golden.name);
}

// The small work directories were written once with chosen record values (a quote mark in the
// plane frame's length unit, both languages, K = 2 and 3); their outputs were then checked value
// by value against the records, read separately from this program.
TEST(GoldenOutputs, SmallWorkDirectoriesGiveTheReviewedOutputs) {
  const GoldenCase cases[] = {
      {"plane", {"--nodes", "all", "--elements", "all", "--start", "0.2", "--end", "0.8"}},
      {"spatial", {"--nodes", "all", "--elements", "all"}},
  };
  for (const GoldenCase& golden : cases) {
    SCOPED_TRACE(golden.name);
    TempDir out;
    const std::string name = golden.name;
    const std::string files[] = {name + ".rez", name + "-peaks.txt", name + ".csv", name + ".svg"};
    std::vector<std::string> arguments = {"--workdir", (kTestsDir / "workdirs" / name).string(),
                                          "--report",  (out.path / files[0]).string(),
                                          "--peaks",   (out.path / files[1]).string(),
                                          "--csv",     (out.path / files[2]).string(),
                                          "--plot",    (out.path / files[3]).string()};
    arguments.insert(arguments.end(), golden.arguments.begin(), golden.arguments.end());
    const ProcessResult result = runTav(arguments, out.path);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    for (const std::string& file : files) expectGolden(readFile(out.path / file), file);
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

TEST(GoldenReport, ExampleFrameMatchesTheCommittedReports) {
  TempDir work;
  const std::string command = std::string("'") + TAV_MAKE_WORKDIR + "' --steps 601 '" +
                              work.path.string() + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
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
  for (const GoldenCase& golden : cases) checkGolden(golden, work.path);
}

}  // namespace
}  // namespace tav::testing
