#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "model/text_util.h"
#include "platform/case_match.h"
#include "platform/file_system.h"

namespace tav {

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return path;
    buffer.resize(buffer.size() * 2);
  }
  std::string cwd(buffer.data());
  if (path.empty() || path == ".") return cwd;
  std::string_view rest(path);
  if (rest.substr(0, 2) == "./") rest.remove_prefix(2);
  return joinPath(cwd, std::string(rest));
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool isSameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::optional<std::string> fileIdentity(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

bool isSameEntryName(const std::string& a, const std::string& b) {
  return a == b;
}

Expected<std::optional<std::string>> findIgnoringCase(const std::string& dir,
                                                      const std::string& name) {
  const std::string exact = joinPath(dir, name);
  if (isFile(exact) || isDirectory(exact)) return std::optional<std::string>(exact);
  DIR* stream = opendir(dir.empty() ? "." : dir.c_str());
  if (stream == nullptr) return std::optional<std::string>();
  std::vector<std::string> matches;
  while (const dirent* entry = readdir(stream)) {
    if (equalIgnoringAsciiCase(name, entry->d_name)) matches.emplace_back(entry->d_name);
  }
  closedir(stream);
  return pickCaseMatch(dir, name, std::move(matches));
}

Expected<InputFile> openInput(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{lastSystemError(), 1};
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    return Error{"is a directory", 1};
  }
  return InputFile{fd, path};
}

int64_t readAt(const InputFile& file, uint64_t offset, void* buffer, std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(static_cast<int>(file.handle), bytes + done, size - done,
                              static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<int64_t>(done);
}

int64_t fileSize(const InputFile& file) {
  struct stat info {};
  if (fstat(static_cast<int>(file.handle), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

namespace {

// Looking a page up in the cache costs about this fraction of a system call.
constexpr uint64_t kPagesPerCall = 32;

// Tells which pages of a stretch of a file are in the system's cache, through a mapping that is
// never touched: all pages with one call when few are looked at per range, else page by page.
struct CachedPages {
  void* base = MAP_FAILED;
  std::size_t length = 0;
  uint64_t start = 0, page = 0;
  std::vector<unsigned char> all;  ///< one flag per page when looked up at once

  CachedPages(int fd, uint64_t from, std::size_t span, uint64_t pageBytes)
      : length(span), start(from), page(pageBytes) {
    base = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start));
  }
  CachedPages(const CachedPages&) = delete;
  CachedPages& operator=(const CachedPages&) = delete;
  ~CachedPages() {
    if (base != MAP_FAILED) munmap(base, length);
  }

  /// Looks up all pages at once when that is cheaper than two calls for each of `ranges`.
  void lookUpAll(std::size_t ranges) {
    const uint64_t pages = (length + page - 1) / page;
    if (base == MAP_FAILED || pages > 2 * kPagesPerCall * ranges) return;
    all.resize(pages);
    if (mincore(base, length, all.data()) != 0) all.clear();
  }

  /// True when the page holding the byte at `offset` is known to be cached.
  bool holds(uint64_t offset) {
    const uint64_t index = (offset - start) / page;
    if (!all.empty()) return (all[index] & 1) != 0;
    unsigned char flag = 0;
    return base != MAP_FAILED && mincore(static_cast<char*>(base) + index * page, 1, &flag) == 0 &&
           (flag & 1) != 0;
  }
};

}  // namespace

// Ranges already in the cache are not asked for again: on files that are in memory, asking
// costs more than the reads it would save. Only the ends of a range are looked at, as the system
// caches what it reads in runs.
void prefetchRanges(const InputFile& file, const std::vector<FileRange>& ranges) {
#if defined(POSIX_FADV_WILLNEED)
  if (ranges.empty()) return;
  const int fd = static_cast<int>(file.handle);
  const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const uint64_t start = ranges.front().offset - ranges.front().offset % page;
  const uint64_t end = ranges.back().offset + ranges.back().length;
  if (end <= start) return;
  CachedPages cached(fd, start, static_cast<std::size_t>(end - start), page);
  // Both ends of the stretch cached: the file is in memory here, as in most runs.
  if (cached.holds(start) && cached.holds(end - 1)) return;
  cached.lookUpAll(ranges.size());
  for (const FileRange& range : ranges) {
    if (cached.holds(range.offset) && cached.holds(range.offset + range.length - 1)) continue;
    // The system queues the reads and returns; a refused hint costs nothing but the call.
    posix_fadvise(fd, static_cast<off_t>(range.offset), static_cast<off_t>(range.length),
                  POSIX_FADV_WILLNEED);
  }
#else
  static_cast<void>(file);
  static_cast<void>(ranges);
#endif
}

Status mapView(const InputFile& file, uint64_t offset, std::size_t length, MappedView& view) {
  unmapView(view);
  const auto page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const uint64_t start = offset - offset % page;
  const std::size_t span = length + static_cast<std::size_t>(offset - start);
  void* base = mmap(nullptr, span, PROT_READ, MAP_SHARED, static_cast<int>(file.handle),
                    static_cast<off_t>(start));
  if (base == MAP_FAILED) return Error{lastSystemError(), 1};
  holdMapping(view, base, span, start, offset);
  return {};
}

void unmapView(MappedView& view) {
  if (view.base != nullptr) munmap(view.base, view.baseLength);
  view.base = nullptr;
  view.bytes = nullptr;
  view.length = 0;
}

namespace {

// Reading a mapped page that no longer exists raises SIGBUS; only async-signal-safe calls here.
void mappedFileShrank(int) {
  static constexpr char kMessage[] =
      "tav: a result file became shorter while it was being read (another program changed "
      "it); the report is incomplete\n";
  const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  static_cast<void>(written);
  _exit(1);
}

}  // namespace

void endRunWhenAMappedFileShrinks() {
  struct sigaction action {};
  action.sa_handler = mappedFileShrank;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
}

void closeInput(InputFile& file) {
  if (file.handle >= 0) close(static_cast<int>(file.handle));
  file.handle = -1;
}

Expected<OutputFile> openOutput(const std::string& path) {
  // An existing file is opened as it is; only a missing one is created, so that a run refused
  // later can tell what to remove.
  bool created = false;
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created = fd >= 0;
  }
  if (fd < 0) return Error{lastSystemError(), 1};
  // A file system without locks leaves the file unlocked.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    close(fd);
    return Error{kOutputInUse, 1};
  }
  return OutputFile{fd, path, created};
}

