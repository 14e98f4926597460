#include "platform/console_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tav {
namespace {

std::string contentOf(std::FILE* stream) {
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  for (int c = 0; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
  return text;
}

// Whatever comes after a progress line starts on a line of its own; a progress line that went
// as planned is wiped.
TEST(ConsoleOutput, EndsTheProgressLineBeforeAnyOtherLine) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_TRUE(out != nullptr && err != nullptr);
  ConsoleOutput console{.out = out, .err = err, .progressShown = false, .lost = {}};
  showProgressLine(console, " step 1 (10%)");
  showProgressLine(console, " step 2 (20%)");
  writeErrorLine(console, "end-of-file during read");
  showProgressLine(console, " step 3 (30%)");
  writeConsoleLine(console, " * note");
  showProgressLine(console, " step 4 (40%)");
  clearProgressLine(console);
  EXPECT_EQ(finishConsole(console, 0), 0);
  EXPECT_EQ(contentOf(err),
            "\r step 1 (10%)\r step 2 (20%)\nend-of-file during read\n"
            "\r step 3 (30%)\n\r step 4 (40%)\r                              \r");
  EXPECT_EQ(contentOf(out), " * note\n");
  std::fclose(out);
  std::fclose(err);
}

// The batch run's record writes through the line printer and answers the interrupt question.
TEST(ConsoleOutput, PlatformRecordWritesThroughTheConsole) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_TRUE(out != nullptr && err != nullptr);
  ConsoleOutput console{.out = out, .err = err, .progressShown = false, .lost = {}};
  const Platform platform = consolePlatform(console);
  showProgressLine(console, " step 1 (10%)");
  platform.writeLine("line");
  platform.errorLine("error");
  EXPECT_EQ(platform.interruption(), 0);
  EXPECT_EQ(contentOf(out), "line\n");
  EXPECT_EQ(contentOf(err), "\r step 1 (10%)\nerror\n");
  std::fclose(out);
  std::fclose(err);
}

}  // namespace
}  // namespace tav
