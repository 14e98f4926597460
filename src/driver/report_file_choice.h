#pragma once
// Choosing the report file: only its name is chosen here; the report is written after the
// selection has been accepted.

#include <optional>
#include <string>

#include "dialogs/desktop.h"

namespace tav {

/// Shows the file-open dialog for report files, opening with the name "tav.rez". The full path
/// of the confirmed file; nothing when the user cancelled or the dialog failed.
std::optional<std::string> chooseReportFile(const Desktop& desktop);

}  // namespace tav
