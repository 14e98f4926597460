#pragma once
// A file system held in memory, behind the same record as the system's own, so that tests make
// read faults (a file that cannot be opened, a failing or short read, a file that shrinks while
// it is read) and write faults (a write that stops at byte N, a failing close, a file that cannot
// be cut back) the same way on every platform.

#include <cstdint>
#include <map>
#include <string>

#include "platform/file_system.h"

namespace tav::testing {

/// One file and the faults it shows.
struct MemoryFile {
  std::string bytes;
  std::string openError;             ///< when set, opening fails with this reason
  int64_t readsBeforeError = -1;     ///< reads that succeed before every later one fails; -1: none
  int64_t queriesBeforeShrink = -1;  ///< reads and size queries before it shrinks; -1: never
  std::size_t shrunkSize = 0;        ///< its length once it has shrunk
  /// As an output: the bytes it takes before every write fails (a write across that byte stores
  /// the bytes before it, then fails); -1: no limit.
  int64_t room = -1;
  std::string closeError;  ///< when set, closing it fails with this reason, its bytes kept
  bool isPipe = false;     ///< it cannot be emptied or cut back, as a pipe or a device
  // What the run did to it.
  int64_t reads = 0;
  int64_t queries = 0;  ///< reads and size queries
  bool open = false;
};

/// Files by full path ('/' separated); a folder is any path above a file, and an output opened
/// anywhere is created there. `files` is the record a run is given; it reads and writes this
/// object, which must outlive it and stay where it is.
struct MemoryFileSystem {
  MemoryFileSystem();
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  std::map<std::string, MemoryFile> entries;
  MemoryFile standardOutput;  ///< what an output named "-" writes: a pipe
  FileSystem files;
  std::string lastError;
};

}  // namespace tav::testing
