#pragma once
// The interactive front end of this system: dialogs in the terminal on POSIX systems, the
// desktop's own windows on Windows. One source file per platform gives its body.

#include <functional>

#include "platform/platform.h"

namespace tav {

/// Fills the platform record for this system's front end, runs `run` with it and restores the
/// screen on every way out. Returns run's status, or 2 after a message on standard error when
/// no front end can be shown here.
int runWithFrontEnd(const std::function<int(const Platform& platform)>& run);

}  // namespace tav