Status emptyOutput(OutputFile& file) {
  struct stat info {};
  const int fd = static_cast<int>(file.handle);
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && ftruncate(fd, 0) != 0) {
    return Error{lastSystemError(), 1};
  }
  return {};
}

void abandonOutput(OutputFile& file) {
  if (file.handle < 0) return;
  // Removed while still held, so that no other run can have taken it in between.
  if (file.created) unlink(file.path.c_str());
  close(static_cast<int>(file.handle));
  file.handle = -1;
}

Expected<OutputFile> openStandardOutput() {
  const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return Error{lastSystemError(), 1};
  return OutputFile{fd, "standard output", false};
}

Status writeAll(OutputFile& file, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(static_cast<int>(file.handle), data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return Error{put < 0 ? lastSystemError() : "no data written", 1};
    data += put;
    size -= static_cast<std::size_t>(put);
    file.written += static_cast<uint64_t>(put);
  }
  return {};
}

Status truncateOutput(OutputFile& file, uint64_t size) {
  const int fd = static_cast<int>(file.handle);
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return Error{"not a regular file", 1};
  if (ftruncate(fd, static_cast<off_t>(size)) != 0 ||
      lseek(fd, static_cast<off_t>(size), SEEK_SET) < 0) {
    return Error{lastSystemError(), 1};
  }
  file.written = size;
  return {};
}

Status closeOutput(OutputFile& file) {
  if (file.handle < 0) return {};
  const int result = close(static_cast<int>(file.handle));
  file.handle = -1;
  if (result != 0) return Error{lastSystemError(), 1};
  return {};
}

namespace {

// The GNU strerror_r returns its text, which may lie outside the buffer; the POSIX one fills it.
[[maybe_unused]] const char* errorTextOf(int result, const char* buffer) {
  return result == 0 ? buffer : "unknown error";
}
[[maybe_unused]] const char* errorTextOf(const char* text, const char*) {
  return text;
}

}  // namespace

std::string systemErrorText(int code) {
  char buffer[256] = "";
  return errorTextOf(strerror_r(code, buffer, sizeof buffer), buffer);
}

std::string lastSystemError() {
  return systemErrorText(errno);
}

}  // namespace tav
