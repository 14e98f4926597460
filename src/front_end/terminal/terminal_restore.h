#pragma once
// Gives the terminal back on every way out that skips the normal one: Ctrl+C, SIGTERM, a hang-up
// and the crash signals. The terminfo strings that undo the dialogs' modes and the shell's
// terminal modes are kept ready before any dialog is drawn, so the signal handler only writes
// them and sets the modes, both safe in a handler.

#include <string>
#include <string_view>

namespace tav::terminal {

/// Keeps the text that leaves the dialogs' screen and the terminal modes of standard input as
/// they are now, and installs the handlers. Call once, before the first dialog is drawn.
void prepareTerminalRestore(const std::string& restoreText);

/// Tells the handlers whether the dialogs' screen is up, so that a signal must restore it.
void setDialogsOnScreen(bool onScreen);

/// Tells the handlers that the terminal's title was saved on its title stack and that `popText`
/// takes it back (empty: nothing to take back), so that a signal that ends the process gives the
/// title back too.
void setTitleRestore(std::string_view popText);

/// True once SIGINT or SIGTERM came while another handler (the run's own) was in charge of them:
/// the open dialog then ends as if cancelled.
bool interruptRequested();

/// Puts back the handlers that were there before prepareTerminalRestore.
void removeTerminalRestore();

}  // namespace tav::terminal
