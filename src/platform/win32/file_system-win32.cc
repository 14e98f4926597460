// The file system on Windows: wide-character calls on UTF-8 paths, positioned reads through
// OVERLAPPED offsets, identity by volume serial number and file index.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/case_match.h"
#include "platform/file_system.h"
#include "platform/win32/wide_text-win32.h"

namespace tav {

namespace {

// Larger requests are split: ReadFile and WriteFile count bytes in 32 bits.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

DWORD attributesOf(const std::string& path) {
  if (path.empty()) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesW(wideText(path).c_str());
}

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

std::string currentDirectory() {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD needed = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (needed == 0) return {};
    if (needed < buffer.size()) return utf8Text(buffer.data(), needed);
    buffer.resize(needed);
  }
}

// The identity of an existing file or directory: its volume and its index on that volume.
bool fileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  if (path.empty()) return false;
  // Directories open only with backup semantics; no access right is needed to read the identity.
  const HANDLE handle =
      CreateFileW(wideText(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  return known;
}

// Whole names compared as the file system compares them, without regard to letter case.
bool equalIgnoringCase(const std::wstring& a, const wchar_t* b) {
  return CompareStringOrdinal(a.c_str(), -1, b, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

std::string absolutePath(const std::string& path) {
  if (path.empty() || path == ".") {
    const std::string cwd = currentDirectory();
    return cwd.empty() ? path : cwd;
  }
  const std::wstring wide = wideText(path);
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD needed =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (needed == 0) return path;
    if (needed < buffer.size()) return utf8Text(buffer.data(), needed);
    buffer.resize(needed);
  }
}

std::string joinPath(const std::string& dir, const std::string& name) {
  // "C:" names the current directory of drive C, so nothing goes between it and the name.
  if (dir.empty() || isSeparator(dir.back()) || dir.back() == ':') return dir + name;
  return dir + "\\" + name;
}

bool isDirectory(const std::string& path) {
  const DWORD attributes = attributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isFile(const std::string& path) {
  const DWORD attributes = attributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool isSameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  if (!fileIdentity(a, first) || !fileIdentity(b, second)) return false;
  return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

std::optional<std::string> fileIdentity(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!fileIdentity(path, info)) return std::nullopt;
  return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) +
         ":" + std::to_string(info.nFileIndexLow);
}

// Windows compares names without regard to case already, but a directory may be marked case
// sensitive, and the stored spelling is wanted: so the directory is listed as on other systems.
bool isSameEntryName(const std::string& a, const std::string& b) {
  return equalIgnoringCase(wideText(a), wideText(b).c_str());
}

Expected<std::optional<std::string>> findIgnoringCase(const std::string& dir,
                                                      const std::string& name) {
  const std::wstring wanted = wideText(name);
  WIN32_FIND_DATAW entry{};
  const HANDLE search =
      FindFirstFileW(wideText(joinPath(dir.empty() ? "." : dir, "*")).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return std::optional<std::string>();
  std::vector<std::string> matches;
  bool exact = false;
  do {
    if (!equalIgnoringCase(wanted, entry.cFileName)) continue;
    if (wanted == entry.cFileName) exact = true;
    matches.push_back(utf8Text(entry.cFileName, wcslen(entry.cFileName)));
  } while (FindNextFileW(search, &entry) != 0);
  FindClose(search);
  if (exact) return std::optional<std::string>(joinPath(dir, name));
  return pickCaseMatch(dir, name, std::move(matches));
}

Expected<InputFile> openInput(const std::string& path) {
  if (isDirectory(path)) return Error{"is a directory", 1};
  const HANDLE handle = CreateFileW(wideText(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Error{lastSystemError(), 1};
  return InputFile{handleNumber(handle), path};
}

int64_t readAt(const InputFile& file, uint64_t offset, void* buffer, std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    // The offset travels with each request, so the handle's own file position is never used.
    const uint64_t at = offset + done;
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    const auto wanted = static_cast<DWORD>(std::min(size - done, kLargestTransfer));
    DWORD got = 0;
    if (ReadFile(handleOf(file.handle), bytes + done, wanted, &got, &position) == 0) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return static_cast<int64_t>(done);
}

int64_t fileSize(const InputFile& file) {
  LARGE_INTEGER size{};
  if (GetFileSizeEx(handleOf(file.handle), &size) == 0) return -1;
  return static_cast<int64_t>(size.QuadPart);
}

Status mapView(const InputFile& file, uint64_t offset, std::size_t length, MappedView& view) {
  unmapView(view);
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  const uint64_t granularity = system.dwAllocationGranularity;
  const uint64_t start = offset - offset % granularity;
  const std::size_t span = length + static_cast<std::size_t>(offset - start);
  const HANDLE mapping =
      CreateFileMappingW(handleOf(file.handle), nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return Error{lastSystemError(), 1};
  void* base = MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(start >> 32),
                             static_cast<DWORD>(start & 0xFFFFFFFFu), span);
  // The view keeps the mapping object alive; its handle is not needed any more.
  CloseHandle(mapping);
  if (base == nullptr) return Error{lastSystemError(), 1};
  holdMapping(view, base, span, start, offset);
  return {};
}

namespace {

// One range of the process's memory to bring in, laid out as the system's own record.
struct MemoryRange {
  void* address;
  SIZE_T bytes;
};
using PrefetchMemory = BOOL(WINAPI*)(HANDLE, ULONG_PTR, MemoryRange*, ULONG);

// The system's prefetch of mapped memory, or null on a Windows without one (before 8).
PrefetchMemory prefetchMemoryCall() {
  static const PrefetchMemory call = reinterpret_cast<PrefetchMemory>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "PrefetchVirtualMemory")));
  return call;
}

}  // namespace

// Reads of a handle's cached file do not overlap, so the ranges are mapped for a moment and the
// system asked to bring those pages into its file cache with concurrent reads; they stay there
// after the view is gone.
void prefetchRanges(const InputFile& file, const std::vector<FileRange>& ranges) {
  const PrefetchMemory prefetch = prefetchMemoryCall();
  if (prefetch == nullptr || ranges.empty()) return;
  const uint64_t first = ranges.front().offset;
  const uint64_t end = ranges.back().offset + ranges.back().length;
  MappedView view;
  if (end <= first || !mapView(file, first, static_cast<std::size_t>(end - first), view).ok()) {
    return;
  }
  std::vector<MemoryRange> entries;
  for (const FileRange& range : ranges) {
    entries.push_back({const_cast<unsigned char*>(view.bytes + (range.offset - first)),
                       static_cast<SIZE_T>(range.length)});
  }
  prefetch(GetCurrentProcess(), entries.size(), entries.data(), 0);
}

void unmapView(MappedView& view) {
  if (view.base != nullptr) UnmapViewOfFile(view.base);
  view.base = nullptr;
  view.bytes = nullptr;
  view.length = 0;
}

// A file with a mapped view cannot be shortened on Windows: there is nothing to guard against.
void endRunWhenAMappedFileShrinks() {}

void closeInput(InputFile& file) {
  if (!isNoHandle(file.handle)) CloseHandle(handleOf(file.handle));
  file.handle = -1;
}

Expected<OutputFile> openOutput(const std::string& path) {
  // Others may read the report while it is written, as they may on other systems.
  // No other writer is let in, and a file another writer holds is refused as it is.
  const HANDLE handle = CreateFileW(wideText(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) return Error{kOutputInUse, 1};
    return Error{lastSystemError(), 1};
  }
  const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
  return OutputFile{handleNumber(handle), path, created};
}

Status emptyOutput(OutputFile& file) {
  const HANDLE handle = handleOf(file.handle);
  if (GetFileType(handle) != FILE_TYPE_DISK) return {};
  LARGE_INTEGER size{};
  if (GetFileSizeEx(handle, &size) != 0 && size.QuadPart == 0) return {};
  if (SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) == 0 ||
      SetEndOfFile(handle) == 0) {
    return Error{lastSystemError(), 1};
  }
  return {};
}

void abandonOutput(OutputFile& file) {
  if (isNoHandle(file.handle)) return;
  CloseHandle(handleOf(file.handle));
  file.handle = -1;
  if (file.created) DeleteFileW(wideText(file.path).c_str());
}

Expected<OutputFile> openStandardOutput() {
  const HANDLE process = GetCurrentProcess();
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (DuplicateHandle(process, GetStdHandle(STD_OUTPUT_HANDLE), process, &handle, 0, FALSE,
                      DUPLICATE_SAME_ACCESS) == 0) {
    return Error{lastSystemError(), 1};
  }
  return OutputFile{handleNumber(handle), "standard output", false};
}

Status writeAll(OutputFile& file, const char* data, std::size_t size) {
  while (size > 0) {
    const auto wanted = static_cast<DWORD>(std::min(size, kLargestTransfer));
    DWORD put = 0;
    if (WriteFile(handleOf(file.handle), data, wanted, &put, nullptr) == 0) {
      return Error{lastSystemError(), 1};
    }
    if (put == 0) return Error{"no data written", 1};
    data += put;
    size -= put;
    file.written += put;
  }
  return {};
}

Status truncateOutput(OutputFile& file, uint64_t size) {
  const HANDLE handle = handleOf(file.handle);
  if (GetFileType(handle) != FILE_TYPE_DISK) return Error{"not a file on a disk", 1};
  LARGE_INTEGER place{};
  place.QuadPart = static_cast<LONGLONG>(size);
  if (SetFilePointerEx(handle, place, nullptr, FILE_BEGIN) == 0 || SetEndOfFile(handle) == 0) {
    return Error{lastSystemError(), 1};
  }
  file.written = size;
  return {};
}

Status closeOutput(OutputFile& file) {
  if (isNoHandle(file.handle)) return {};
  const BOOL closed = CloseHandle(handleOf(file.handle));
  file.handle = -1;
  if (closed == 0) return Error{lastSystemError(), 1};
  return {};
}

std::string systemErrorText(int code) {
  char text[256] = "";
  if (strerror_s(text, sizeof text, code) != 0) return "error " + std::to_string(code);
  return text;
}

std::string lastSystemError() {
  const DWORD code = GetLastError();
  wchar_t text[512] = {};
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     text, static_cast<DWORD>(std::size(text)), nullptr);
  std::string reason = utf8Text(text, length);
  // The system's texts end with a full stop and a line end; the messages they join have neither.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.')) {
    reason.pop_back();
  }
  if (reason.empty()) reason = "system error " + std::to_string(code);
  return reason;
}

}  // namespace tav
