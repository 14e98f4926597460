#include "front_end/terminal/terminal_platform.h"

#include <string>

#include "dialogs/dialog_facility.h"
#include "front_end/terminal/system_operations.h"
#include "front_end/terminal/terminal_restore.h"
#include "platform/console.h"
#include "platform/signals.h"

namespace tav::terminal {

namespace {

using Clock = std::chrono::steady_clock;

// The progress monitor is redrawn at most this often, so drawing never slows the step loop.
constexpr auto kProgressRedraw = std::chrono::milliseconds(100);

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
      .count();
}

void toDialogs(TerminalFront& front) {
  setDialogsOnScreen(true);
  enterDialogScreen(front.screen);
}

// The next key for a dialog; nothing after a resize. A signal that the run handles itself ends
// the dialog as Esc does.
std::optional<Key> nextKey(TerminalFront& front) {
  std::optional<Key> key = readKey(front.screen);
  if (interruptRequested()) return pressed(KeyCode::escape);
  if (key) key->timeMs = nowMs();
  return key;
}

bool runModal(TerminalFront& front, DialogRecord& dialog) {
  toDialogs(front);
  DialogView view = openDialogView(dialog, screenRows(front.screen));
  while (!dialog.closeRequested) {
    const bool fits = drawDialog(front.screen, dialog, view);
    const std::optional<Key> key = nextKey(front);
    if (!key) {
      fitDialogView(dialog, view, screenRows(front.screen));
      continue;
    }
    // A dialog too large for the terminal takes only Esc until it fits again.
    if (fits || key->code == KeyCode::escape) handleDialogKey(dialog, view, *key);
  }
  toConsole(front);
  return true;
}

FileChoice runFileDialog(TerminalFront& front, const FileRequest& request,
                         const std::string& current) {
  toDialogs(front);
  const FolderAccess access = systemFolderAccess();
  FileDialogView view = openFileDialog(request, current, access, screenRows(front.screen),
                                       screenColumns(front.screen));
  while (!view.result) {
    const bool fits = drawFileDialog(front.screen, view);
    const std::optional<Key> key = nextKey(front);
    if (!key) {
      view.layout = layoutFileDialog(screenRows(front.screen), screenColumns(front.screen));
      placeListCursor(view.list, static_cast<int32_t>(view.entries.size()), view.list.cursor);
      view.list.rows = view.layout.list.height;
      continue;
    }
    if (fits || key->code == KeyCode::escape) handleFileDialogKey(view, *key, access);
  }
  toConsole(front);
  return *view.result;
}

MessageBoxAnswer messageBox(TerminalFront& front, std::string_view title, std::string_view text) {
  toDialogs(front);
  MessageBoxView box = openMessageBox(title, text);
  std::optional<MessageBoxAnswer> answer;
  while (!answer) {
    drawMessageBox(front.screen, box);
    if (const std::optional<Key> key = nextKey(front)) answer = handleMessageBoxKey(box, *key);
  }
  toConsole(front);
  return *answer;
}

// Keeps what the console shows, for a terminal that draws its dialogs over it.
void keepConsoleText(TerminalFront& front, std::string_view text) {
  if (hasAlternateScreen(front.screen)) return;
  front.consoleTail += text;
  front.consoleTail = lastLines(front.consoleTail, screenRows(front.screen) - 1);
}

void drawModeless(TerminalFront& front) {
  front.drawnAt = Clock::now();
  if (followResize(front.screen)) {
    fitDialogView(*front.modeless, front.modelessView, screenRows(front.screen));
  }
  drawDialog(front.screen, *front.modeless, front.modelessView);
}

}  // namespace

std::string lastLines(std::string_view text, int rows) {
  std::size_t start = text.size();  // where the rows kept begin, after a line end
  for (int row = 0; row < rows; ++row) {
    const std::size_t end = start == 0 ? std::string_view::npos : text.rfind('\n', start - 1);
    if (end == std::string_view::npos) return std::string(text);
    start = end;
  }
  return std::string(text.substr(std::min(start + 1, text.size())));
}

void toConsole(TerminalFront& front) {
  if (!dialogScreenIsUp(front.screen)) return;
  // Without an alternate screen the dialog was drawn over the console: the console's lines take
  // its place again, with nothing of the dialog left on the screen or in the scroll-back.
  leaveDialogScreen(front.screen, front.consoleTail);
  setDialogsOnScreen(false);
}

Desktop terminalDesktop(TerminalFront& front, ConsoleOutput& console) {
  Desktop desktop;
  fillFileSystemOperations(desktop);
  // Console text is written on the console's own screen, by the run's one line printer.
  desktop.console.writeLine = [&front, &console](std::string_view line) {
    toConsole(front);
    writeConsoleLine(console, line);
    keepConsoleText(front, std::string(line) + "\n");
  };
  desktop.console.errorLine = [&front, &console](std::string_view line) {
    toConsole(front);
    writeErrorLine(console, line);
    keepConsoleText(front, std::string(line) + "\n");
  };
  desktop.console.interruption = [] { return interruptStatus(); };
  desktop.writeText = [&front, &console](std::string_view text) {
    toConsole(front);
    writeConsoleText(console, text);
    keepConsoleText(front, text);
  };
  desktop.readLine = [&front] {
    toConsole(front);
    std::optional<std::string> line = readConsoleLine(standardInput());
    keepConsoleText(front, line.value_or("") + "\n");  // the terminal echoed it
    return line;
  };
  desktop.setTitle = [&front](std::string_view title) { setTerminalTitle(front.screen, title); };
  desktop.waitForKey = [&front] {
    toConsole(front);
    discardTypedKeys();  // a key typed while the run was busy is no answer to the prompt
    waitForKeyStroke(standardInput());
  };
  desktop.messageBox = [&front](std::string_view title, std::string_view text) {
    return messageBox(front, title, text);
  };
  desktop.showFileDialog = [&front,
                            current = desktop.currentDirectory](const FileRequest& request) {
    return runFileDialog(front, request, current().value_or("/"));
  };
  desktop.runModal = [&front](DialogRecord& dialog) { return runModal(front, dialog); };
  desktop.showModeless = [&front](const DialogRecord& dialog) {
    toDialogs(front);
    front.modeless = &dialog;
    front.modelessView = openDialogView(dialog, screenRows(front.screen));
    front.modelessView.focus = -1;  // display only: nothing takes keys
    drawModeless(front);
    return true;
  };
  desktop.updateControl = [&front](const DialogRecord& dialog, int) {
    // After an interrupt gave the console back, the loop only runs to its next step boundary.
    if (&dialog != front.modeless || Clock::now() - front.drawnAt < kProgressRedraw ||
        interruptRequested()) {
      return;
    }
    drawModeless(front);
  };
  desktop.closeDialog = [&front](const DialogRecord& dialog) {
    if (&dialog == front.modeless) front.modeless = nullptr;
    toConsole(front);
  };
  return desktop;
}

}  // namespace tav::terminal
