#pragma once
// The file system seam: paths, existence, identity and raw file access. One source file per
// platform implements it (file_system-posix.cc, file_system-win32.cc).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/error.h"

namespace tav {

struct FileSystem;

/// An open file for positioned reads.
struct InputFile {
  intptr_t handle = -1;
  std::string path;                    ///< full path, for messages
  const FileSystem* system = nullptr;  ///< the file system that opened it, which reads it
};

/// An open file for sequential writes.
struct OutputFile {
  intptr_t handle = -1;
  std::string path;
  bool created = false;  ///< made by this run, so a refused run removes it again
  uint64_t written = 0;  ///< bytes written through writeAll, also by one that failed part-way
  const FileSystem* system = nullptr;  ///< the file system that opened it, which writes it
};

/// The path made absolute against the current directory (no link resolution).
std::string absolutePath(const std::string& path);

/// dir and name joined with the platform's separator (none added when dir ends with one).
std::string joinPath(const std::string& dir, const std::string& name);

/// True when a directory exists at path.
bool isDirectory(const std::string& path);

/// True when something that is not a directory exists at path.
bool isFile(const std::string& path);

/// True when both paths name the same existing file (links and spellings resolved).
bool isSameFile(const std::string& a, const std::string& b);

/// The identity of an existing file, the same for every path that names it (links and spellings
/// resolved): its device and file number as text; nothing when it cannot be had.
std::optional<std::string> fileIdentity(const std::string& path);

/// True when two names of entries of one folder name the same entry, as the file system
/// compares names (ignoring letter case where it does).
bool isSameEntryName(const std::string& a, const std::string& b);

/// The entry of dir whose name equals `name` ignoring letter case; the exact spelling wins, and
/// an ambiguous match is an error. nullopt when none exists.
Expected<std::optional<std::string>> findIgnoringCase(const std::string& dir,
                                                      const std::string& name);

/// Opens an existing file for reading.
Expected<InputFile> openInput(const std::string& path);

/// Reads up to `size` bytes at `offset`; returns the count read (less only at the end of the file)
/// or -1 on a read error.
int64_t readAt(const InputFile& file, uint64_t offset, void* buffer, std::size_t size);

/// Size of an open file in bytes, or -1.
int64_t fileSize(const InputFile& file);

/// Bytes [offset, offset + length) of a file.
struct FileRange {
  uint64_t offset = 0;
  uint64_t length = 0;
};

/// Asks the system to start fetching the ranges (ascending, within the file) into its cache and
/// returns without waiting, so that later reads or mapped views find them there. Only a hint:
/// nothing fails, and a system without the means ignores it.
void prefetchRanges(const InputFile& file, const std::vector<FileRange>& ranges);

/// A read-only mapping of bytes [offset, offset + length) of an input file; unmapped when it is
/// replaced or goes out of scope.
struct MappedView {
  const unsigned char* bytes = nullptr;  ///< the byte at `offset`
  uint64_t offset = 0;
  std::size_t length = 0;
  void* base = nullptr;  ///< the mapping as the system made it, from an aligned offset
  std::size_t baseLength = 0;

