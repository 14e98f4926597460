#include <signal.h>

#include <atomic>

#include "platform/signals.h"

namespace tav {

namespace {

// Written by the signal handler: a lock-free atomic is safe there.
std::atomic<int> interruptNoted{0};
static_assert(std::atomic<int>::is_always_lock_free);

void noteInterrupt(int signalNumber) {
  interruptNoted.store(signalNumber == SIGTERM ? kTerminatedStatus : kInterruptedStatus);
}

}  // namespace

void catchInterrupts() {
  struct sigaction action {};
  action.sa_handler = noteInterrupt;
  sigemptyset(&action.sa_mask);
  // The handler is removed once it ran: a second Ctrl+C ends a run that no longer responds.
  // Calls under way go on, so that a console write is not taken for a failed one.
  action.sa_flags = static_cast<int>(SA_RESETHAND | SA_RESTART);
  for (const int signalNumber : {SIGINT, SIGTERM}) {
    struct sigaction before {};
    sigaction(signalNumber, nullptr, &before);
    // A run started to ignore interrupts, as in the background of a script, keeps ignoring them.
    if (before.sa_handler != SIG_IGN) sigaction(signalNumber, &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

int interruptStatus() {
  return interruptNoted.load();
}

}  // namespace tav
