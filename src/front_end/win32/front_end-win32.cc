// The interactive front end on Windows: the console window, the common file-open dialog, message
// boxes, and the dialog facility's records shown by the dialog manager. Texts cross to the wide
// Windows calls as UTF-8, so work directories with any characters work whatever the code page.

// windows.h first: the headers of the common controls and dialogs build on it.
// clang-format off
#include "platform/win32/wide_text-win32.h"
#include <commctrl.h>
#include <commdlg.h>
// clang-format on

#include <string_view>

#include "front_end/front_end.h"
#include "front_end/win32/dialog_window-win32.h"
#include "model/texts.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/signals.h"

namespace tav {

namespace {

// The filter as the dialog reads it: name and pattern of each pair NUL-ended, one more NUL last.
std::wstring filterText(const std::vector<FileFilter>& filters) {
  std::wstring text;
  for (const FileFilter& filter : filters) {
    text += wideText(filter.name) + L'\0';
    text += wideText(filter.pattern) + L'\0';
  }
  return text + L'\0';
}

FileChoice runCommonFileDialog(const FileRequest& request) {
  // Without a folder of its own the dialog would open where an earlier run left it; it opens in
  // the current directory, the work directory once that is chosen, instead.
  const std::string current = absolutePath(".");
  const std::wstring filter = filterText(request.filters);
  const std::wstring initialFolder =
      wideText(request.initialFolder.empty() ? current : request.initialFolder);
  const std::wstring title = wideText(request.title);
  const std::wstring extension = wideText(request.defaultExtension);
  std::wstring name = wideText(request.fileName);
  name.resize(std::max<std::size_t>(request.fileNameLength, 1) - 1);
  name.push_back(L'\0');  // the initial name, cut to the buffer

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(request.filterIndex);
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrInitialDir = initialFolder.c_str();
  dialog.lpstrTitle = title.c_str();
  dialog.Flags = request.pathMustExist ? OFN_PATHMUSTEXIST : 0;
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();

  // The dialog may move the current directory to the folder it showed; the work directory stays.
  const bool accepted = GetOpenFileNameW(&dialog) != 0;
  SetCurrentDirectoryW(wideText(current).c_str());
  if (!accepted) return {};
  return {true, utf8Text(name.c_str(), wcsnlen(name.c_str(), name.size()))};
}

MessageBoxAnswer messageBox(std::string_view title, std::string_view text) {
  const int pressed =
      MessageBoxW(nullptr, wideText(std::string(text)).c_str(),
                  wideText(std::string(title)).c_str(), MB_ICONERROR | MB_RETRYCANCEL);
  return pressed == IDRETRY ? MessageBoxAnswer::retry : MessageBoxAnswer::cancel;
}

// The console lines go through the run's one line printer, as in the batch run.
void consoleOperations(Desktop& desktop, ConsoleOutput& console) {
  desktop.console = consolePlatform(console);
  desktop.writeText = [&console](std::string_view text) { writeConsoleText(console, text); };
  desktop.readLine = [] { return readConsoleLine(standardInput()); };
  desktop.waitForKey = [] { waitForKeyStroke(standardInput()); };
  desktop.setTitle = [](std::string_view title) {
    SetConsoleTitleW(wideText(std::string(title)).c_str());
  };
}

void fileSystemOperations(Desktop& desktop) {
  desktop.currentDirectory = []() -> std::optional<std::string> {
    // absolutePath hands "." back when the system cannot tell the current directory.
    std::string current = absolutePath(".");
    if (current == ".") return std::nullopt;
    return current;
  };
  desktop.setCurrentDirectory = [](const std::string& path) {
    return SetCurrentDirectoryW(wideText(path).c_str()) != 0;
  };
  desktop.directoryExists = [](const std::string& path) { return isDirectory(path); };
}

void dialogOperations(Desktop& desktop, DialogWindows& windows) {
  desktop.showFileDialog = runCommonFileDialog;
  desktop.messageBox = messageBox;
  desktop.runModal = [&windows](DialogRecord& dialog) { return runModalDialog(windows, dialog); };
  desktop.showModeless = [&windows](const DialogRecord& dialog) {
    return showModelessDialog(windows, dialog);
  };
  desktop.updateControl = [&windows](const DialogRecord& dialog, int controlId) {
    updateDialogControl(windows, dialog, controlId);
  };
  desktop.closeDialog = [&windows](const DialogRecord& dialog) {
    closeDialogWindow(windows, dialog);
  };
}

// How often the dialogs look for an interrupt: Ctrl+C comes to the console window only.
constexpr UINT kInterruptPollMs = 100;

// Presses Cancel (Esc's command) in a dialog box of the run: its own, the file dialog, a message
// box.
BOOL CALLBACK cancelDialog(HWND window, LPARAM) {
  wchar_t name[16] = {};
  if (GetClassNameW(window, name, 16) > 0 && std::wstring_view(name) == L"#32770") {
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
  return TRUE;
}

// Run by whichever dialog's message loop is running: after an interrupt every dialog is
// cancelled, so the run ends at once instead of when the user closes the dialog.
void CALLBACK lookForInterrupt(HWND, UINT, UINT_PTR, DWORD) {
  if (interruptStatus() != 0) EnumThreadWindows(GetCurrentThreadId(), cancelDialog, 0);
}

}  // namespace

int runWithFrontEnd(ConsoleOutput& console, const std::function<int(const Desktop& desktop)>& run) {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
  if (InitCommonControlsEx(&controls) == 0) {
    writeErrorLine(console,
                   "tav: the Windows common controls cannot be loaded; use the batch command "
                   "(tav --help).");
    return 2;
  }
  DialogWindows windows;
  Desktop desktop;
  consoleOperations(desktop, console);
  fileSystemOperations(desktop);
  dialogOperations(desktop, windows);
  const UINT_PTR interruptTimer = SetTimer(nullptr, 0, kInterruptPollMs, lookForInterrupt);
  const int status = run(desktop);
  if (interruptTimer != 0) KillTimer(nullptr, interruptTimer);
  // Started by a double-click, the console window closes with the process: a run that ended on
  // an error keeps its message on the screen until a key is pressed.
  DWORD processes[2] = {};
  if (status != 0 && GetConsoleProcessList(processes, 2) == 1) {
    writeConsoleLine(console, "");
    writeConsoleLine(console, kPressAnyKey);
    waitForKeyStroke(standardInput());
  }
  return status;
}

}  // namespace tav
