/*
 * Tests the native file functions on real files in a temporary folder: case-insensitive lookup,
 * error texts on several threads at once, file identity through links, and mapped views. Each test
 * creates its files with writeFile inside a TempDir. The mapping test checks a death path: once
 * the file shrinks, reading a mapped page past the new end must end the process with status 1 and
 * the shrink message.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "work_dir_fixture.h"

namespace tav {
namespace {

using testing::TempDir;
using testing::writeFile;

TEST(FindIgnoringCase, PrefersTheExactSpellingAndRefusesAmbiguity) {
  TempDir dir;
  const std::string path = dir.path.string();
  writeFile(dir.path / "U01.UNF", "a");
  // Only U01.UNF exists, so the lowercase name can find it only by ignoring case.
  auto found = findIgnoringCase(path, "u01.unf");
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(**found, joinPath(path, "U01.UNF"));
  writeFile(dir.path / "U01.unf", "b");
  // Two entries now match the name when case is ignored, and neither spells it exactly, so the
  // lookup is an error.
  EXPECT_FALSE(findIgnoringCase(path, "u01.unf").ok());
  writeFile(dir.path / "u01.unf", "c");
  // An entry with the exact spelling settles the ambiguity in its own favor.
  EXPECT_EQ(**findIgnoringCase(path, "u01.unf"), joinPath(path, "u01.unf"));
  // A name without an entry gives a successful result that holds nullopt, not an error.
  EXPECT_FALSE(findIgnoringCase(path, "el.unf")->has_value());
}

// The reading threads ask for the system's texts at the same time: each gets its own.
TEST(SystemErrorText, GivesEachThreadTheTextOfItsOwnCode) {
  // Even an unnamed code such as 99999 must get its own text, one that carries the number.
  const std::vector<std::pair<int, std::string>> cases = {
      {ENOENT, "No such file or directory"},
      {ENOSPC, "No space left on device"},
      {EPIPE, "Broken pipe"},
      {99999, "Unknown error 99999"},
  };
  std::vector<std::thread> threads;
  // Each thread counts only into its own slot, so the counts need no lock.
  std::vector<int> wrong(cases.size(), 0);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    threads.emplace_back([&cases, &wrong, i] {
      // Two thousand rounds on each thread make overlapping calls likely, so a result shared
      // between threads would show up as a wrong text.
      for (int round = 0; round < 2000; ++round) {
        if (systemErrorText(cases[i].first) != cases[i].second) ++wrong[i];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(wrong[i], 0) << cases[i].second;
}

TEST(IsSameFile, SeesThroughLinksAndSpellings) {
  TempDir dir;
  writeFile(dir.path / "comdin.dat", "x");
  std::filesystem::create_symlink(dir.path / "comdin.dat", dir.path / "link");
  std::filesystem::create_hard_link(dir.path / "comdin.dat", dir.path / "hard");
  const std::string model = (dir.path / "comdin.dat").string();
  // A symbolic link, a hard link and a path with a "." component must each name the same file as
  // model.
  EXPECT_TRUE(isSameFile(model, (dir.path / "link").string()));
  EXPECT_TRUE(isSameFile(model, (dir.path / "hard").string()));
  EXPECT_TRUE(isSameFile(model, (dir.path / "." / "comdin.dat").string()));
  // A path to nothing gives false rather than an error.
  EXPECT_FALSE(isSameFile(model, (dir.path / "missing").string()));
}

// A view shows the file's bytes from any offset; a mapped file that another program shortens
// under the run ends it with a message and status 1, not a crash.
TEST(MapView, ShowsTheBytesAndEndsTheRunWhenTheFileShrinks) {
  TempDir dir;
  const auto path = dir.path / "el.unf";
  // Three 64 KiB blocks hold i % 253, a pattern that does not line up with the block size, so a
  // view at a wrong offset shows.
  std::string bytes(3 * 65536, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 253);
  writeFile(path, bytes);
  auto file = openInput(path.string());
  ASSERT_TRUE(file);
  MappedView view;
  // The view starts 10 bytes into the second block, an offset that is not page-aligned, so
  // holdMapping has to add the gap between the aligned start and the offset.
  ASSERT_TRUE(mapView(*file, 65536 + 10, 2 * 65536 - 10, view).ok());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.bytes), view.length),
            bytes.substr(65536 + 10));
  // The file is cut to 100 bytes while it is still mapped.
  std::filesystem::resize_file(path, 100);
  // EXPECT_EXIT runs the block in a child process, where the handler is installed before the read.
  EXPECT_EXIT(
      {
        endRunWhenAMappedFileShrinks();
        const volatile unsigned char* beyond = view.bytes + 65536;
        static_cast<void>(*beyond);
      },
      ::testing::ExitedWithCode(1), "became shorter while it was being read");
  closeInput(*file);
}

}  // namespace
}  // namespace tav
