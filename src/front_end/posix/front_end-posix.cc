// The interactive front end on a terminal: console lines stay ordinary lines of the terminal,
// and each dialog is drawn on the terminal's alternate screen while it is open.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "front_end/front_end.h"
#include "front_end/terminal/terminal_platform.h"
#include "front_end/terminal/terminal_restore.h"

namespace tav {

int runWithFrontEnd(ConsoleOutput& console, const std::function<int(const Desktop& desktop)>& run) {
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) {
    writeErrorLine(console,
                   "tav: the interactive run needs a terminal, but standard input or output is "
                   "redirected; use the batch command instead (tav --help).");
    return 2;
  }
  terminal::TerminalFront front;
  const std::string problem = terminal::openScreen(front.screen, nullptr, stdout, stdin);
  if (!problem.empty()) {
    writeErrorLine(console, "tav: the interactive run cannot draw its dialogs here: " + problem +
                                "; use the batch command instead (tav --help).");
    return 2;
  }
  terminal::prepareTerminalRestore(terminal::restoreText(front.screen));
  const Desktop desktop = terminal::terminalDesktop(front, console);
  const int status = run(desktop);
  terminal::toConsole(front);
  terminal::restoreTerminalTitle(front.screen);
  terminal::closeScreen(front.screen);
  terminal::removeTerminalRestore();
  return status;
}

}  // namespace tav
