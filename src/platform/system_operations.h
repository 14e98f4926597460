#pragma once
// The platform record's file-system operations, on the process's own file system.

#include "platform/platform.h"

namespace tav {

/// Fills the current-directory and directory-existence operations of the record.
void fillFileSystemOperations(Platform& platform);

}  // namespace tav
