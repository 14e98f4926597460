/*
 * Tests the terminal dialog view against the selection and progress templates. The key tests cover
 * focus order, closing, edit fields, list toggles and ranges, and the drop-down list. The layout
 * tests check the fit at 24 and 40 rows and the list and count widths, and a last test covers the
 * message box's keys. Shown fills a selection dialog the way a run does and logs the id of each
 * control whose callback runs. That lets each test check both the record's state and how many user
 * actions reached it.
 */
#include "front_end/terminal/dialog_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front_end/terminal/message_box_view.h"

namespace tav::terminal {
namespace {

// The selection dialog as the run fills it, shown, with every change counted per control.
struct Shown {
  DialogRecord dialog;
  DialogView view;
  std::vector<int> changes;

  // Both lists get entries with the texts 1 to entries. The language list gets two entries, with
  // the first current.
  explicit Shown(int32_t entries = 20) {
    dialogInit(dialog, kSelectionTemplateId);
    dialogSetText(dialog, kStartTimeId, "0.0");
    dialogSetText(dialog, kEndTimeId, "0.2");
    for (const int list : {kNodeListId, kElementListId}) {
      dialogSetInt(dialog, list, entries, DialogProperty::entryCount);
      for (int32_t k = 1; k <= entries; ++k) dialogSetText(dialog, list, std::to_string(k), k);
    }
    dialogSetInt(dialog, kLanguageListId, 2, DialogProperty::entryCount);
    dialogSetText(dialog, kLanguageListId, "English", 1);
    dialogSetText(dialog, kLanguageListId, "Romanian", 2);
    dialogSetInt(dialog, kLanguageListId, 1, DialogProperty::currentEntry);
    for (const int id : {kStartTimeId, kEndTimeId, kNodeListId, kElementListId, kLanguageListId}) {
      // Each callback appends its control id, so changes holds one id per user action, in order.
      dialogSetCallback(dialog, id, [this](DialogRecord&, int controlId, DialogEvent) {
        changes.push_back(controlId);
      });
    }
    dialog.shown = true;
    view = openDialogView(dialog);
  }

