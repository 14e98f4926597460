#include <poll.h>
#include <signal.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/console.h"
#include "platform/signals.h"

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

// Waits, asleep, until the descriptor can be read or has ended; false when an interrupt came
// first. The interrupts stay blocked but while waiting, so one that comes just before the wait
// still ends it.
bool waitReadableUnlessInterrupted(int descriptor) {
  sigset_t interrupts;
  sigset_t before;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &interrupts, &before);
  bool readable = false;
  while (interruptStatus() == 0) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(descriptor, &ready);
    const int count = pselect(descriptor + 1, &ready, nullptr, nullptr, nullptr, &before);
    // A failed wait is left to the read, which then reports the fault.
    if (count > 0 || (count < 0 && errno != EINTR)) {
      readable = true;
      break;
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return readable;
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
  if (descriptor < 0 || descriptor >= FD_SETSIZE) return std::nullopt;
  std::string line;
  bool any = false;
  // One byte at a time: nothing beyond the line end is taken from the input. Ctrl+C ends the
  // input as its end does.
  while (true) {
    if (!waitReadableUnlessInterrupted(descriptor)) return std::nullopt;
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
