#pragma once
// The desktop record's file-system operations, on the process's own file system.

#include "dialogs/desktop.h"

namespace tav::terminal {

/// Fills the current-directory and directory-existence operations of the record.
void fillFileSystemOperations(Desktop& desktop);

}  // namespace tav::terminal