  void keys(const std::vector<Key>& pressedKeys) {
    for (const Key& key : pressedKeys) handleDialogKey(dialog, view, key);
  }
  int focusedId() const { return dialog.controls[static_cast<std::size_t>(view.focus)].layout->id; }
  // The id must be a visible tab stop, or Tab never reaches it.
  void focus(int id) {
    while (focusedId() != id) handleDialogKey(dialog, view, pressed(KeyCode::tab));
  }
  const DialogControl& control(int id) const { return *findControl(dialog, id); }
};

TEST(DialogKeys, TabAndShiftTabFollowTheTemplateOrder) {
  Shown shown;
  EXPECT_EQ(shown.focusedId(), kOkButtonId) << "focus starts on the first tab stop";
  // Template order after OK: Cancel, both times, the elements list before the nodes list, then
  // language, and back round to OK.
  const std::vector<int> order = {kCancelButtonId, kStartTimeId,    kEndTimeId, kElementListId,
                                  kNodeListId,     kLanguageListId, kOkButtonId};
  for (const int id : order) {
    shown.keys({pressed(KeyCode::tab)});
    EXPECT_EQ(shown.focusedId(), id);
  }
  shown.keys({pressed(KeyCode::backTab)});
  EXPECT_EQ(shown.focusedId(), kLanguageListId);
  EXPECT_TRUE(shown.changes.empty()) << "moving the focus changes nothing";

  DialogRecord progress;
  dialogInit(progress, kProgressTemplateId);
  DialogView view = openDialogView(progress);
  handleDialogKey(progress, view, pressed(KeyCode::tab));
  // No control of the progress template is a visible tab stop, so moveFocus leaves the focus at
  // -1.
  EXPECT_EQ(view.focus, -1) << "the monitor's hidden buttons take no focus: it takes no input";
}

TEST(DialogKeys, EnterEscAndTheCloseMarkEndTheDialog) {
  struct Case {
    const char* name;
    int focus;
    Key key;
    int result;
  };
  // Enter on a control that is not a button presses the default button, OK. Esc always gives the
  // Cancel id.
  const Case cases[] = {
      {"Enter on OK", kOkButtonId, pressed(KeyCode::enter), kOkButtonId},
      {"Enter in a time field presses OK", kStartTimeId, pressed(KeyCode::enter), kOkButtonId},
      {"Enter in a list presses OK", kNodeListId, pressed(KeyCode::enter), kOkButtonId},
      {"Enter in the drop-down list presses OK", kLanguageListId, pressed(KeyCode::enter),
       kOkButtonId},
      {"Enter on Cancel", kCancelButtonId, pressed(KeyCode::enter), kCancelButtonId},
      {"Space on Cancel", kCancelButtonId, typed(' '), kCancelButtonId},
      {"Esc in a list", kElementListId, pressed(KeyCode::escape), kCancelButtonId},
  };
  for (const Case& c : cases) {
    Shown shown;
    shown.focus(c.focus);
    shown.keys({c.key});
    EXPECT_TRUE(shown.dialog.closeRequested) << c.name;
    EXPECT_EQ(shown.dialog.result, c.result) << c.name;
  }
  Shown clicked;
  const CellRect mark = clicked.view.layout.closeMark;
  // mark.col + 1 hits the middle of the three-cell close mark.
  clicked.keys({clickAt(mark.row, mark.col + 1)});
  EXPECT_EQ(clicked.dialog.result, kCancelButtonId);
  EXPECT_TRUE(clicked.dialog.closeRequested);
}

TEST(DialogKeys, EditFieldsSelectTheirTextOnTabAndEditIt) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::string text;
  };
  // Each case starts with "0.0" fully selected by Tab. End then '5' keeps the text and gives
  // "0.05", while typing at once replaces it.
  const Case cases[] = {
      {"typing replaces the selected text", {typed('2'), typed('.'), typed('5')}, "2.5"},
      {"Backspace takes the selected text away", {pressed(KeyCode::backspace)}, ""},
      {"Delete takes the selected text away", {pressed(KeyCode::deleteKey), typed('1')}, "1"},
      {"End keeps the text and appends", {pressed(KeyCode::end), typed('5')}, "0.05"},
      {"Home inserts before", {pressed(KeyCode::home), typed('-')}, "-0.0"},
      {"Left goes to the start of the selection",
       {pressed(KeyCode::left), pressed(KeyCode::deleteKey)},
       ".0"},
      {"Right then Backspace", {pressed(KeyCode::right), pressed(KeyCode::backspace)}, "0."},
      {"Left, Left, Backspace",
       {pressed(KeyCode::end), pressed(KeyCode::left), pressed(KeyCode::left),
        pressed(KeyCode::backspace)},
       ".0"},
      {"Delete at the end does nothing",
       {pressed(KeyCode::end), pressed(KeyCode::deleteKey)},
       "0.0"},
  };
  for (const Case& c : cases) {
    Shown shown;
    shown.focus(kStartTimeId);
    shown.keys(c.keys);
    EXPECT_EQ(shown.control(kStartTimeId).text, c.text) << c.name;
    // Only the cases that leave "0.0" unchanged run no callback.
    EXPECT_EQ(shown.changes.empty(), c.text == "0.0")
        << c.name << ": the callback runs on a change";
  }
  Shown shown;
  shown.focus(kEndTimeId);
  // 'x' replaces the end time. Tab away and back selects it again, so '1' replaces 'x'.
  shown.keys({typed('x'), pressed(KeyCode::tab), pressed(KeyCode::backTab), typed('1')});
  EXPECT_EQ(shown.control(kEndTimeId).text, "1") << "coming back by Shift+Tab selects again";
  EXPECT_EQ(shown.control(kStartTimeId).text, "0.0");
}

