#include "front_end/win32/dialog_list-win32.h"

// The own header brings windows.h, on which the common controls' header builds.
#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <limits>

namespace tav {

namespace {

constexpr UINT_PTR kListSubclassId = 1;

LRESULT send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageW(window, message, wParam, lParam);
}

ListWindow* listWindow(DialogWindow& shown, int listId) {
  for (ListWindow& list : shown.lists) {
    if (list.id == listId) return &list;
  }
  return nullptr;
}

void showCount(DialogWindow& shown, int listId, std::size_t selected) {
  const ListWindow* list = listWindow(shown, listId);
  if (list == nullptr || list->count == nullptr) return;
  // The longer text where it fits the label in the dialog's font, else the shorter one.
  const std::wstring longer =
      wideText(selectedCountText(selected, std::numeric_limits<int>::max()));
  HDC dc = GetDC(list->count);
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(send(list->count, WM_GETFONT)));
  SIZE size{};
  GetTextExtentPoint32W(dc, longer.c_str(), static_cast<int>(longer.size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(list->count, dc);
  RECT area{};
  GetClientRect(list->count, &area);
  const std::wstring text =
      size.cx <= area.right - area.left ? longer : wideText(selectedCountText(selected, 0));
  SetWindowTextW(list->count, text.c_str());
}

// Selects the record's entries in the list, each run of neighbours at once, keeping the part of
// the list in view where it is.
void showSelection(DialogWindow& shown, HWND list, const DialogControl& control) {
  const bool placing = shown.placing;
  shown.placing = true;
  const LRESULT top = send(list, LB_GETTOPINDEX);
  send(list, WM_SETREDRAW, FALSE);
  send(list, LB_SETSEL, FALSE, -1);
  const std::vector<int32_t>& selected = control.selectedEntries;
  for (std::size_t first = 0; first < selected.size();) {
    std::size_t last = first;
    while (last + 1 < selected.size() && selected[last + 1] == selected[last] + 1) ++last;
    if (last == first) {
      send(list, LB_SETSEL, TRUE, selected[first] - 1);
    } else {
      send(list, LB_SELITEMRANGEEX, static_cast<WPARAM>(selected[first] - 1), selected[last] - 1);
    }
    first = last + 1;
  }
  send(list, LB_SETTOPINDEX, static_cast<WPARAM>(std::max<LRESULT>(top, 0)));
  send(list, WM_SETREDRAW, TRUE);
  InvalidateRect(list, nullptr, TRUE);
  shown.placing = placing;
  showCount(shown, control.layout->id, selected.size());
}

// The entry numbers the list shows selected, ascending.
std::vector<int32_t> shownSelection(HWND list) {
  const LRESULT count = send(list, LB_GETSELCOUNT);
  if (count <= 0) return {};
  std::vector<int> items(static_cast<std::size_t>(count));
  send(list, LB_GETSELITEMS, items.size(), reinterpret_cast<LPARAM>(items.data()));
  std::vector<int32_t> entries;
  for (const int item : items) entries.push_back(item + 1);
  std::sort(entries.begin(), entries.end());
  return entries;
}

// A list tells only that its selection changed: each entry whose state differs from the record's
// was clicked, and the last one clicked is where a Shift range starts.
void takeListSelection(DialogWindow& shown, int listId, HWND list) {
  DialogRecord& dialog = *shown.modalRecord;
  const DialogControl* control = findControl(dialog, listId);
  if (control == nullptr) return;
  const std::vector<int32_t> now = shownSelection(list);
  std::vector<int32_t> clicked;
  std::set_symmetric_difference(now.begin(), now.end(), control->selectedEntries.begin(),
                                control->selectedEntries.end(), std::back_inserter(clicked));
  if (clicked.empty()) return;
  ListWindow* state = listWindow(shown, listId);
  for (const int32_t entry : clicked) {
    dialogUserToggleEntry(dialog, listId, entry);
    if (state != nullptr)
      anchorAt(state->anchor, entry, std::binary_search(now.begin(), now.end(), entry));
  }
  showCount(shown, listId, control->selectedEntries.size());
}

int32_t entryCount(const DialogControl& control) {
  return static_cast<int32_t>(control.entries.size());
}

// Sets the whole selection of a list from a range or Ctrl+A and shows it.
void setSelection(DialogWindow& shown, HWND list, int listId, std::vector<int32_t> entries) {
  dialogUserSetSelection(*shown.modalRecord, listId, std::move(entries));
  if (const DialogControl* control = findControl(*shown.modalRecord, listId))
    showSelection(shown, list, *control);
}

// Moves the list's caret to `to` (an entry number) and selects the range from the anchor there.
void selectRangeTo(DialogWindow& shown, HWND list, int32_t to) {
  const int listId = GetDlgCtrlID(list);
  const DialogControl* control = findControl(*shown.modalRecord, listId);
  ListWindow* state = listWindow(shown, listId);
  if (control == nullptr || state == nullptr || control->entries.empty()) return;
  const int32_t count = entryCount(*control);
  const int32_t from = std::clamp(static_cast<int32_t>(send(list, LB_GETCARETINDEX)) + 1, 1, count);
  to = std::clamp(to, 1, count);
  send(list, LB_SETCARETINDEX, static_cast<WPARAM>(to - 1), FALSE);  // scrolls it into view
  setSelection(shown, list, listId,
               rangeSelection(state->anchor, control->selectedEntries, from, to, count));
}

// The rows the list shows at once.
int32_t visibleRows(HWND list) {
  RECT area{};
  GetClientRect(list, &area);
  const LRESULT height = send(list, LB_GETITEMHEIGHT);
  return height > 0 ? static_cast<int32_t>((area.bottom - area.top) / height) : 1;
}

// Shift with Up, Down, Page Up, Page Down selects a range; Ctrl+A every entry or none. False for
// the keys the list handles itself.
bool takeListKey(DialogWindow& shown, HWND list, WPARAM key) {
  const bool control = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const int listId = GetDlgCtrlID(list);
  if (control && !shift && key == 'A') {
    const DialogControl* record = findControl(*shown.modalRecord, listId);
    ListWindow* state = listWindow(shown, listId);
    if (record == nullptr || state == nullptr) return false;
    setSelection(shown, list, listId, allOrNone(record->selectedEntries, entryCount(*record)));
    anchorAt(state->anchor, 0, true);
    return true;
  }
  if (!shift) return false;
  const int32_t page = std::max(visibleRows(list) - 1, 1);
  const int32_t caret = static_cast<int32_t>(send(list, LB_GETCARETINDEX)) + 1;
  switch (key) {
    case VK_UP:
      selectRangeTo(shown, list, caret - 1);
      return true;
    case VK_DOWN:
      selectRangeTo(shown, list, caret + 1);
      return true;
    case VK_PRIOR:
      selectRangeTo(shown, list, caret - page);
      return true;
    case VK_NEXT:
      selectRangeTo(shown, list, caret + page);
      return true;
    default:
      return false;
  }
}

// Shift+click selects the range from the anchor to the entry clicked.
bool takeShiftClick(DialogWindow& shown, HWND list, LPARAM point) {
  const LRESULT height = send(list, LB_GETITEMHEIGHT);
  const int y = static_cast<short>(HIWORD(point));
  if (height <= 0 || y < 0) return false;
  const LRESULT entry = send(list, LB_GETTOPINDEX) + y / height + 1;
  if (entry > send(list, LB_GETCOUNT)) return false;
  SetFocus(list);
  selectRangeTo(shown, list, static_cast<int32_t>(entry));
  return true;
}

constexpr WPARAM kCtrlACharacter = 1;

LRESULT CALLBACK listProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR data) {
  auto& shown = *reinterpret_cast<DialogWindow*>(data);
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(list, listProcedure, kListSubclassId);
    return DefSubclassProc(list, message, wParam, lParam);
  }
  if (shown.modalRecord == nullptr) return DefSubclassProc(list, message, wParam, lParam);
  switch (message) {
    case WM_KEYDOWN:
    case WM_CHAR: {
      takeListSelections(shown);
      if (message == WM_KEYDOWN ? takeListKey(shown, list, wParam) : wParam == kCtrlACharacter)
        return 0;
      // Space toggles the entry without a word on some systems: the change is taken at once.
      const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
      takeListSelections(shown);
      return result;
    }
    case WM_LBUTTONDOWN:
      if ((wParam & MK_SHIFT) != 0 && takeShiftClick(shown, list, lParam)) return 0;
      break;
    default:
      break;
  }
  return DefSubclassProc(list, message, wParam, lParam);
}

