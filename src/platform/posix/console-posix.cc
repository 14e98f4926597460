#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/console.h"

namespace tav {

namespace {

int descriptorOf(ConsoleInput input) {
  return static_cast<int>(input.handle);
}

// Waits, asleep, until the descriptor can be read or has ended.
bool waitReadable(int descriptor) {
  pollfd request{descriptor, POLLIN, 0};
  while (true) {
    request.revents = 0;
    const int ready = poll(&request, 1, -1);
    if (ready > 0) return (request.revents & POLLIN) != 0;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace

bool standardErrorIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

bool writeToConsoleWindow(std::FILE*, std::string_view) {
  return false;  // a terminal takes the UTF-8 bytes themselves
}

ConsoleInput standardInput() {
  return ConsoleInput{STDIN_FILENO};
}

std::optional<std::string> readConsoleLine(ConsoleInput input) {
  std::fflush(stdout);
  const int descriptor = descriptorOf(input);
  std::string line;
  bool any = false;
  // One byte at a time: nothing beyond the line end is taken from the input.
  while (true) {
    char c = 0;
    const ssize_t count = read(descriptor, &c, 1);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    any = true;
    if (c == '\n') break;
    line += c;
  }
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void waitForKeyStroke(ConsoleInput input) {
  std::fflush(stdout);
  const int descriptor = descriptorOf(input);
  termios saved{};
  if (descriptor < 0 || isatty(descriptor) != 1 || tcgetattr(descriptor, &saved) != 0) return;
  // Each key arrives alone and unechoed; Ctrl-C is a key like any other here.
  termios keys = saved;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  if (tcsetattr(descriptor, TCSANOW, &keys) != 0) return;
  if (waitReadable(descriptor)) {
    char taken[64];
    [[maybe_unused]] const ssize_t count = read(descriptor, taken, sizeof taken);
  }
  // Flushing also drops the rest of a key's escape sequence.
  tcsetattr(descriptor, TCSAFLUSH, &saved);
}

}  // namespace tav
