// Golden reports: the bundled example analysis, post-processed, compared byte for byte with the
// committed reports. After a reviewed change of the report, regenerate them with
//   TAV_UPDATE_GOLDEN=1 ./tav_tests --gtest_filter='GoldenReport*'

#include <gtest/gtest.h>

#include <cstdlib>

#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

struct GoldenCase {
  const char* name;
  std::vector<std::string> arguments;
};

void checkGolden(const GoldenCase& golden, const std::filesystem::path& work) {
  std::vector<std::string> arguments = {"--workdir", work.string(), "--report", "golden.rez"};
  arguments.insert(arguments.end(), golden.arguments.begin(), golden.arguments.end());
  const ProcessResult result = runTav(arguments, work);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::string report = readFile(work / "golden.rez");
  const std::filesystem::path expected =
      std::filesystem::path(TAV_SOURCE_DIR) / "tests" / "golden" / golden.name;
  if (std::getenv("TAV_UPDATE_GOLDEN") != nullptr) {
    writeFile(expected, report);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(expected)) << expected;
  EXPECT_EQ(firstDifferingLines(report, readFile(expected)), "")
      << "the report differs from " << expected;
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
