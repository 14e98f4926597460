/*
 * Turns a dialog template's units into terminal cells and turns keys and clicks into the dialog
 * facility's user actions. layoutDialog scales and rounds each control's rectangle. stretchLists
 * then gives the rows beyond 24 to the list boxes, and placeCounts sets each list's count row
 * under it. fitDialogView widens lists to their longest entry and gives every list cursor its new
 * height. handleDialogKey handles Tab, Enter, Esc and clicks itself and passes every other key to
 * the focused control. Changes reach the record only through the dialogUser calls, so the record's
 * callbacks see each one.
 */
#include "front_end/terminal/dialog_view.h"

#include <algorithm>
#include <cmath>

namespace tav::terminal {

namespace {

// Cells per dialog unit: a cell is about four units wide and ten high, less where the dialog
// would not fit 80 x 24 with its frame. No dialog is wider inside than the selection dialog at
// that scale (209 units, 73 columns), so the progress monitor fits wherever the selection
// dialog fits.
constexpr double kColumnsPerUnit = 0.35;
// One row per ten units, so a template taller than 210 units shrinks until its inside rounds to at
// most kInnerRows rows.
constexpr double kRowsPerUnit = 0.1;
// A template wider than 73.2 / 0.35, about 209 units, is scaled down so that its inside stays
// within about 73 columns.
constexpr double kInnerColumns = 73.2;
constexpr int kInnerRows = 21;

// Rounds to the nearest cell, with halves going away from zero: 5 units at 0.35 are 1.75, so 2
// cells.
int cell(int units, double factor) {
  return static_cast<int>(std::lround(units * factor));
}

bool isKind(const DialogControl& control, ControlKind kind) {
  return control.layout->kind == kind;
}

// Controls drawn on one row whatever their height in units.
bool isOneRow(ControlKind kind) {
  return kind == ControlKind::pushButton || kind == ControlKind::editField ||
         kind == ControlKind::dropDownList || kind == ControlKind::progressBar;
}

int32_t entryCount(const DialogControl& control) {
  return static_cast<int32_t>(control.entries.size());
}

// Runs whenever the focus lands on a control. An edit field gets its whole text selected, so the
// next typed character replaces it; other controls are left as they are.
void enterControl(const DialogRecord& dialog, DialogView& view) {
  if (view.focus < 0) return;
  const DialogControl& control = dialog.controls[static_cast<std::size_t>(view.focus)];
  if (isKind(control, ControlKind::editField)) {
    selectAllText(view.controls[static_cast<std::size_t>(view.focus)].edit, control.text);
  }
}

// Walks at most count steps around the controls in template order and wraps both ways. The double
// modulo keeps the index non-negative: focus 0, direction -1, count 8 gives 7. When no tab stop
// exists, the focus keeps its old value, -1 included. An empty control list runs no step and no
// modulo.
void moveFocus(DialogRecord& dialog, DialogView& view, int direction) {
  const int count = static_cast<int>(dialog.controls.size());
  for (int step = 1; step <= count; ++step) {
    const int at = ((view.focus + direction * step) % count + count) % count;
    if (isTabStop(dialog.controls[static_cast<std::size_t>(at)])) {
      view.focus = at;
      enterControl(dialog, view);
      return;
    }
  }
}

// The first push button with the default style, in template order. When there is none, Enter
// presses the OK id.
int defaultButtonId(const DialogRecord& dialog) {
  for (const DialogControl& control : dialog.controls) {
    if (isKind(control, ControlKind::pushButton) &&
        (control.layout->style & control_style::kDefaultButton) != 0) {
      return control.layout->id;
    }
  }
  return kOkButtonId;
}

// Edits a copy, so the record changes only through dialogUserEditText and only when the text
// really differs. A mere cursor move runs no callback.
void editKey(DialogRecord& dialog, DialogControl& control, ControlView& view, const Key& key) {
  std::string text = control.text;
  if (editLineKey(view.edit, text, key) && text != control.text) {
    dialogUserEditText(dialog, control.layout->id, text);
  }
}

// binary_search relies on selectedEntries staying sorted in ascending order.
bool isSelected(const DialogControl& control, int32_t entry) {
  return std::binary_search(control.selectedEntries.begin(), control.selectedEntries.end(), entry);
}

// The Shift anchor moves only when the facility took the toggle, and it records whether the entry
// ended up on or off.
void toggleEntry(DialogRecord& dialog, DialogControl& control, ControlView& view, int32_t entry) {
  if (dialogUserToggleEntry(dialog, control.layout->id, entry)) {
    anchorAt(view.anchor, entry, isSelected(control, entry));
  }
}

// Sends the whole new selection in one call, so a range over a long list runs the callback once.
// from is the cursor before the move.
void selectRange(DialogRecord& dialog, DialogControl& control, ControlView& view, int32_t from) {
  dialogUserSetSelection(dialog, control.layout->id,
                         rangeSelection(view.anchor, control.selectedEntries, from,
                                        view.list.cursor, entryCount(control)));
}

void listKey(DialogRecord& dialog, DialogControl& control, ControlView& view, const Key& key) {
  const int32_t count = entryCount(control);
  // Read before the cursor moves, so a Shift range runs from the old position to the new one.
  const int32_t from = view.list.cursor;
  if (moveListCursor(view.list, count, key)) {
    // A cursor move without Shift leaves the selection alone, and an empty list never builds a
    // range.
    if (key.shift && count > 0) selectRange(dialog, control, view, from);
    return;
  }
  if (key.code == KeyCode::selectAll) {
    dialogUserSetSelection(dialog, control.layout->id, allOrNone(control.selectedEntries, count));
    // Entries count from 1, so anchorAt gets entry 0, which no entry has.
    anchorAt(view.anchor, 0, true);
  } else if (key.code == KeyCode::character && key.ch == ' ') {
    view.list.typed.clear();  // the next digit starts a new search
    toggleEntry(dialog, control, view, view.list.cursor);
  } else if (key.code == KeyCode::character) {
    // Any other character goes to the typed-number search, which jumps the cursor.
    jumpToTyped(view.list, control.entries, key);
  }
}

// Only Up and Down change the drop-down list. The target is clamped to 1..count, so Up on entry 1
// sends nothing, and with 2 entries Down on entry 2 stays at 2.
void dropDownKey(DialogRecord& dialog, DialogControl& control, const Key& key) {
  const int32_t step = key.code == KeyCode::up ? -1 : key.code == KeyCode::down ? 1 : 0;
  if (step == 0 || control.entries.empty()) return;
  const int32_t to = std::clamp(control.currentEntry + step, 1, entryCount(control));
  if (to != control.currentEntry) dialogUserChooseEntry(dialog, control.layout->id, to);
}

// Enter is handled in handleDialogKey before this point, so a push button reacts here to Space
// only.
void focusedKey(DialogRecord& dialog, DialogView& view, const Key& key) {
  if (view.focus < 0) return;
  DialogControl& control = dialog.controls[static_cast<std::size_t>(view.focus)];
  ControlView& controlView = view.controls[static_cast<std::size_t>(view.focus)];
  switch (control.layout->kind) {
    case ControlKind::editField:
      editKey(dialog, control, controlView, key);
      break;
    case ControlKind::listBox:
      listKey(dialog, control, controlView, key);
      break;
    case ControlKind::dropDownList:
      dropDownKey(dialog, control, key);
      break;
    case ControlKind::pushButton:
      if (key.code == KeyCode::character && key.ch == ' ') {
        dialogUserPressButton(dialog, control.layout->id);
      }
      break;
    default:
      break;
  }
}

// A click focuses the control it hits; on a button it presses it, on a list entry it toggles it,
// on a drop-down list it steps to the next entry, on an edit field it places the cursor.
void click(DialogRecord& dialog, DialogView& view, const Key& key) {
  // The close mark is tested before any control, so it wins over a control drawn under it.
  if (view.layout.closeMark.contains(key.row, key.col)) {
    dialogUserCancel(dialog);
    return;
  }
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    DialogControl& control = dialog.controls[i];
    const CellRect& rect = view.layout.controls[i];
    // Controls that are not visible tab stops ignore clicks. The first control in template order
    // that contains the point takes the click.
    if (!isTabStop(control) || !rect.contains(key.row, key.col)) continue;
    view.focus = static_cast<int>(i);
    ControlView& controlView = view.controls[i];
    switch (control.layout->kind) {
      case ControlKind::pushButton:
        dialogUserPressButton(dialog, control.layout->id);
        break;
      case ControlKind::listBox: {
        // The entry under the click is the list's top entry plus the row offset. A row past the
        // last entry only moves the focus.
        const int32_t entry = controlView.list.top + (key.row - rect.row);
        if (entry <= entryCount(control)) {
          const int32_t from = controlView.list.cursor;
          placeListCursor(controlView.list, entryCount(control), entry);
          if (key.shift) {
            selectRange(dialog, control, controlView, from);
          } else {
            toggleEntry(dialog, control, controlView, entry);
          }
        }
        break;
      }
      case ControlKind::dropDownList:
        if (!control.entries.empty()) {
          // Cycles through the entries: with 2 entries, 1 goes to 2 and 2 goes back to 1 (2 % 2 +
          // 1).
          const int32_t next = control.currentEntry % entryCount(control) + 1;
          dialogUserChooseEntry(dialog, control.layout->id, next);
        }
        break;
      case ControlKind::editField:
        controlView.edit.allSelected = false;
        // The cursor goes to the clicked column plus the scroll offset, capped at the text's end.
        // A column left of the field counts as 0.
        controlView.edit.cursor = std::min(
            control.text.size(),
            controlView.edit.scroll + static_cast<std::size_t>(std::max(key.col - rect.col, 0)));
        break;
      default:
        break;
    }
    return;
  }
}

}  // namespace

