// The interactive front end on a terminal: console lines stay ordinary lines of the terminal,
// and each dialog is drawn on the terminal's alternate screen while it is open.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "front_end/front_end.h"
#include "front_end/terminal/terminal_platform.h"
#include "front_end/terminal/terminal_restore.h"

namespace tav {

namespace {

void writeOut(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

int runWithFrontEnd(const std::function<int(const Platform& platform)>& run) {
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) {
    writeOut(stderr,
             "tav: the interactive run needs a terminal, but standard input or output is "
             "redirected; use the batch command instead (tav --help).\n");
    return 2;
  }
  terminal::TerminalFront front;
  const std::string problem = terminal::openScreen(front.screen, nullptr, stdout, stdin);
  if (!problem.empty()) {
    writeOut(stderr, "tav: the interactive run cannot draw its dialogs here: " + problem +
                         "; use the batch command instead (tav --help).\n");
    return 2;
  }
  terminal::prepareTerminalRestore(terminal::restoreText(front.screen));
  const Platform platform = terminal::terminalPlatform(front);
  const int status = run(platform);
  terminal::toConsole(front);
  terminal::restoreTerminalTitle(front.screen);
  terminal::closeScreen(front.screen);
  terminal::removeTerminalRestore();
  std::fflush(stdout);
  return status;
}

}  // namespace tav
