#include <windows.h>

#include <atomic>

#include "platform/signals.h"
#include "platform/win32/console_read-win32.h"

namespace tav {

namespace {

// Written by the console's control handler, which runs on a thread of its own.
std::atomic<int> interruptNoted{0};

BOOL WINAPI noteInterrupt(DWORD event) {
  const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  // A second interrupt is left to the system, which ends the process.
  if (interruptNoted.load() != 0) return FALSE;
  interruptNoted.store(interrupt ? kInterruptedStatus : kTerminatedStatus);
  endConsoleLineRead();  // a prompt waiting for its line ends at once
  // Closing the console or logging off ends the process once the handler returns.
  return interrupt ? TRUE : FALSE;
}

}  // namespace

// Writing to a closed pipe fails with an error here already; only the interrupts are caught.
void catchInterrupts() {
  SetConsoleCtrlHandler(noteInterrupt, TRUE);
}

int interruptStatus() {
  return interruptNoted.load();
}

}  // namespace tav
