#pragma once
// Signals that end or interrupt a run: an interrupt (Ctrl+C, a termination request) only sets a
// flag that the run polls at its step boundaries and the front ends while they wait, so the run
// can end in order; a console that was closed never ends the run.

namespace tav {

/// Exit status of a run interrupted by Ctrl+C (SIGINT) and by a termination request (SIGTERM).
inline constexpr int kInterruptedStatus = 130;
inline constexpr int kTerminatedStatus = 143;

/// From now on the first interrupt or termination request is only noted (a second of the same
/// kind ends the process at once), and writing to a closed pipe fails with an error instead of
/// ending the process. Called once, by the program, before the run starts.
void catchInterrupts();

/// The exit status the run ends with after the interrupt noted so far; 0 while none came.
/// Safe on any thread.
int interruptStatus();

}  // namespace tav
