#include "work_dirs.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "child_run.h"

namespace tav::bench {
namespace {

std::string joined(const std::vector<std::string>& options) {
  std::string text;
  for (const std::string& option : options) text += option + "\n";
  return text;
}

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr const char* kResultFiles[] = {"U01.unf", "U2.unf", "el.unf"};

// Pages of the open file that are in the page cache; -1 when that cannot be told.
int64_t cachedPages(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return -1;
  if (info.st_size == 0) return 0;
  const auto length = static_cast<std::size_t>(info.st_size);
  void* base = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) return -1;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((length + page - 1) / page);
  int64_t count = -1;
  if (mincore(base, length, resident.data()) == 0) {
    count = 0;
    for (const unsigned char flag : resident) count += flag & 1;
  }
  munmap(base, length);
  return count;
}

// Drops the file's clean pages (written ones are stored first); the count of pages still cached.
int64_t dropCachedPages(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  fdatasync(fd);
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  const int64_t left = cachedPages(fd);
  close(fd);
  return left;
}

}  // namespace

Status evictResultFiles(const std::string& dir) {
  for (const char* name : kResultFiles) {
    const std::string path = dir + "/" + name;
    int64_t left = dropCachedPages(path);
    if (left != 0) {
      // Pages another process maps stay; the whole clean cache is dropped only then.
      std::ofstream("/proc/sys/vm/drop_caches") << "1\n";
      left = dropCachedPages(path);
    }
    if (left != 0) {
      return Error{
          "cannot drop " + path + " from the page cache (" + std::to_string(left) + " pages left)",
          1};
    }
  }
  return {};
}

Status ensureWorkDir(const std::string& generator, const std::string& dir,
                     const std::vector<std::string>& options) {
  const std::string marker = dir + ".done";
  if (std::filesystem::is_directory(dir) && contentOf(marker) == joined(options)) return {};
  // The generator overwrites the four files of the directory; nothing else in it is touched.
  std::error_code ec;
  std::filesystem::remove(marker, ec);
  std::vector<std::string> arguments = options;
  arguments.push_back(dir);
  ChildOptions child;
  child.stdoutPath = dir + ".log";
  child.stderrPath = dir + ".err";
  auto cost = runChild(generator, arguments, child);
  if (!cost) return cost.error();
  if (cost->exitStatus != 0) {
    return Error{"the example generator failed for " + dir + ": " + contentOf(child.stderrPath), 1};
  }
  std::ofstream(marker, std::ios::binary) << joined(options);
  return {};
}

Expected<double> warmResultFiles(const std::string& dir) {
  double bytes = 0;
  // A small buffer: the memory of this process at a fork counts in the peak of each child.
  std::vector<char> buffer(std::size_t{256} << 10);
  for (const char* name : kResultFiles) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    if (!in) return Error{"cannot read " + dir + "/" + name, 1};
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
      bytes += static_cast<double>(in.gcount());
    }
  }
  return bytes;
}

}  // namespace tav::bench
