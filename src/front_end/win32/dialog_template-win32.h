#pragma once
// Dialog templates in the Windows dialog manager's in-memory form, made from the template records
// of the dialogs folder, so that the layout has one source.

#include <vector>

#include "dialogs/dialog_templates.h"
#include "platform/win32/wide_text-win32.h"

namespace tav {

/// The template as the dialog manager reads it (a DLGTEMPLATE and its items, each item on a
/// 4-byte boundary); hand it over as a DLGTEMPLATE pointer to the data.
std::vector<DWORD> windowsDialogTemplate(const DialogTemplate& layout);

}  // namespace tav
