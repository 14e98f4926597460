#pragma once
// The desktop record of the terminal front end: console lines as ordinary lines of the
// terminal, dialogs drawn on its alternate screen while they are open.

#include <chrono>
#include <string>
#include <string_view>

#include "dialogs/desktop.h"
#include "front_end/terminal/dialog_view.h"
#include "front_end/terminal/screen.h"
#include "platform/console_output.h"

namespace tav::terminal {

/// What the front end keeps while the run goes on.
struct TerminalFront {
  ScreenHandle screen;
  /// The modeless dialog on the screen (the progress monitor) and when it was last drawn.
  const DialogRecord* modeless = nullptr;
  DialogView modelessView;
  std::chrono::steady_clock::time_point drawnAt;
  /// The console text of the last screenful, written again after a dialog on a terminal whose
  /// dialogs are drawn over the console (no alternate screen).
  std::string consoleTail;
};

/// The end of `text` that the last `rows` lines hold (the line under way counts as one).
std::string lastLines(std::string_view text, int rows);

/// The desktop record that shows the dialogs on the front's screen and writes the console lines
/// through `console`, back on the console's own screen. Both are kept by reference.
Desktop terminalDesktop(TerminalFront& front, ConsoleOutput& console);

/// Leaves the dialogs' screen if it is up: console text goes to the console.
void toConsole(TerminalFront& front);

}  // namespace tav::terminal
