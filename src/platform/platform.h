#pragma once
// The platform record: what a run needs of its console, whichever way it was started. The batch
// command fills it from the standard streams (console_output.h), an interactive run's front end
// from its screen, tests with a recording double.

#include <functional>
#include <string_view>

#include "platform/file_system.h"

namespace tav {

/// The console operations of a run, each a plain callable.
struct Platform {
  /// Writes one console line (the line end is the platform's).
  std::function<void(std::string_view line)> writeLine;
  /// Writes one line to standard error: every line that says why the run ends before its
  /// closing lines (see "Where lines go" in docs/architecture.md).
  std::function<void(std::string_view line)> errorLine;
  /// The exit status of an interrupt the user gave (kInterruptedStatus for Ctrl+C,
  /// kTerminatedStatus for a termination request, platform/signals.h), 0 while none came; the
  /// step loop asks at every step boundary. May be empty: nothing interrupts the run then.
  std::function<int()> interruption;
  /// The files the run finds and reads its inputs through.
  const FileSystem* fileSystem = &nativeFileSystem();
};

}  // namespace tav
