#pragma once
// The lists of a dialog shown by the Windows dialog manager: entries drawn from the record, the
// selection kept in step with it, Shift ranges and Ctrl+A, and the selected count under each
// list.

#include "front_end/win32/dialog_window-win32.h"

namespace tav {

/// The id of the label that shows how many entries of a list are selected.
inline constexpr int listCountId(int listId) {
  return listId + 100;
}

/// Gives each list of a freshly made dialog its width (its longest entry whole, within the room
/// on its right), its count label (under the list and its label, up to that room's edge) and its
/// keys and clicks. Call before the lists are placed.
void prepareLists(DialogWindow& shown);

/// Places the record's entries (only their number: texts are drawn from the record) and
/// selection into the list.
void placeList(DialogWindow& shown, HWND list, const DialogControl& control);

/// The height of a list entry: one line of the dialog's font.
UINT listLineHeight(HWND dialog);

/// Draws one entry of a list from the record.
void drawListEntry(const DialogRecord& dialog, const DRAWITEMSTRUCT& item);

/// Takes into the record every change of selection a list made on its own (a click, Space).
void takeListSelections(DialogWindow& shown);

}  // namespace tav
