// The ground record read through the file-system record: its faults reach the run as errors
// naming the file, and its lines are read as the steps' values.

#include "driver/spectra_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_file_system.h"

namespace tav::testing {
namespace {

constexpr char kRecord[] = "/work/ground.txt";

// A record longer than one read of the file layer, so the fault can fall between two reads.
std::string longRecord() {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += std::to_string(i % 7) + ".25\r\n";
  return text + "\n\n";  // blank lines at the end move no value
}

TEST(GroundRecord, ReadsThroughTheFileSystemAndReportsItsFaults) {
  MemoryFileSystem memory;
  memory.entries[kRecord].bytes = longRecord();
  auto whole = readGroundRecord(memory.files, kRecord, 0.01, 0, 19999);
  ASSERT_TRUE(whole.ok()) << whole.error().message;
  EXPECT_EQ(whole->size(), 20000u);
  EXPECT_EQ((*whole)[19999], 19999 % 7 + 0.25);

  struct Fault {
    void (*make)(MemoryFile&);
    std::string message;
  };
  const std::vector<Fault> faults = {
      {[](MemoryFile& f) { f.readsBeforeError = 1; },
       "ground record /work/ground.txt: read error: Input/output error"},
      {[](MemoryFile& f) { f.openError = "Permission denied"; },
       "ground record /work/ground.txt: cannot open: Permission denied"},
  };
  for (const Fault& fault : faults) {
    MemoryFileSystem failing;
    failing.entries[kRecord].bytes = longRecord();
    fault.make(failing.entries[kRecord]);
    auto read = readGroundRecord(failing.files, kRecord, 0.01, 0, 19999);
    ASSERT_FALSE(read.ok()) << fault.message;
    EXPECT_EQ(read.error().message, fault.message);
    EXPECT_EQ(read.error().exitStatus, 1);
    EXPECT_FALSE(failing.entries[kRecord].open) << "closed again";
  }
}

// The option names a component and a file; a blank or missing file name is refused, as is a
// component the model lacks.
TEST(GroundOption, TakesAComponentAndAFileName) {
  struct Case {
    const char* text;
    int components;
    bool accepted;
  };
  for (const Case& c : {Case{"Y=g.txt", 3, true}, Case{" Z =g.txt ", 3, true},
                        Case{"Y= ", 3, false}, Case{"Y=", 3, false}, Case{"Y", 3, false},
                        Case{"Z=g.txt", 2, false}, Case{"=g.txt", 3, false}}) {
    auto read = parseGroundOption(c.text, c.components);
    EXPECT_EQ(read.ok(), c.accepted) << "'" << c.text << "'";
    if (!read.ok()) {
      EXPECT_EQ(read.error().exitStatus, 2) << c.text;
    }
  }
}

}  // namespace
}  // namespace tav::testing
