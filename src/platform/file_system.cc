/*
 * Builds the native FileSystem record once by wrapping each free function of the platform layer in
 * a lambda, and reads whole files through any FileSystem. The lambdas that open files stamp each
 * opened file with the native record, so later reads, writes and closes use the same operations.
 * readWholeFile reads in 64 KiB chunks at rising offsets until it gets a short read. readInputFile
 * gives the same read the file layer's error form, with a unit and a path.
 */
#include "platform/file_system.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "model/file_errors.h"
#include "model/utf8_path.h"

namespace tav {

namespace {

FileSystem makeNativeFileSystem() {
  FileSystem files;
  // An empty path counts as no directory and is never passed to isDirectory.
  files.isDirectory = [](const std::string& path) { return !path.empty() && isDirectory(path); };
  files.isInputFile = [](const std::string& path) {
    // With an error_code, a missing file or a failed status check yields false instead of
    // throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(utf8Path(path), error);
  };
  files.findIgnoringCase = [](const std::string& dir, const std::string& name) {
    return findIgnoringCase(dir, name);
  };
  files.openInput = [](const std::string& path) {
    auto file = openInput(path);
    // Only a successful open is stamped; an error passes through unchanged.
    if (file) file->system = &nativeFileSystem();
    return file;
  };
  files.readAt = [](const InputFile& file, uint64_t offset, void* buffer, std::size_t size) {
    return readAt(file, offset, buffer, size);
  };
  files.fileSize = [](const InputFile& file) { return fileSize(file); };
  files.prefetchRanges = [](const InputFile& file, const std::vector<FileRange>& ranges) {
    prefetchRanges(file, ranges);
  };
  files.mapView = [](const InputFile& file, uint64_t offset, std::size_t length, MappedView& view) {
    return mapView(file, offset, length, view);
  };
  files.closeInput = [](InputFile& file) { closeInput(file); };
  files.lastError = [] { return lastSystemError(); };
  files.openOutput = [](const std::string& path) {
    auto file = openOutput(path);
    if (file) file->system = &nativeFileSystem();
    return file;
  };
  files.openStandardOutput = [] {
    auto file = openStandardOutput();
    if (file) file->system = &nativeFileSystem();
    return file;
  };
  files.emptyOutput = [](OutputFile& file) { return emptyOutput(file); };
  files.abandonOutput = [](OutputFile& file) { abandonOutput(file); };
  files.writeAll = [](OutputFile& file, const char* data, std::size_t size) {
    return writeAll(file, data, size);
  };
  files.truncateOutput = [](OutputFile& file, uint64_t size) { return truncateOutput(file, size); };
  files.closeOutput = [](OutputFile& file) { return closeOutput(file); };
  return files;
}

}  // namespace

const FileSystem& nativeFileSystem() {
  // The function-local static is built once, on the first call, and lives until the program ends;
  // the lambdas above take its address when they open a file.
  static const FileSystem files = makeNativeFileSystem();
  return files;
}

Expected<std::string> readWholeFile(
    const FileSystem& files, const std::string& path,
    const std::function<Error(const std::string& what, const std::string& reason)>& failure) {
  auto file = files.openInput(path);
  if (!file) return failure("cannot open", file.error().message);
  std::string text;
  std::array<char, 1 << 16> buffer{};
  while (true) {
    // The offset is the count of bytes read so far, so each chunk continues where the last one
    // ended. For a 150000-byte file, the reads at 0 and 65536 return 65536 each, and the read at
    // 131072 returns 18464, which ends the loop.
    const int64_t got = files.readAt(*file, text.size(), buffer.data(), buffer.size());
    if (got < 0) {
      // The reason is taken before the file is closed, while it still describes the failed read.
      Error error = failure("read error", files.lastError());
      files.closeInput(*file);
      return error;
    }
    text.append(buffer.data(), static_cast<std::size_t>(got));
    // A read shorter than the buffer marks the end of the file, so a file whose size is a multiple
    // of 65536 takes one more read, which returns 0.
    if (static_cast<std::size_t>(got) < buffer.size()) break;
  }
  files.closeInput(*file);
  return text;
}

Expected<std::string> readInputFile(const FileSystem& files, const std::string& path, int unit) {
  return readWholeFile(files, path, [&](const std::string& what, const std::string& reason) {
    // The lambda holds path and unit by reference; readWholeFile calls it only before it returns,
    // so both are still alive.
    return fileError(what, unit, path, reason);
  });
}

}  // namespace tav
