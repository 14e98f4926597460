#pragma once
// A dialog of the dialog facility as the terminal shows it: its controls placed in character
// cells, the focus, and each control's cursor. The keys act on the dialog record through the
// facility's user actions; nothing here draws.

#include <vector>

#include "dialogs/dialog_facility.h"
#include "dialogs/list_selection.h"
#include "front_end/terminal/edit_line.h"
#include "front_end/terminal/keys.h"
#include "front_end/terminal/list_cursor.h"

namespace tav::terminal {

/// Where a dialog and its controls lie, in cells, relative to the dialog's top left corner. The
/// dialog's frame takes the outer rows and columns; the close mark sits on the top frame.
struct DialogLayout {
  int height = 0;
  int width = 0;
  std::vector<CellRect> controls;  ///< one per control of the template, in template order
  /// Lists: the row under the list and its label where its selected count stands, up to the next
  /// control or frame on the list's right; empty for the other controls.
  std::vector<CellRect> counts;
  CellRect closeMark;
};

/// The rows of the smallest terminal every dialog fits at its template's layout.
inline constexpr int kBaseRows = 24;

/// The template's dialog units scaled to character cells so that the dialog fits 80 x 24. On a
/// terminal of more rows the list boxes take the rows beyond 24, and what lies below them moves
/// down.
DialogLayout layoutDialog(const DialogTemplate& dialog, int screenRows = kBaseRows);

/// The state of one control on the screen.
struct ControlView {
  EditLine edit;      ///< edit fields
  ListCursor list;    ///< lists
  ListAnchor anchor;  ///< lists: where a Shift range starts
};

struct DialogView {
  DialogLayout layout;
  std::vector<ControlView> controls;  ///< parallel to the record's controls
  int focus = -1;                     ///< index of the focused control; -1 when none can be
};

/// The view of a dialog that opens: focus on the first tab stop of the tab order, the text of a
/// focused edit field selected, list cursors on their first entries.
DialogView openDialogView(const DialogRecord& dialog, int screenRows = kBaseRows);

/// Lays the dialog out anew for a terminal of `screenRows`, keeping focus and cursors. A list
/// narrower than its longest entry (with its mark and the scroll bar) widens into the room on
/// its right, so that the largest number the model has shows whole.
void fitDialogView(const DialogRecord& dialog, DialogView& view, int screenRows);

/// Acts on one key or click: Tab and Shift+Tab move the focus through the tab stops, Enter
/// presses the focused button or else the default one, Esc and a click on the close mark
/// cancel, and the focused control takes the rest. In a list, Shift with a cursor key or a click
/// selects the range from the last toggled entry, and Ctrl+A selects every entry or none.
void handleDialogKey(DialogRecord& dialog, DialogView& view, const Key& key);

/// True when control `index` takes the focus by Tab: a visible tab stop.
bool isTabStop(const DialogControl& control);

}  // namespace tav::terminal