namespace {

// The list boxes take `extraRows` more rows; what lies below them moves down, and what holds
// them (the group box, the dialog) grows.
void stretchLists(const DialogTemplate& dialog, DialogLayout& layout, int extraRows) {
  // Finds the lowest bottom edge of any list box. It stays zero when there is no list, and then
  // nothing moves.
  int listBottom = 0;
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    if (dialog.controls[i].kind != ControlKind::listBox) continue;
    listBottom = std::max(listBottom, layout.controls[i].row + layout.controls[i].height);
  }
  if (listBottom == 0 || extraRows <= 0) return;
  for (CellRect& rect : layout.controls) {
    // Rectangles that start at or below the lists' bottom move down. Those that start above it but
    // reach it grow instead: the lists themselves and the boxes around them. With 40 screen rows
    // each one shifts or grows by 16.
    if (rect.row >= listBottom) {
      rect.row += extraRows;
    } else if (rect.row + rect.height >= listBottom) {
      rect.height += extraRows;
    }
  }
  layout.height += extraRows;
}

// Each list's count row: the frame's bottom line under the list and its label, as wide as the
// template's room.
void placeCounts(const DialogTemplate& dialog, DialogLayout& layout, double columns) {
  // Keeps counts parallel to controls; every control that is not a list keeps an empty rectangle.
  layout.counts.assign(dialog.controls.size(), CellRect{});
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    if (dialog.controls[i].kind != ControlKind::listBox) continue;
    const CellRect& list = layout.controls[i];
    const DialogRect room = listCountArea(dialog, dialog.controls[i]);
    const int col = 1 + cell(room.x, columns);
    // The count row spans the template room's width, but it never ends before the list's own right
    // edge.
    const int end = std::max(1 + cell(room.x + room.width, columns), list.col + list.width);
    layout.counts[i] = {list.row + list.height, col, 1, end - col};
  }
}

