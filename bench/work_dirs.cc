#include "work_dirs.h"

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

}  // namespace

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
  std::vector<char> buffer(std::size_t{8} << 20);
  for (const char* name : {"U01.unf", "U2.unf", "el.unf"}) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    if (!in) return Error{"cannot read " + dir + "/" + name, 1};
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
      bytes += static_cast<double>(in.gcount());
    }
  }
  return bytes;
}

}  // namespace tav::bench
