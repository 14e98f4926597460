#include "front_end/terminal/system_operations.h"

#include <gtest/gtest.h>

#include "work_dir_fixture.h"

namespace tav::terminal {
namespace {

// The work-directory choice asks the process's own file system; the input files are found in
// any letter case.
TEST(SystemOperations, AnswerFromTheFileSystem) {
  testing::TempDir dir;
  testing::writeFile(dir.path / "COMDIN.DAT", "x");
  Desktop desktop;
  fillFileSystemOperations(desktop);
  EXPECT_TRUE(desktop.currentDirectory().has_value());
  EXPECT_TRUE(desktop.directoryExists(dir.path.string()));
  EXPECT_FALSE(desktop.directoryExists((dir.path / "COMDIN.DAT").string()));
  EXPECT_FALSE(desktop.directoryExists(""));
  EXPECT_TRUE(desktop.fileExists((dir.path / "comdin.dat").string()));
  EXPECT_FALSE(desktop.fileExists((dir.path / "el.unf").string()));
  EXPECT_FALSE(desktop.fileExists(dir.path.string() + "/"));
}

}  // namespace
}  // namespace tav::terminal
