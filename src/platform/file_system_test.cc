#include "platform/file_system.h"

#include <gtest/gtest.h>

#include "work_dir_fixture.h"

namespace tav {
namespace {

using testing::TempDir;
using testing::writeFile;

TEST(FindIgnoringCase, PrefersTheExactSpellingAndRefusesAmbiguity) {
  TempDir dir;
  const std::string path = dir.path.string();
  writeFile(dir.path / "U01.UNF", "a");
  auto found = findIgnoringCase(path, "u01.unf");
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(**found, joinPath(path, "U01.UNF"));
  writeFile(dir.path / "U01.unf", "b");
  EXPECT_FALSE(findIgnoringCase(path, "u01.unf").ok());
  writeFile(dir.path / "u01.unf", "c");
  EXPECT_EQ(**findIgnoringCase(path, "u01.unf"), joinPath(path, "u01.unf"));
  EXPECT_FALSE(findIgnoringCase(path, "el.unf")->has_value());
}

TEST(IsSameFile, SeesThroughLinksAndSpellings) {
  TempDir dir;
  writeFile(dir.path / "comdin.dat", "x");
  std::filesystem::create_symlink(dir.path / "comdin.dat", dir.path / "link");
  std::filesystem::create_hard_link(dir.path / "comdin.dat", dir.path / "hard");
  const std::string model = (dir.path / "comdin.dat").string();
  EXPECT_TRUE(isSameFile(model, (dir.path / "link").string()));
  EXPECT_TRUE(isSameFile(model, (dir.path / "hard").string()));
  EXPECT_TRUE(isSameFile(model, (dir.path / "." / "comdin.dat").string()));
  EXPECT_FALSE(isSameFile(model, (dir.path / "missing").string()));
}

}  // namespace
}  // namespace tav
