/*
 * Implements the in-memory file system by filling the FileSystem record's function slots with
 * lambdas that act on the entries map. A handle is the address of a MemoryFile cast to an integer,
 * and fileOf turns it back. Reads and size queries are counted so that a file can shrink after a
 * set number of them, and reads can start failing after a set count. Writes stop at a file's room.
 * The open flag marks a file in use. An output that creates its entry removes it again if it is
 * abandoned.
 */
#include "memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "model/text_util.h"

namespace tav::testing {

namespace {

// The handle comes from the address of a map entry or of standardOutput; std::map nodes do not
// move on insertion, so the address holds until that entry is erased.
MemoryFile& fileOf(const InputFile& file) {
  return *reinterpret_cast<MemoryFile*>(file.handle);
}

MemoryFile& fileOf(const OutputFile& file) {
  return *reinterpret_cast<MemoryFile*>(file.handle);
}

constexpr char kNoSpace[] = "No space left on device";

// Stores what the file has room for at the writing position and counts it as written.
Status writeInto(OutputFile& output, const char* data, std::size_t size) {
  MemoryFile& file = fileOf(output);
  const auto at = static_cast<std::size_t>(output.written);
  std::size_t taken = size;
  if (file.room >= 0) {
    const auto room = static_cast<std::size_t>(file.room);
    // Example: room 10, written 8, size 5 gives taken 2, so two bytes are stored and the no-space
    // error follows; written 12 gives taken 0.
    taken = at >= room ? 0 : std::min(size, room - at);
  }
  // After truncateOutput, written can lie past the stored bytes; the resize pads the gap with NUL
  // bytes so that replace is never given a position beyond the end.
  file.bytes.resize(std::max(file.bytes.size(), at));
  file.bytes.replace(at, taken, data, taken);
  // Written advances only by the bytes actually stored, so a failed write leaves it at the room
  // limit.
  output.written += taken;
  if (taken < size) return Error{kNoSpace, 1};
  return {};
}

std::size_t lengthNow(const MemoryFile& file) {
  // With queriesBeforeShrink 2, the first two queries see the full length and the third and later
  // see the shrunk one.
  if (file.queriesBeforeShrink >= 0 && file.queries > file.queriesBeforeShrink) {
    // The min keeps a shrunkSize larger than the bytes from growing the file.
    return std::min(file.shrunkSize, file.bytes.size());
  }
  return file.bytes.size();
}

// The file's length now; every read and size query counts toward its shrinking.
std::size_t lengthAfterQuery(MemoryFile& file) {
  ++file.queries;
  return lengthNow(file);
}

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // A path without a slash has an empty parent; "a/b/c" gives "a/b".
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Outputs are created wherever they are opened; a file held open for writing is refused again,
// as another run's locked file is.
void addOutputOperations(MemoryFileSystem& memory) {
  FileSystem& files = memory.files;
  memory.standardOutput.isPipe = true;
  files.openOutput = [&memory](const std::string& path) -> Expected<OutputFile> {
    // The check must come before operator[], which inserts the entry.
    const bool created = memory.entries.count(path) == 0;
    MemoryFile& file = memory.entries[path];
    if (!file.openError.empty()) return Error{file.openError, 1};
    // A second open while the first is still held is refused.
    if (file.open) return Error{kOutputInUse, 1};
    file.open = true;
    // Written starts at 0, so an existing file is overwritten from its start unless emptyOutput
    // clears it first.
    return OutputFile{reinterpret_cast<intptr_t>(&file), path, created, 0, &memory.files};
  };
  files.openStandardOutput = [&memory]() -> Expected<OutputFile> {
    memory.standardOutput.open = true;
    return OutputFile{reinterpret_cast<intptr_t>(&memory.standardOutput), "standard output", false,
                      0, &memory.files};
  };
  files.emptyOutput = [](OutputFile& output) -> Status {
    MemoryFile& file = fileOf(output);
    // A pipe keeps what it took; emptying it succeeds but changes nothing.
    if (!file.isPipe) file.bytes.clear();
    return {};
  };
  files.abandonOutput = [&memory](OutputFile& output) {
    // A handle of -1 marks an output already closed or abandoned, so repeating the call does
    // nothing.
    if (output.handle == -1) return;
    fileOf(output).open = false;
    // Only an entry this open created is erased; a file that already existed stays in the map.
    if (output.created) memory.entries.erase(output.path);
    output.handle = -1;
  };
  files.writeAll = [](OutputFile& output, const char* data, std::size_t size) {
    return writeInto(output, data, size);
  };
  files.truncateOutput = [](OutputFile& output, uint64_t size) -> Status {
    MemoryFile& file = fileOf(output);
    if (file.isPipe) return Error{"not a regular file", 1};
    // This call can only shorten the file; a size past the end just moves the writing position,
    // and writeInto later pads up to it.
    file.bytes.resize(std::min(file.bytes.size(), static_cast<std::size_t>(size)));
    output.written = size;
    return {};
  };
  files.closeOutput = [](OutputFile& output) -> Status {
    if (output.handle == -1) return {};
    MemoryFile& file = fileOf(output);
    file.open = false;
    output.handle = -1;
    // The flag and handle are cleared before the error is reported, so the bytes stay and a second
    // close returns success.
    if (!file.closeError.empty()) return Error{file.closeError, 1};
    return {};
  };
}

}  // namespace

MemoryFileSystem::MemoryFileSystem() {
  files.isDirectory = [this](const std::string& path) {
    return std::any_of(entries.begin(), entries.end(), [&path](const auto& entry) {
      // A path counts as a folder when some entry starts with it plus "/"; for example "a" is a
      // folder when "a/b.txt" exists, while a path that is only a file is not.
      return entry.first.rfind(path + "/", 0) == 0;
    });
  };
  files.isInputFile = [this](const std::string& path) { return entries.count(path) > 0; };
  files.findIgnoringCase = [this](const std::string& dir, const std::string& name) {
    for (const auto& [path, file] : entries) {
      // Only entries directly inside dir can match; the substr skips dir and its slash. The first
      // match in map order wins.
      if (parentOf(path) == dir && equalIgnoringAsciiCase(path.substr(dir.size() + 1), name)) {
        return Expected<std::optional<std::string>>(std::optional<std::string>(path));
      }
    }
    return Expected<std::optional<std::string>>(std::optional<std::string>());
  };
  files.openInput = [this](const std::string& path) -> Expected<InputFile> {
    const auto found = entries.find(path);
    if (found == entries.end()) return Error{"No such file or directory", 1};
    if (!found->second.openError.empty()) return Error{found->second.openError, 1};
    found->second.open = true;
    return InputFile{reinterpret_cast<intptr_t>(&found->second), path, &files};
  };
  files.readAt = [this](const InputFile& input, uint64_t offset, void* buffer,
                        std::size_t size) -> int64_t {
    MemoryFile& file = fileOf(input);
    // The query is counted even when the read then fails.
    const std::size_t length = lengthAfterQuery(file);
    // With readsBeforeError 2, reads 0 and 1 succeed. Because a failed read does not advance the
    // count, every later read fails.
    if (file.readsBeforeError >= 0 && file.reads >= file.readsBeforeError) {
      lastError = "Input/output error";
      return -1;
    }
    ++file.reads;
    // An offset at or past the current, possibly shrunk, length reads nothing, as at end of file.
    if (offset >= length) return 0;
    const std::size_t got = std::min<std::size_t>(size, length - offset);
    std::memcpy(buffer, file.bytes.data() + offset, got);
    return static_cast<int64_t>(got);
  };
  files.fileSize = [](const InputFile& input) {
    return static_cast<int64_t>(lengthAfterQuery(fileOf(input)));
  };
  files.prefetchRanges = [](const InputFile&, const std::vector<FileRange>&) {};
  // A view points into the bytes, which stay in place when the file shrinks, as a mapping of a
  // file that another program shortens keeps its address.
  files.mapView = [](const InputFile& input, uint64_t offset, std::size_t length,
                     MappedView& view) -> Status {
    MemoryFile& file = fileOf(input);
    // The bounds check uses lengthNow, so mapping a view does not count as a query.
    if (offset + length > lengthNow(file)) return Error{"beyond the end of the file", 1};
    unmapView(view);
    view.bytes = reinterpret_cast<const unsigned char*>(file.bytes.data()) + offset;
    view.offset = offset;
    view.length = length;
    return {};
  };
  files.closeInput = [](InputFile& input) {
    if (input.handle != -1) fileOf(input).open = false;
    input.handle = -1;
  };
  // Only readAt sets lastError.
  files.lastError = [this] { return lastError; };
  addOutputOperations(*this);
}

}  // namespace tav::testing