TEST(DialogKeys, ListsMoveToggleAndJumpOnLongLists) {
  Shown shown(100000);
  shown.focus(kNodeListId);
  shown.keys({typed(' ')});
  EXPECT_EQ(shown.control(kNodeListId).selectedEntries, std::vector<int32_t>({1}));
  // End and Space toggle 100000. Home, Down and Space toggle 2.
  shown.keys({pressed(KeyCode::end), typed(' '), pressed(KeyCode::home), pressed(KeyCode::down),
              typed(' ')});
  EXPECT_EQ(shown.control(kNodeListId).selectedEntries, std::vector<int32_t>({1, 2, 100000}));
  // The typed digits jump to entry 42000. Space toggles it and ends the number.
  shown.keys({typed('4'), typed('2'), typed('0'), typed('0'), typed('0'), typed(' ')});
  EXPECT_EQ(shown.control(kNodeListId).selectedEntries,
            std::vector<int32_t>({1, 2, 42000, 100000}));
  const ListCursor& cursor = shown.view.controls[static_cast<std::size_t>(shown.view.focus)].list;
  EXPECT_EQ(cursor.cursor, 42000);
  EXPECT_TRUE(cursor.top <= 42000 && 42000 < cursor.top + cursor.rows) << "the cursor is in view";
  // '1' jumps to entry 1 and Space takes it back. '9' then starts a new search.
  shown.keys({typed('1'), typed(' '), typed('9'), typed(' ')});
  EXPECT_EQ(shown.control(kNodeListId).selectedEntries, std::vector<int32_t>({2, 9, 42000, 100000}))
      << "Space ends the typed number: 9 is not taken as 19";
  // Page Down then Page Up come back to entry 9, so Space takes it back.
  shown.keys({pressed(KeyCode::pageDown), pressed(KeyCode::pageUp), typed(' ')});
  EXPECT_EQ(shown.control(kNodeListId).selectedEntries, std::vector<int32_t>({2, 42000, 100000}))
      << "Space again takes the selection back";
  // Seven toggles (1, 100000, 2, 42000, 1, 9, 9) give seven callbacks, all from the nodes list.
  EXPECT_EQ(shown.changes, std::vector<int>(7, kNodeListId));
  EXPECT_TRUE(shown.control(kElementListId).selectedEntries.empty());

  Shown clicked;
  // Index 7 is the elements list in the selection template.
  const CellRect list = clicked.view.layout.controls[7];  // ELEMENTS
  // Two rows below the list's first row: the top entry 1 plus 2 gives entry 3.
  clicked.keys({clickAt(list.row + 2, list.col + 1)});
  EXPECT_EQ(clicked.control(kElementListId).selectedEntries, std::vector<int32_t>({3}));
  EXPECT_EQ(clicked.focusedId(), kElementListId);
}

TEST(DialogKeys, APaddedTextShowsAndEndsWithoutItsBlanks) {
  // The end time as the dialog gets it: a number text padded to 24 characters.
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::string text;
  };
  // "20." and 21 blanks make the 24 characters.
  const std::string blanks(21, ' ');
  const Case cases[] = {
      {"End goes after the last character", {pressed(KeyCode::end), typed('5')}, "20.5" + blanks},
      {"Right stops there too",
       {pressed(KeyCode::home), pressed(KeyCode::right), pressed(KeyCode::right),
        pressed(KeyCode::right), pressed(KeyCode::right), typed('1')},
       "20.1" + blanks},
      {"Backspace after Tab's selection at the end",
       {pressed(KeyCode::right), pressed(KeyCode::backspace)},
       "20" + blanks},
  };
  for (const Case& c : cases) {
    Shown shown;
    dialogSetText(shown.dialog, kEndTimeId, "20." + blanks);
    shown.focus(kEndTimeId);
    // Index 6 is the end time. Tab leaves the cursor at 3, after "20.", not after the blanks.
    EXPECT_EQ(shown.view.controls[6].edit.cursor, 3u)
        << c.name << ": Tab puts the cursor at the end";
    shown.keys(c.keys);
    EXPECT_EQ(shown.control(kEndTimeId).text, c.text) << c.name;
  }
}

