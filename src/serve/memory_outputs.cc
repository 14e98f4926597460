/*
 * Builds a FileSystem whose inputs are the native ones and whose outputs are strings in `files`.
 * Each handle is the address of its string in the map, which stays valid while other paths are
 * added or erased. Writes past `room` bytes fail the way a full disk does.
 */
#include "serve/memory_outputs.h"

#include <algorithm>

namespace tav {

namespace {

std::string& bytesOf(const OutputFile& output) {
  return *reinterpret_cast<std::string*>(output.handle);
}

}  // namespace

MemoryOutputs::MemoryOutputs(std::size_t limit) : room(limit), system(nativeFileSystem()) {
  system.openOutput = [this](const std::string& path) -> Expected<OutputFile> {
    std::lock_guard<std::mutex> held(lock);
    const bool created = files.count(path) == 0;
    std::string& bytes = files[path];
    // Reopening an existing path reuses its bytes and marks it as not created, so abandoning it
    // later keeps the entry.
    return OutputFile{reinterpret_cast<intptr_t>(&bytes), path, created, 0, &system};
  };
  system.openStandardOutput = []() -> Expected<OutputFile> {
    return Error{"a download has no standard output", 1};
  };
  system.emptyOutput = [](OutputFile& output) -> Status {
    bytesOf(output).clear();
    return {};
  };
  system.abandonOutput = [this](OutputFile& output) {
    if (output.handle == -1) return;
    std::lock_guard<std::mutex> held(lock);
    if (output.created) files.erase(output.path);
    output.handle = -1;
  };
  system.writeAll = [this](OutputFile& output, const char* data, std::size_t size) -> Status {
    std::string& bytes = bytesOf(output);
    const auto at = static_cast<std::size_t>(output.written);
    // Writes are cut at `room`. With room 1 MiB and 1,000 bytes written, a 1,048,576-byte write
    // takes 1,047,576 bytes and then fails.
    const std::size_t taken = at >= room ? 0 : std::min(size, room - at);
    // Pads with NUL bytes when `written` lies beyond the current end, as it can after
    // truncateOutput.
    bytes.resize(std::max(bytes.size(), at));
    bytes.replace(at, taken, data, taken);
    output.written += taken;
    if (taken < size) {
      return Error{"the download is larger than " + std::to_string(room >> 20) + " MiB", 1};
    }
    return {};
  };
  system.truncateOutput = [](OutputFile& output, uint64_t size) -> Status {
    std::string& bytes = bytesOf(output);
    // Only shrinks the bytes. Asking for a larger size just moves `written`, and the next write
    // pads the gap.
    bytes.resize(std::min(bytes.size(), static_cast<std::size_t>(size)));
    output.written = size;
    return {};
  };
  system.closeOutput = [](OutputFile& output) -> Status {
    output.handle = -1;
    return {};
  };
}

}  // namespace tav
