#include "front_end/terminal/terminal_restore.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <iterator>

namespace tav::terminal {

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kRestoreRoom = 512;
constexpr std::size_t kTitleRoom = 32;

// What a signal handler needs is only reachable through statics: written once before the
// handlers are installed, then only read by them, apart from the flags and the title's text
// (written while its flag is down).
struct RestoreState {
  char text[kRestoreRoom] = {};
  std::size_t length = 0;
  char title[kTitleRoom] = {};
  std::size_t titleLength = 0;
  termios modes{};
  bool haveModes = false;
  struct sigaction previous[std::size(kInterrupts) + std::size(kCrashes)] = {};
};
RestoreState restoreState;
volatile std::sig_atomic_t dialogsOnScreen = 0;
volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t titleSaved = 0;

void restoreNow() {
  if (dialogsOnScreen == 0) return;
  dialogsOnScreen = 0;
  [[maybe_unused]] const ssize_t written =
      write(STDOUT_FILENO, restoreState.text, restoreState.length);
  if (restoreState.haveModes) tcsetattr(STDIN_FILENO, TCSANOW, &restoreState.modes);
}

// The title goes back only when the process ends by the signal: a run that goes on takes it
// back itself at its end.
void restoreTitleNow() {
  if (titleSaved == 0) return;
  titleSaved = 0;
  [[maybe_unused]] const ssize_t written =
      write(STDOUT_FILENO, restoreState.title, restoreState.titleLength);
}

std::size_t indexOf(int signal) {
  std::size_t i = 0;
  for (const int s : kInterrupts) {
    if (s == signal) return i;
    ++i;
  }
  for (const int s : kCrashes) {
    if (s == signal) return i;
    ++i;
  }
  return i;
}

// Interrupts: a handler the run installed before ours keeps its say (it stops the run in order);
// otherwise the process ends by the signal, as it would without dialogs.
void onInterrupt(int signal) {
  const struct sigaction& previous = restoreState.previous[indexOf(signal)];
  restoreNow();
  if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL &&
      previous.sa_handler != SIG_IGN) {
    interrupted = 1;
    previous.sa_handler(signal);
    return;
  }
  restoreTitleNow();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Crashes: the terminal first, then the default action (a core dump where the system keeps one).
void onCrash(int signal) {
  restoreNow();
  restoreTitleNow();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void install(int signal, void (*handler)(int), std::size_t slot) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a key wait interrupted by the signal returns, so the dialog can end.
  action.sa_flags = handler == onCrash ? static_cast<int>(SA_RESETHAND | SA_NODEFER) : 0;
  sigaction(signal, &action, &restoreState.previous[slot]);
  if (handler == onInterrupt && restoreState.previous[slot].sa_handler == SIG_IGN) {
    sigaction(signal, &restoreState.previous[slot], nullptr);  // an ignored signal stays ignored
  }
}

}  // namespace

void prepareTerminalRestore(const std::string& restoreText) {
  restoreState.length = std::min(restoreText.size(), kRestoreRoom);
  std::memcpy(restoreState.text, restoreText.data(), restoreState.length);
  restoreState.haveModes = tcgetattr(STDIN_FILENO, &restoreState.modes) == 0;
  std::size_t slot = 0;
  for (const int signal : kInterrupts) install(signal, onInterrupt, slot++);
  for (const int signal : kCrashes) install(signal, onCrash, slot++);
}

void setDialogsOnScreen(bool onScreen) {
  dialogsOnScreen = onScreen ? 1 : 0;
}

void setTitleRestore(std::string_view popText) {
  titleSaved = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (popText.empty() || popText.size() > kTitleRoom) return;
  std::memcpy(restoreState.title, popText.data(), popText.size());
  restoreState.titleLength = popText.size();
  std::atomic_signal_fence(std::memory_order_seq_cst);  // the text is whole before the flag says so
  titleSaved = 1;
}

bool interruptRequested() {
  return interrupted != 0;
}

void removeTerminalRestore() {
  std::size_t slot = 0;
  for (const int signal : kInterrupts) sigaction(signal, &restoreState.previous[slot++], nullptr);
  for (const int signal : kCrashes) sigaction(signal, &restoreState.previous[slot++], nullptr);
  dialogsOnScreen = 0;
  titleSaved = 0;
}

}  // namespace tav::terminal
