#pragma once
// The dialog facility's records shown as windows of the Windows dialog manager: the controls are
// made from the in-memory template, the record's values placed into them, and the controls'
// default notifications turned into the facility's user actions.

#include <memory>
#include <vector>

#include "dialogs/dialog_facility.h"
#include "dialogs/list_selection.h"
#include "platform/win32/wide_text-win32.h"

namespace tav {

/// A list of a shown dialog: where its Shift ranges start and the label of its selected count.
struct ListWindow {
  int id = kNoControlId;
  ListAnchor anchor;
  HWND count = nullptr;  ///< none when it could not be made
};

/// One dialog on the screen and the record it shows.
struct DialogWindow {
  const DialogRecord* record = nullptr;
  DialogRecord* modalRecord = nullptr;  ///< the record user actions change; none when modeless
  HWND window = nullptr;
  bool placing = false;  ///< values being placed: their notifications are not the user's
  std::vector<ListWindow> lists;
  HWND barText = nullptr;  ///< a progress bar's text, above it
};

/// The ids of the labels above and below a progress bar.
inline constexpr int progressTextId(int barId) {
  return barId + 100;
}
inline constexpr int progressNoteId(int barId) {
  return barId + 200;
}

/// The dialogs shown at present, owned by the front end for the whole run.
struct DialogWindows {
  std::vector<std::unique_ptr<DialogWindow>> shown;
};

/// Runs the dialog modally until one of its buttons, Esc or the close box ends it; false when it
/// could not be shown.
bool runModalDialog(DialogWindows& windows, DialogRecord& dialog);

/// Shows the dialog and returns at once; its buttons, Esc and the close box do nothing.
bool showModelessDialog(DialogWindows& windows, const DialogRecord& dialog);

/// Places the control's value into its window. For a modeless dialog the waiting window messages
/// are handled too, so that the window repaints while the run goes on.
void updateDialogControl(DialogWindows& windows, const DialogRecord& dialog, int controlId);

/// Removes a modeless dialog from the screen.
void closeDialogWindow(DialogWindows& windows, const DialogRecord& dialog);

}  // namespace tav