TEST(DialogKeys, ShiftTakesARangeFromTheLastToggledEntryAndCtrlATakesAll) {
  const Key down = pressed(KeyCode::down);
  const Key up = pressed(KeyCode::up);
  const Key shiftDown = shifted(KeyCode::down);
  const Key shiftUp = shifted(KeyCode::up);
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::vector<int32_t> selected;
  };
  std::vector<int32_t> all;
  for (int32_t k = 1; k <= 20; ++k) all.push_back(k);
  // In "a range past the anchor turns", Space toggles entry 3 and two Shift+Up steps select 1 to
  // 3. In "entries outside the range keep their state", entry 5 stays on while the range from 2
  // covers 2 and 3.
  const Case cases[] = {
      {"Space then Shift+Down twice", {typed(' '), shiftDown, shiftDown}, {1, 2, 3}},
      {"a range shrinks back", {typed(' '), shiftDown, shiftDown, shiftUp}, {1, 2}},
      {"a range past the anchor turns", {down, down, typed(' '), shiftUp, shiftUp}, {1, 2, 3}},
      {"Shift+Page Down from a toggled entry",
       {down, typed(' '), shifted(KeyCode::pageDown)},
       {2, 3, 4, 5}},
      {"a range from an entry taken back clears",
       {typed(' '), shiftDown, shiftDown, shiftDown, down, down, typed(' '), typed(' '), shiftUp,
        shiftUp},
       {1, 2, 3}},
      {"entries outside the range keep their state",
       {down, down, down, down, typed(' '), up, up, up, typed(' '), shiftDown},
       {2, 3, 5}},
      {"without a toggle the range starts where the cursor was", {down, shiftDown}, {2, 3}},
      {"Ctrl+A selects every entry", {typed(' '), pressed(KeyCode::selectAll)}, all},
      {"Ctrl+A twice selects none", {pressed(KeyCode::selectAll), pressed(KeyCode::selectAll)}, {}},
  };
  for (const Case& c : cases) {
    Shown shown;
    shown.focus(kNodeListId);
    shown.keys(c.keys);
    EXPECT_EQ(shown.control(kNodeListId).selectedEntries, c.selected) << c.name;
    EXPECT_TRUE(shown.control(kElementListId).selectedEntries.empty()) << c.name;
  }

  // One callback for a whole range, even over a long list; Shift+click takes a range too.
  Shown shown(100000);
  shown.focus(kElementListId);
  // Space selects entry 1 and End moves to the last entry. The changes are cleared, so only the
  // range's callback is counted.
  shown.keys({typed(' '), pressed(KeyCode::end)});
  shown.changes.clear();
  shown.keys({shifted(KeyCode::pageUp)});
  // The elements list, index 7, is focused; reached is where Shift+Page Up left its cursor.
  const int32_t reached = shown.view.controls[7].list.cursor;
  EXPECT_LT(reached, 100000);
  EXPECT_EQ(shown.control(kElementListId).selectedEntries.size(), static_cast<std::size_t>(reached))
      << "entries 1 to the entry reached";
  EXPECT_EQ(shown.changes, std::vector<int>({kElementListId}));
  Shown clicked;
  const CellRect list = clicked.view.layout.controls[7];  // ELEMENTS
  Key shiftClick = clickAt(list.row + 3, list.col + 1);
  shiftClick.shift = true;
  // A click on row 1 toggles entry 2, and a Shift+click on row 3 extends the range from 2 to 4.
  clicked.keys({clickAt(list.row + 1, list.col + 1), shiftClick});
  EXPECT_EQ(clicked.control(kElementListId).selectedEntries, std::vector<int32_t>({2, 3, 4}));
}