// The count stands under the list, in the room the template leaves on its right, on one line.
HWND makeCountLabel(HWND dialog, const RECT& area, int listId) {
  HWND count =
      CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, area.left,
                      area.top, area.right - area.left, area.bottom - area.top, dialog,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(listCountId(listId))),
                      GetModuleHandleW(nullptr), nullptr);
  if (count != nullptr) send(count, WM_SETFONT, static_cast<WPARAM>(send(dialog, WM_GETFONT)));
  return count;
}

// The width of the list's longest entry in the dialog's font, with the margins an entry is drawn
// with, the list's border and its scroll bar.
LONG neededListWidth(HWND dialog, const DialogControl& control) {
  std::size_t longest = 0;
  for (std::size_t k = 0; k < control.entries.size(); ++k) {
    if (control.entries[k].size() > control.entries[longest].size()) longest = k;
  }
  if (control.entries.empty()) return 0;
  const std::wstring text = wideText(control.entries[longest]);
  HDC dc = GetDC(dialog);
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(send(dialog, WM_GETFONT)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(dialog, dc);
  constexpr LONG kEntryMargins = 6;  // 2 before the text (drawListEntry), some after it
  return size.cx + kEntryMargins + GetSystemMetrics(SM_CXVSCROLL) +
         2 * GetSystemMetrics(SM_CXBORDER);
}

// Widens the list, within the room on its right, so that its longest entry shows whole.
void fitListWidth(HWND dialog, HWND list, const DialogControl& control, const RECT& room) {
  RECT bounds{};
  GetWindowRect(list, &bounds);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&bounds), 2);
  const LONG width = std::min(neededListWidth(dialog, control), room.right - bounds.left);
  if (width <= bounds.right - bounds.left) return;
  SetWindowPos(list, nullptr, 0, 0, width, bounds.bottom - bounds.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void prepareLists(DialogWindow& shown) {
  for (const ControlTemplate& control : shown.record->layout->controls) {
    if (control.kind != ControlKind::listBox) continue;
    HWND list = GetDlgItem(shown.window, control.id);
    if (list == nullptr) continue;
    const DialogRect area = listCountArea(*shown.record->layout, control);
    RECT room{area.x, area.y, area.x + area.width, area.y + area.height};
    MapDialogRect(shown.window, &room);
    if (const DialogControl* record = findControl(*shown.record, control.id))
      fitListWidth(shown.window, list, *record, room);
    ListWindow made;
    made.id = control.id;
    made.count = makeCountLabel(shown.window, room, control.id);
    shown.lists.push_back(made);
    SetWindowSubclass(list, listProcedure, kListSubclassId, reinterpret_cast<DWORD_PTR>(&shown));
  }
}

void placeList(DialogWindow& shown, HWND list, const DialogControl& control) {
  send(list, WM_SETREDRAW, FALSE);
  send(list, LB_RESETCONTENT);
  send(list, LB_SETCOUNT, control.entries.size());
  send(list, WM_SETREDRAW, TRUE);
  showSelection(shown, list, control);
}

UINT listLineHeight(HWND dialog) {
  HDC dc = GetDC(dialog);
  const auto font = reinterpret_cast<HFONT>(send(dialog, WM_GETFONT));
  HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, previous);
  ReleaseDC(dialog, dc);
  return static_cast<UINT>(std::max<LONG>(metrics.tmHeight, 1));
}

void drawListEntry(const DialogRecord& dialog, const DRAWITEMSTRUCT& item) {
  const DialogControl* control = findControl(dialog, static_cast<int>(item.CtlID));
  RECT area = item.rcItem;
  if (control != nullptr && item.itemID < control->entries.size()) {
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(item.hDC, &area, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const std::wstring text = wideText(control->entries[item.itemID]);
    RECT textArea = area;
    textArea.left += 2;
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &textArea,
              DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  if ((item.itemState & ODS_FOCUS) != 0) DrawFocusRect(item.hDC, &area);
}

void takeListSelections(DialogWindow& shown) {
  if (shown.modalRecord == nullptr || shown.placing) return;
  for (const ListWindow& list : shown.lists) {
    if (HWND window = GetDlgItem(shown.window, list.id)) takeListSelection(shown, list.id, window);
  }
}

}  // namespace tav