  MappedView() = default;
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;
  MappedView(MappedView&& other) noexcept { *this = std::move(other); }
  MappedView& operator=(MappedView&& other) noexcept;
  ~MappedView();
};

/// Maps `length` bytes of the file from `offset`, all within the file, replacing what `view`
/// held; an error where the file or the platform maps no files (the caller reads instead).
Status mapView(const InputFile& file, uint64_t offset, std::size_t length, MappedView& view);

/// Unmaps the view, if it holds a mapping.
void unmapView(MappedView& view);

/// Gives the view a mapping the system made of `span` bytes from the aligned offset `start`, for
/// the bytes from `offset`.
inline void holdMapping(MappedView& view, void* base, std::size_t span, uint64_t start,
                        uint64_t offset) {
  view.base = base;
  view.baseLength = span;
  view.bytes = static_cast<const unsigned char*>(base) + (offset - start);
  view.offset = offset;
  view.length = span - static_cast<std::size_t>(offset - start);
}

/// From now on, a mapped file that another program shortens under the run ends the process
/// with a message and exit status 1 instead of a crash. Called once, by the program, before it
/// maps result files.
void endRunWhenAMappedFileShrinks();

inline MappedView& MappedView::operator=(MappedView&& other) noexcept {
  if (this != &other) {
    unmapView(*this);
    bytes = std::exchange(other.bytes, nullptr);
    offset = std::exchange(other.offset, 0);
    length = std::exchange(other.length, 0);
    base = std::exchange(other.base, nullptr);
    baseLength = std::exchange(other.baseLength, 0);
  }
  return *this;
}

inline MappedView::~MappedView() {
  unmapView(*this);
}

void closeInput(InputFile& file);

/// The file operations by which a run finds and reads its input files and writes its outputs,
/// each a plain callable: the system's own (nativeFileSystem) in the program, an in-memory one in
/// tests, so that read and write faults are made the same way on every platform. A file it opens
/// names it (InputFile::system, OutputFile::system), so whoever reads or writes the file does so
/// through the same record. The output operations behave as the free functions of the same names.
struct FileSystem {
  std::function<bool(const std::string& path)> isDirectory;
  /// True when path names a regular file, or a link to one: the one rule for "an input file is
  /// present" (a folder cannot be read, a pipe or a device may never end).
  std::function<bool(const std::string& path)> isInputFile;
  std::function<Expected<std::optional<std::string>>(const std::string& dir,
                                                     const std::string& name)>
      findIgnoringCase;
  std::function<Expected<InputFile>(const std::string& path)> openInput;
  std::function<int64_t(const InputFile& file, uint64_t offset, void* buffer, std::size_t size)>
      readAt;
  std::function<int64_t(const InputFile& file)> fileSize;
  std::function<void(const InputFile& file, const std::vector<FileRange>& ranges)> prefetchRanges;
  std::function<Status(const InputFile& file, uint64_t offset, std::size_t length,
                       MappedView& view)>
      mapView;
  std::function<void(InputFile& file)> closeInput;
  /// Why the last read or size query of this thread failed.
  std::function<std::string()> lastError;

  std::function<Expected<OutputFile>(const std::string& path)> openOutput;
  std::function<Expected<OutputFile>()> openStandardOutput;
  std::function<Status(OutputFile& file)> emptyOutput;
  std::function<void(OutputFile& file)> abandonOutput;
  std::function<Status(OutputFile& file, const char* data, std::size_t size)> writeAll;
  std::function<Status(OutputFile& file, uint64_t size)> truncateOutput;
  std::function<Status(OutputFile& file)> closeOutput;
};

/// The system's file operations: the free functions of this header.
const FileSystem& nativeFileSystem();

/// The whole content of an input file, read through its file system; the file layer's report,
/// with the unit, the path and the system's reason, when it cannot be opened or read.
Expected<std::string> readInputFile(const FileSystem& files, const std::string& path, int unit);

/// The whole content of any file, read through its file system; `failure` makes the error from
/// what failed ("cannot open", "read error") and the system's reason.
Expected<std::string> readWholeFile(
    const FileSystem& files, const std::string& path,
    const std::function<Error(const std::string& what, const std::string& reason)>& failure);

/// Why an output file is refused while another process writes it.
inline constexpr char kOutputInUse[] = "another run or program is writing it";

/// Opens the file for writing from its start, creating it when it does not exist, and holds it
/// exclusively until it is closed; an existing file keeps its bytes and its modification time
/// until emptyOutput. A file that another run holds is refused (kOutputInUse) and left as it is.
Expected<OutputFile> openOutput(const std::string& path);

/// Empties a file that openOutput opened; a device or a pipe is written as it is.
Status emptyOutput(OutputFile& file);

/// Closes a file that openOutput opened and removes it again if it was created: what a refused
/// run leaves behind is what was there before.
void abandonOutput(OutputFile& file);

/// The process's standard output as a file to write to; closing it leaves standard output open.
Expected<OutputFile> openStandardOutput();

/// Writes all bytes; an error text on failure. `written` counts the bytes that went out.
Status writeAll(OutputFile& file, const char* data, std::size_t size);

/// Cuts a regular file back to its first `size` bytes and goes on writing there; an error for
/// a device or a pipe, whose bytes cannot be taken back.
Status truncateOutput(OutputFile& file, uint64_t size);

/// Closes the file; an error when the last data could not be stored.
Status closeOutput(OutputFile& file);

/// The text of the last operating-system error; safe on any thread.
std::string lastSystemError();

/// The text of a C runtime error number (an `errno` value); safe on any thread.
std::string systemErrorText(int code);

}  // namespace tav
