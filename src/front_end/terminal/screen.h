#pragma once
// The thin drawing layer: the dialogs' views drawn with curses on the terminal's alternate
// screen, and the terminal's keys turned into Key values. Everything a key does is decided by
// the views (dialog_view.h, file_dialog_view.h, message_box_view.h).

#include <optional>
#include <string>
#include <string_view>

#include "dialogs/dialog_facility.h"
#include "front_end/terminal/dialog_view.h"
#include "front_end/terminal/file_dialog_view.h"
#include "front_end/terminal/message_box_view.h"

namespace tav::terminal {

struct Screen;  // curses' screen and what the layer keeps about it

/// The screen of a terminal. `terminalType` empty: from TERM.
struct ScreenHandle {
  Screen* screen = nullptr;
};

/// Reads the terminal's description; nothing drawn yet. An empty error when the terminal can
/// show the dialogs, else why not.
std::string openScreen(ScreenHandle& handle, const char* terminalType, std::FILE* output,
                       std::FILE* input);

/// Leaves the dialogs' screen if it is up and frees the screen.
void closeScreen(ScreenHandle& handle);

/// The terminfo text that leaves the dialogs' screen, for a signal handler.
std::string restoreText(const ScreenHandle& handle);

/// Sets the terminal's title where its description has a title sequence, saving the title it
/// had where the terminal keeps a title stack.
void setTerminalTitle(const ScreenHandle& handle, std::string_view title);

/// Gives the terminal the title setTerminalTitle saved, if it saved one.
void restoreTerminalTitle(const ScreenHandle& handle);

/// Shows the dialogs' screen (the alternate screen) until leaveDialogScreen.
void enterDialogScreen(ScreenHandle& handle);
/// Gives the console back, as it was before the dialog. Where the dialog was drawn over the
/// console (no alternate screen), its rows are blanked and `consoleText` is written from the top.
void leaveDialogScreen(ScreenHandle& handle, std::string_view consoleText = {});
bool dialogScreenIsUp(const ScreenHandle& handle);

/// True when the terminal keeps its console text apart while a dialog is up (an alternate
/// screen); otherwise the dialogs are drawn over the console's lines.
bool hasAlternateScreen(const ScreenHandle& handle);

/// Rows and columns of the terminal.
int screenRows(const ScreenHandle& handle);
int screenColumns(const ScreenHandle& handle);

/// Waits for a key or click; the click's cell is taken relative to the last dialog drawn.
/// Nothing when the terminal sent a resize; an Esc when the input has ended.
std::optional<Key> readKey(ScreenHandle& handle);

/// Throws away the keys typed and not read yet (those typed while the run was busy).
void discardTypedKeys();

/// Follows a size change of the terminal noticed without reading keys; true when it changed.
bool followResize(ScreenHandle& handle);

/// Draws a dialog record with its view; a line saying the size needed when it does not fit.
/// False when it does not fit.
bool drawDialog(ScreenHandle& handle, const DialogRecord& dialog, const DialogView& view);
void drawMessageBox(ScreenHandle& handle, const MessageBoxView& box);
bool drawFileDialog(ScreenHandle& handle, const FileDialogView& view);

}  // namespace tav::terminal
