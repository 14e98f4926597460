#include "front_end/terminal/system_operations.h"

#include <gtest/gtest.h>

#include "work_dir_fixture.h"

namespace tav::terminal {
namespace {

// The work-directory choice asks the process's own file system.
TEST(SystemOperations, AnswerFromTheFileSystem) {
  testing::TempDir dir;
  testing::writeFile(dir.path / "COMDIN.DAT", "x");
  Desktop desktop;
  fillFileSystemOperations(desktop);
  EXPECT_TRUE(desktop.currentDirectory().has_value());
  EXPECT_TRUE(desktop.directoryExists(dir.path.string()));
  EXPECT_FALSE(desktop.directoryExists((dir.path / "COMDIN.DAT").string()));
  EXPECT_FALSE(desktop.directoryExists(""));
}

}  // namespace
}  // namespace tav::terminal
