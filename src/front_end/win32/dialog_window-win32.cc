#include "front_end/win32/dialog_window-win32.h"

// The own header brings windows.h, on which the common controls' header builds.
#include <commctrl.h>

#include <algorithm>

#include "front_end/win32/dialog_list-win32.h"
#include "front_end/win32/dialog_template-win32.h"
#include "model/text_util.h"
#include "model/texts.h"

namespace tav {

namespace {

DialogWindow* findWindow(DialogWindows& windows, const DialogRecord& dialog) {
  for (const auto& shown : windows.shown) {
    if (shown->record == &dialog) return shown.get();
  }
  return nullptr;
}

void forget(DialogWindows& windows, const DialogRecord& dialog) {
  std::erase_if(windows.shown, [&](const auto& shown) { return shown->record == &dialog; });
}

std::string withoutLinePadding(std::string_view text) {
  std::string lines;
  while (true) {
    const std::size_t end = text.find("\r\n");
    lines += trimTrailing(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    lines += "\r\n";
    text.remove_prefix(end + 2);
  }
}

LRESULT send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendMessageW(window, message, wParam, lParam);
}

void placeDropDown(HWND box, const DialogControl& control) {
  send(box, CB_RESETCONTENT);
  for (const std::string& entry : control.entries) {
    const std::wstring wide = wideText(entry);
    send(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  }
  send(box, CB_SETCURSEL, static_cast<WPARAM>(control.currentEntry - 1));  // -1: none
}

// A centred label made beside the template's controls, over `area` in dialog units.
HWND makeLabel(HWND dialog, RECT area, int id, std::string_view text) {
  MapDialogRect(dialog, &area);
  HWND label = CreateWindowExW(0, L"STATIC", wideText(std::string(text)).c_str(),
                               WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX, area.left, area.top,
                               area.right - area.left, area.bottom - area.top, dialog,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
  if (label != nullptr) send(label, WM_SETFONT, static_cast<WPARAM>(send(dialog, WM_GETFONT)));
  return label;
}

// Around a progress bar, as the terminal's monitor shows them: the steps written above it and
// how to stop the run below it, across the dialog.
void prepareBars(DialogWindow& shown) {
  constexpr int kMargin = 7;  // dialog units
  const DialogTemplate& layout = *shown.record->layout;
  for (const ControlTemplate& control : layout.controls) {
    if (control.kind != ControlKind::progressBar) continue;
    const DialogRect& bar = control.rect;
    shown.barText =
        makeLabel(shown.window, {kMargin, bar.y - 20, layout.width - kMargin, bar.y - 2},
                  progressTextId(control.id), "");
    makeLabel(shown.window,
              {kMargin, bar.y + bar.height + 4, layout.width - kMargin, layout.height - 4},
              progressNoteId(control.id), kProgressStopNoteConsoleWindow);
  }
}

void placeBar(HWND bar, const DialogControl& control) {
  // The bar keeps its range ends in 16 bits; the facility keeps them within 0..65535.
  send(bar, PBM_SETRANGE, 0,
       MAKELPARAM(static_cast<WORD>(control.rangeMin), static_cast<WORD>(control.rangeMax)));
  send(bar, PBM_SETPOS, static_cast<WPARAM>(std::max(control.position, 0)));
  UpdateWindow(bar);
}

void placeControl(DialogWindow& shown, const DialogControl& control) {
  HWND item = GetDlgItem(shown.window, control.layout->id);
  if (item == nullptr) return;
  shown.placing = true;
  switch (control.layout->kind) {
    case ControlKind::staticText:
      // The information text's lines are padded with blanks, which would wrap its second line
      // and hide TT: each line is shown without them.
      SetWindowTextW(item, wideText(withoutLinePadding(control.text)).c_str());
      break;
    case ControlKind::editField:
      // A number text is padded to its field width; the narrow box shows it without the blanks,
      // and the record keeps the padded text until the user edits it.
      SetWindowTextW(item, wideText(std::string(trimBlanks(control.text))).c_str());
      break;
    case ControlKind::listBox:
      placeList(shown, item, control);
      break;
    case ControlKind::dropDownList:
      placeDropDown(item, control);
      break;
    case ControlKind::progressBar:
      placeBar(item, control);
      if (shown.barText != nullptr) {
        SetWindowTextW(shown.barText, wideText(control.text).c_str());
        UpdateWindow(shown.barText);
      }
      break;
    case ControlKind::pushButton:
    case ControlKind::groupBox:
      break;  // their captions come from the template
  }
  shown.placing = false;
}

std::string windowText(HWND item) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(item)) + 1, L'\0');
  const int length = GetWindowTextW(item, text.data(), static_cast<int>(text.size()));
  return utf8Text(text.data(), static_cast<std::size_t>(std::max(length, 0)));
}

// The user actions of a control's default notification.
void takeCommand(DialogRecord& dialog, HWND window, int id, WORD code) {
  // Esc and the close box come as the command of id 2, as the Cancel button does.
  if (id == IDCANCEL) {
    dialogUserCancel(dialog);
    return;
  }
  const DialogControl* control = findControl(dialog, id);
  if (control == nullptr) return;
  HWND item = GetDlgItem(window, id);
  switch (control->layout->kind) {
    case ControlKind::pushButton:
      if (code == BN_CLICKED) dialogUserPressButton(dialog, id);
      break;
    case ControlKind::editField:
      if (code == EN_CHANGE) dialogUserEditText(dialog, id, windowText(item));
      break;
    case ControlKind::listBox:
      break;  // every notification takes the lists' changes in first
    case ControlKind::dropDownList:
      if (code == CBN_SELCHANGE) {
        const LRESULT current = send(item, CB_GETCURSEL);
        if (current != CB_ERR) dialogUserChooseEntry(dialog, id, static_cast<int32_t>(current + 1));
      }
      break;
    case ControlKind::staticText:
    case ControlKind::groupBox:
    case ControlKind::progressBar:
      break;
  }
}

INT_PTR CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    auto* shown = reinterpret_cast<DialogWindow*>(lParam);
    shown->window = window;
    prepareLists(*shown);
    prepareBars(*shown);
    for (const DialogControl& control : shown->record->controls) placeControl(*shown, control);
    return TRUE;  // the focus goes to the first tab stop
  }
  if (message == WM_MEASUREITEM) {  // comes before WM_INITDIALOG
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = listLineHeight(window);
    return TRUE;
  }
  auto* shown = reinterpret_cast<DialogWindow*>(GetWindowLongPtrW(window, DWLP_USER));
  if (shown == nullptr) return FALSE;
  if (message == WM_DRAWITEM) {
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item.CtlType != ODT_LISTBOX) return FALSE;
    drawListEntry(*shown->record, item);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  if (shown->placing || shown->modalRecord == nullptr) return TRUE;
  DialogRecord& dialog = *shown->modalRecord;
  // Some list boxes (Wine's) toggle an entry on Space without telling; every notification of the
  // dialog, the focus leaving the list and the button that closes it among them, takes it in.
  takeListSelections(*shown);
  takeCommand(dialog, window, LOWORD(wParam), HIWORD(wParam));
  if (dialog.closeRequested) EndDialog(window, dialog.result);
  return TRUE;
}