// The columns a list needs: its mark ("[x] "), its longest entry and the scroll bar.
int listColumnsNeeded(const DialogControl& control) {
  std::size_t longest = 0;
  for (const std::string& entry : control.entries) {
    // Trailing blanks don't count, so "20  " needs 2 columns. An empty or all-blank entry gives
    // npos + 1, which wraps to 0.
    longest = std::max(longest, std::string_view(entry).find_last_not_of(' ') + 1);
  }
  // Capped at 1000 so the cast to int stays in range. The 5 extra columns are the "[x] " mark and
  // the scroll bar.
  return static_cast<int>(std::min<std::size_t>(longest, 1000)) + 5;
}

}  // namespace

DialogLayout layoutDialog(const DialogTemplate& dialog, int screenRows) {
  // Neither factor ever exceeds its base value; only a wider or taller template scales down. A
  // 100-unit-wide template keeps 0.35, since 73.2 / 100 is 0.732.
  const double columns = std::min(kColumnsPerUnit, kInnerColumns / dialog.width);
  const double rows = std::min(kRowsPerUnit, static_cast<double>(kInnerRows) / dialog.height);
  DialogLayout layout;
  // The + 2 adds a frame row or column on each side.
  layout.height = cell(dialog.height, rows) + 2;
  layout.width = cell(dialog.width, columns) + 2;
  // The close mark takes three cells on the top frame row, ending one column left of the right
  // corner.
  layout.closeMark = {0, layout.width - 4, 1, 3};
  for (const ControlTemplate& control : dialog.controls) {
    const DialogRect& r = control.rect;
    // Both edges are rounded, so controls that touch in units touch in cells.
    CellRect rect;
    rect.row = 1 + cell(r.y, rows);
    rect.col = 1 + cell(r.x, columns);
    // A text's last row is kept whole, so that two-line labels keep both lines.
    const int bottom = control.kind == ControlKind::staticText
                           ? static_cast<int>(std::ceil((r.y + r.height) * rows))
                           : cell(r.y + r.height, rows);
    rect.height = std::max(bottom - cell(r.y, rows), 1);
    // Each edge is rounded on its own and the two are subtracted, rather than rounding the width,
    // so neighbouring controls share an edge. A control is at least one cell wide.
    rect.width = std::max(cell(r.x + r.width, columns) - cell(r.x, columns), 1);
    if (isOneRow(control.kind)) rect.height = 1;
    layout.controls.push_back(rect);
  }
  // The rows beyond 24 go to the lists; 24 rows or fewer give no extra rows.
  stretchLists(dialog, layout, screenRows - kBaseRows);
  // Counts are placed after the stretch so that they sit under the lists' new bottoms.
  placeCounts(dialog, layout, columns);
  return layout;
}