TEST(DialogKeys, TheDropDownListChangesByUpAndDownOnly) {
  Shown shown;
  shown.focus(kLanguageListId);
  // 'R' does not choose "Romanian" by its letter, and Up on entry 1 is clamped, so neither sends
  // anything.
  shown.keys({typed('R'), pressed(KeyCode::up)});
  EXPECT_EQ(shown.control(kLanguageListId).currentEntry, 1);
  EXPECT_TRUE(shown.changes.empty()) << "typed text and a step before the first do nothing";
  // The second Down is clamped at entry 2, so only one callback runs.
  shown.keys({pressed(KeyCode::down), pressed(KeyCode::down)});
  EXPECT_EQ(shown.control(kLanguageListId).currentEntry, 2);
  EXPECT_EQ(shown.changes, std::vector<int>({kLanguageListId}));
  shown.keys({pressed(KeyCode::up)});
  EXPECT_EQ(shown.control(kLanguageListId).currentEntry, 1);
}

TEST(DialogLayout, BothDialogsFitTheTerminalAndKeepTheirControlsApart) {
  for (const int rows : {kBaseRows, 40}) {
    for (const int id : {kSelectionTemplateId, kProgressTemplateId}) {
      const DialogTemplate& dialog = *findDialogTemplate(id);
      const DialogLayout layout = layoutDialog(dialog, rows);
      EXPECT_LE(layout.width, 80) << id;
      EXPECT_LE(layout.height, rows) << id;
      for (std::size_t i = 0; i < layout.controls.size(); ++i) {
        const CellRect& a = layout.controls[i];
        EXPECT_GE(a.row, 1) << id << " control " << i;
        EXPECT_GE(a.col, 1) << id << " control " << i;
        // Every control stays inside the frame, which takes the outer rows and columns.
        EXPECT_LE(a.row + a.height, layout.height - 1) << id << " control " << i;
        EXPECT_LE(a.col + a.width, layout.width - 1) << id << " control " << i;
        for (std::size_t j = i + 1; j < layout.controls.size(); ++j) {
          const CellRect& b = layout.controls[j];
          const bool apart = a.row + a.height <= b.row || b.row + b.height <= a.row ||
                             a.col + a.width <= b.col || b.col + b.width <= a.col;
          const bool framed = dialog.controls[i].kind == ControlKind::groupBox ||
                              dialog.controls[j].kind == ControlKind::groupBox;
          // A group box may enclose other controls; any other pair must not overlap.
          EXPECT_TRUE(apart || framed) << id << " controls " << i << " and " << j << " overlap";
        }
      }
    }
  }
  const DialogTemplate& selection = *findDialogTemplate(kSelectionTemplateId);
  EXPECT_LE(layoutDialog(*findDialogTemplate(kProgressTemplateId)).width,
            layoutDialog(selection).width)
      << "the monitor fits wherever the selection dialog fits";
  // The rows beyond 24 go to the lists; the dialog's width and the rest keep their cells.
  const DialogLayout base = layoutDialog(selection);
  const DialogLayout tall = layoutDialog(selection, 40);
  // At 40 rows the 16 extra rows go to the lists at indexes 7 and 10. OK at index 0 lies below
  // them and moves down, while the start time at index 5 lies above and stays.
  EXPECT_EQ(tall.height, base.height + 16);
  EXPECT_EQ(tall.width, base.width);
  for (const std::size_t list : {7u, 10u}) {
    EXPECT_EQ(tall.controls[list].height, base.controls[list].height + 16);
  }
  EXPECT_EQ(tall.controls[0].row, base.controls[0].row + 16) << "OK moves down";
  EXPECT_EQ(tall.controls[5].row, base.controls[5].row) << "the start time stays";
}