const DLGTEMPLATE* templateOf(const std::vector<DWORD>& bytes) {
  return reinterpret_cast<const DLGTEMPLATE*>(bytes.data());
}

// The window messages that came while the run was busy: painting, moving, the keys and clicks.
void handleWaitingMessages(HWND dialog) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));  // left for whoever ends the process
      return;
    }
    if (dialog != nullptr && IsDialogMessageW(dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

bool runModalDialog(DialogWindows& windows, DialogRecord& dialog) {
  const std::vector<DWORD> bytes = windowsDialogTemplate(*dialog.layout);
  auto shown = std::make_unique<DialogWindow>();
  shown->record = &dialog;
  shown->modalRecord = &dialog;
  const LPARAM parameter = reinterpret_cast<LPARAM>(shown.get());
  windows.shown.push_back(std::move(shown));
  const INT_PTR ended = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), templateOf(bytes),
                                                nullptr, dialogProcedure, parameter);
  forget(windows, dialog);
  return ended != -1;
}

bool showModelessDialog(DialogWindows& windows, const DialogRecord& dialog) {
  const std::vector<DWORD> bytes = windowsDialogTemplate(*dialog.layout);
  auto shown = std::make_unique<DialogWindow>();
  shown->record = &dialog;
  DialogWindow& made = *shown;
  windows.shown.push_back(std::move(shown));
  HWND window = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), templateOf(bytes), nullptr,
                                           dialogProcedure, reinterpret_cast<LPARAM>(&made));
  if (window == nullptr) {
    forget(windows, dialog);
    return false;
  }
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  handleWaitingMessages(window);
  return true;
}

void updateDialogControl(DialogWindows& windows, const DialogRecord& dialog, int controlId) {
  DialogWindow* shown = findWindow(windows, dialog);
  const DialogControl* control = findControl(dialog, controlId);
  if (shown == nullptr || shown->window == nullptr || control == nullptr) return;
  placeControl(*shown, *control);
  if (shown->modalRecord == nullptr) handleWaitingMessages(shown->window);
}

void closeDialogWindow(DialogWindows& windows, const DialogRecord& dialog) {
  DialogWindow* shown = findWindow(windows, dialog);
  if (shown == nullptr) return;
  if (shown->modalRecord == nullptr && shown->window != nullptr) DestroyWindow(shown->window);
  forget(windows, dialog);
  handleWaitingMessages(nullptr);
}

}  // namespace tav