bool isTabStop(const DialogControl& control) {
  const uint32_t style = control.layout->style;
  return (style & control_style::kTabStop) != 0 && (style & control_style::kHidden) == 0;
}

DialogView openDialogView(const DialogRecord& dialog, int screenRows) {
  DialogView view;
  // Sized before fitDialogView, which indexes view.controls by control.
  view.controls.resize(dialog.controls.size());
  fitDialogView(dialog, view, screenRows);
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    // Focus goes to the first tab stop in template order and stays -1 when there is none.
    if (view.focus < 0 && isTabStop(dialog.controls[i])) view.focus = static_cast<int>(i);
  }
  enterControl(dialog, view);
  return view;
}

void fitDialogView(const DialogRecord& dialog, DialogView& view, int screenRows) {
  view.layout = layoutDialog(*dialog.layout, screenRows);
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    if (!isKind(dialog.controls[i], ControlKind::listBox)) continue;
    CellRect& list = view.layout.controls[i];
    const CellRect& count = view.layout.counts[i];
    // A list widens to the columns its entries need but not past the right end of its count row,
    // and it never gets narrower than its laid-out width.
    list.width = std::clamp(listColumnsNeeded(dialog.controls[i]), list.width,
                            count.col + count.width - list.col);
  }
  // Every control's cursor gets the new row count, not only the lists', and is placed again at its
  // current entry.
  for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
    ListCursor& list = view.controls[i].list;
    list.rows = view.layout.controls[i].height;
    placeListCursor(list, entryCount(dialog.controls[i]), list.cursor);
  }
}

void handleDialogKey(DialogRecord& dialog, DialogView& view, const Key& key) {
  switch (key.code) {
    case KeyCode::tab:
      moveFocus(dialog, view, 1);
      return;
    case KeyCode::backTab:
      moveFocus(dialog, view, -1);
      return;
    case KeyCode::escape:
      dialogUserCancel(dialog);
      return;
    case KeyCode::enter: {
      // Enter on a focused button presses that button. On any other control, or with no focus at
      // all, it presses the default button.
      const bool onButton =
          view.focus >= 0 &&
          isKind(dialog.controls[static_cast<std::size_t>(view.focus)], ControlKind::pushButton);
      dialogUserPressButton(
          dialog, onButton ? dialog.controls[static_cast<std::size_t>(view.focus)].layout->id
                           : defaultButtonId(dialog));
      return;
    }
    case KeyCode::click:
      click(dialog, view, key);
      return;
    default:
      focusedKey(dialog, view, key);
  }
}

}  // namespace tav::terminal
