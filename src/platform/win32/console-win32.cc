// The console on Windows: lines read as typed (wide characters, handed on as UTF-8), and a key
// wait that sleeps on the console's input handle and never hangs on a pipe or a file.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/console.h"
#include "platform/signals.h"
#include "platform/win32/console_read-win32.h"
#include "platform/win32/wide_text-win32.h"

namespace tav {

namespace {

bool isConsole(HANDLE handle, DWORD& mode) {
  return GetConsoleMode(handle, &mode) != 0;
}

// Ctrl+Z typed at the start of a console line ends the input, as it does for every program.
constexpr wchar_t kEndOfInput = L'\x1a';

// The console whose line is being read, for endConsoleLineRead; null while none is.
std::atomic<HANDLE> lineReadConsole{nullptr};

// The console hands out its line one character at a time; the rest stays for the next read.
// Ctrl+C ends the input as its end does.
std::optional<std::string> readTypedLine(HANDLE console) {
  std::wstring line;
  bool any = false;
  lineReadConsole.store(console);
  while (interruptStatus() == 0) {
    wchar_t c = 0;
    DWORD count = 0;
    if (ReadConsoleW(console, &c, 1, &count, nullptr) == 0 || count == 0) break;
    if (!any && c == kEndOfInput) return std::nullopt;
    any = true;
    if (c == L'\n') break;
    line += c;
  }
  lineReadConsole.store(nullptr);
  if (!any || interruptStatus() != 0) return std::nullopt;
  if (!line.empty() && line.back() == L'\r') line.pop_back();
  return utf8Text(line);
}

// How often the wait for a line from a pipe or a file looks for an interrupt.
constexpr auto kLinePoll = std::chrono::milliseconds(50);

// A line read from a pipe or a file by a thread of its own, which a read that blocks keeps.
struct ByteLine {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool any = false;
  std::string line;
};

// One byte at a time: nothing beyond the line end is taken from a pipe or a file.
void readBytes(HANDLE input, ByteLine& read) {
  std::string line;
  bool any = false;
  while (true) {
    char c = 0;
    DWORD count = 0;
    if (ReadFile(input, &c, 1, &count, nullptr) == 0 || count == 0) break;
    any = true;
    if (c == '\n') break;
    line += c;
  }
  const std::lock_guard lock(read.mutex);
  read.line = std::move(line);
  read.any = any;
  read.finished = true;
  read.done.notify_all();
}

// The read goes on its own thread, so that an interrupt ends the wait (a blocked read of a pipe
// cannot be ended everywhere); a read left so ends with the process.
std::optional<std::string> readByteLine(HANDLE input) {
  auto read = std::make_shared<ByteLine>();
  try {
    std::thread([input, read] { readBytes(input, *read); }).detach();
  } catch (const std::system_error&) {
    readBytes(input, *read);  // no thread to be had: the read blocks here
  }
  std::unique_lock lock(read->mutex);
  while (!read->finished && interruptStatus() == 0) read->done.wait_for(lock, kLinePoll);
  if (!read->finished || !read->any || interruptStatus() != 0) return std::nullopt;
  std::string line = std::move(read->line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Keys that only change another key; pressing one alone is no answer to "Press any key".
bool isModifierKey(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

enum class InputEvents { keyPressed, otherEvents, failed };

// Sleeps until the console has input events, then takes them. Key releases (such as that of the
// Enter key that started the program), mouse and focus events are taken and passed over.
InputEvents takeInputEvents(HANDLE console) {
  if (WaitForSingleObject(console, INFINITE) != WAIT_OBJECT_0) return InputEvents::failed;
  INPUT_RECORD events[16];
  DWORD count = 0;
  if (ReadConsoleInputW(console, events, static_cast<DWORD>(std::size(events)), &count) == 0) {
    return InputEvents::failed;
  }
  for (DWORD i = 0; i < count; ++i) {
    if (events[i].EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = events[i].Event.KeyEvent;
    if (key.bKeyDown != 0 && !isModifierKey(key.wVirtualKeyCode)) return InputEvents::keyPressed;
  }
  // Nothing read although the handle was signalled: waiting again would spin.
  return count > 0 ? InputEvents::otherEvents : InputEvents::failed;
}

}  // namespace

void endConsoleLineRead() {
  const HANDLE console = lineReadConsole.load();
  if (console == nullptr) return;
  // An Enter typed into the console ends the line; the reader then sees the interrupt.
  INPUT_RECORD enter[2] = {};
  for (int i = 0; i < 2; ++i) {
    enter[i].EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = enter[i].Event.KeyEvent;
    key.bKeyDown = i == 0 ? TRUE : FALSE;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = VK_RETURN;
    key.uChar.UnicodeChar = L'\r';
  }
  DWORD written = 0;
  WriteConsoleInputW(console, enter, 2, &written);
}

bool standardErrorIsTerminal() {
  // A console, not any character device: output sent to NUL must not get the progress line.
  DWORD mode = 0;
  return isConsole(GetStdHandle(STD_ERROR_HANDLE), mode);
}

bool writeToConsoleWindow(std::FILE* stream, std::string_view text) {
  const DWORD which = stream == stdout   ? STD_OUTPUT_HANDLE
                      : stream == stderr ? STD_ERROR_HANDLE
                                         : 0;
  if (which == 0) return false;
  const HANDLE console = GetStdHandle(which);
  DWORD mode = 0;
  if (console == nullptr || console == INVALID_HANDLE_VALUE || !isConsole(console, mode)) {
    return false;
  }
  // The bytes written before through the C library go first.
  std::fflush(stream);
  const std::wstring wide = wideText(std::string(text));
  DWORD written = 0;
  return WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) !=
         0;
}

ConsoleInput standardInput() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return ConsoleInput{};
  return ConsoleInput{handleNumber(input)};
}

std::optional<std::string> readConsoleLine(ConsoleInput input) {
  std::fflush(stdout);
  if (isNoHandle(input.handle)) return std::nullopt;
  const HANDLE handle = handleOf(input.handle);
  DWORD mode = 0;
  return isConsole(handle, mode) ? readTypedLine(handle) : readByteLine(handle);
}

void waitForKeyStroke(ConsoleInput input) {
  std::fflush(stdout);
  if (isNoHandle(input.handle)) return;
  const HANDLE console = handleOf(input.handle);
  DWORD saved = 0;
  if (!isConsole(console, saved)) return;
  // Each key arrives alone and unechoed; Ctrl+C is a key like any other here.
  const DWORD keys =
      saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
  if (SetConsoleMode(console, keys) == 0) return;
  InputEvents taken = InputEvents::otherEvents;
  while (taken == InputEvents::otherEvents) taken = takeInputEvents(console);
  SetConsoleMode(console, saved);
}

}  // namespace tav
