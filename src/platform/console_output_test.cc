#include "platform/console_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dialogs/dialog_facility.h"
#include "work_dir_fixture.h"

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
  EXPECT_EQ(contentOf(err), "\r step 1 (10%)\r step 2 (20%)\nend-of-file during read\n"
                            "\r step 3 (30%)\n\r step 4 (40%)\r                              \r");
  EXPECT_EQ(contentOf(out), " * note\n");
  std::fclose(out);
  std::fclose(err);
}

// The batch run's record answers every operation a stage may call: none is left empty.
TEST(ConsoleOutput, PlatformRecordAnswersEveryOperation) {
  testing::TempDir dir;
  testing::writeFile(dir.path / "COMDIN.DAT", "x");
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_TRUE(out != nullptr && err != nullptr);
  ConsoleOutput console{.out = out, .err = err, .progressShown = false, .lost = {}};
  const Platform platform = consolePlatform(console);
  platform.writeLine("line");
  platform.writeText("text ");
  platform.errorLine("error");
  EXPECT_EQ(platform.messageBox("TAV Message", "refused"), MessageBoxAnswer::cancel);
  platform.setTitle("Marivelto Info");
  EXPECT_FALSE(platform.chooseFile(FileRequest{}).accepted);
  EXPECT_TRUE(platform.currentDirectory().has_value());
  EXPECT_TRUE(platform.directoryExists(dir.path.string()));
  DialogRecord dialog;
  EXPECT_FALSE(platform.runModal(dialog));
  EXPECT_FALSE(platform.showModeless(dialog));
  platform.updateControl(dialog, 1);
  platform.closeDialog(dialog);
  EXPECT_EQ(platform.interruption(), 0);
  EXPECT_TRUE(platform.readLine && platform.waitForKey && platform.setCurrentDirectory);
  EXPECT_EQ(contentOf(out), "line\ntext ");
  EXPECT_EQ(contentOf(err), "error\nrefused\n");
  std::fclose(out);
  std::fclose(err);
}

}  // namespace
}  // namespace tav
