#pragma once
// The platform record of the terminal front end: console lines as ordinary lines of the
// terminal, dialogs drawn on its alternate screen while they are open.

#include <chrono>

#include "platform/platform.h"
#include "front_end/terminal/dialog_view.h"
#include "front_end/terminal/screen.h"

namespace tav::terminal {

/// What the front end keeps while the run goes on.
struct TerminalFront {
  ScreenHandle screen;
  /// The modeless dialog on the screen (the progress monitor) and when it was last drawn.
  const DialogRecord* modeless = nullptr;
  DialogView modelessView;
  std::chrono::steady_clock::time_point drawnAt;
};

/// The platform record that shows everything on the front's screen and the console.
Platform terminalPlatform(TerminalFront& front);

/// Leaves the dialogs' screen if it is up: console text goes to the console.
void toConsole(TerminalFront& front);

}  // namespace tav::terminal