TEST(DialogLayout, ListsAndTheirCountsFitTheLargestNumberTheModelHas) {
  // Elements up to 102800, and a node number as long as a number can be.
  DialogRecord dialog;
  dialogInit(dialog, kSelectionTemplateId);
  const std::vector<std::pair<int, std::vector<std::string>>> lists = {
      {kElementListId, {"1", "99999", "102800"}}, {kNodeListId, {"7", "2147483647"}}};
  for (const auto& [id, texts] : lists) {
    dialogSetInt(dialog, id, static_cast<int32_t>(texts.size()), DialogProperty::entryCount);
    for (std::size_t k = 0; k < texts.size(); ++k)
      dialogSetText(dialog, id, texts[k], static_cast<int32_t>(k + 1));
  }
  for (const int rows : {kBaseRows, 40}) {
    SCOPED_TRACE(rows);
    const DialogLayout layout = openDialogView(dialog, rows).layout;
    for (const auto& [id, texts] : lists) {
      std::size_t at = 0;
      while (dialog.controls[at].layout->id != id) ++at;
      const CellRect& list = layout.controls[at];
      const CellRect& count = layout.counts[at];
      // "[x] ", the number, the scroll bar.
      EXPECT_GE(list.width, static_cast<int>(texts.back().size()) + 5) << id;
      // The count row must be wide enough to show "102800 selected" whole.
      EXPECT_EQ(selectedCountText(102800, count.width), "102800 selected") << id;
      EXPECT_EQ(count.row, list.row + list.height) << id;
      // Neither the widened list nor its count reaches another control, or the other count, but
      // the frame.
      for (std::size_t j = 0; j < layout.counts.size(); ++j) {
        const CellRect& other = layout.counts[j];
        // Controls that are not lists have count rectangles of width 0, which are skipped.
        if (j == at || other.width == 0) continue;
        EXPECT_TRUE(count.col + count.width <= other.col || other.col + other.width <= count.col)
            << id << "'s count reaches another";
      }
      for (std::size_t j = 0; j < layout.controls.size(); ++j) {
        if (j == at || dialog.controls[j].layout->kind == ControlKind::groupBox) continue;
        for (const CellRect& own : {list, count}) {
          const CellRect& b = layout.controls[j];
          const bool apart = own.row + own.height <= b.row || b.row + b.height <= own.row ||
                             own.col + own.width <= b.col || b.col + b.width <= own.col;
          EXPECT_TRUE(apart) << id << " reaches control " << j;
        }
      }
    }
  }
}

TEST(MessageBoxKeys, RetryIsTheDefaultAndEscCancels) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    MessageBoxAnswer answer;
  };
  const Case cases[] = {
      {"Enter", {pressed(KeyCode::enter)}, MessageBoxAnswer::retry},
      {"Esc", {pressed(KeyCode::escape)}, MessageBoxAnswer::cancel},
      {"Tab then Enter",
       {pressed(KeyCode::tab), pressed(KeyCode::enter)},
       MessageBoxAnswer::cancel},
      {"Right, Left, Space",
       {pressed(KeyCode::right), pressed(KeyCode::left), typed(' ')},
       MessageBoxAnswer::retry},
  };
  for (const Case& c : cases) {
    MessageBoxView box = openMessageBox("TAV Message", " one\n two");
    std::optional<MessageBoxAnswer> answer;
    for (const Key& key : c.keys) answer = handleMessageBoxKey(box, key);
    ASSERT_TRUE(answer.has_value()) << c.name;
    EXPECT_EQ(*answer, c.answer) << c.name;
  }
  MessageBoxView box = openMessageBox("TAV Message", " one\n two");
  EXPECT_EQ(box.lines, std::vector<std::string>({" one", " two"}));
  EXPECT_FALSE(handleMessageBoxKey(box, typed('x')).has_value());
  // A click on the Cancel button's top-left cell answers cancel.
  EXPECT_EQ(handleMessageBoxKey(box, clickAt(box.cancel.row, box.cancel.col)),
            MessageBoxAnswer::cancel);
}

}  // namespace
}  // namespace tav::terminal
