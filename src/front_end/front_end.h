#pragma once
// The interactive front end of this system: dialogs in the terminal on POSIX systems, the
// desktop's own windows on Windows. One source file per platform gives its body.

#include <functional>

#include "dialogs/desktop.h"
#include "platform/console_output.h"

namespace tav {

/// Fills the desktop record of this system's front end, whose console lines go through `console`,
/// runs `run` with it and restores the screen on every way out. Returns run's status, or 2 after
/// a message on standard error when no front end can be shown here.
int runWithFrontEnd(ConsoleOutput& console, const std::function<int(const Desktop& desktop)>& run);

}  // namespace tav
