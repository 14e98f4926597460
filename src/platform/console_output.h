#pragma once
// The console of a run on standard output and standard error: whole lines, a progress line that
// any other line ends first, and every line that could not be written remembered, so that a
// closed or full console never stops the run and the run can say so at its end.

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tav {

/// Exit status of a run that did its work but lost console lines on the way.
inline constexpr int kConsoleLostStatus = 4;

/// Where the lines go and what became of them.
struct ConsoleOutput {
  std::FILE* out = stdout;     ///< the console lines of the run
  std::FILE* err = stderr;     ///< messages, and the progress line on a terminal
  bool progressShown = false;  ///< `err` ends with a progress line that has no line end
  std::string lost;  ///< the stream and reason of the first write that failed; empty if none
};

/// Writes one line to `out`.
void writeConsoleLine(ConsoleOutput& console, std::string_view line);

/// Writes text to `out` as it stands (an answer may follow on the same line).
void writeConsoleText(ConsoleOutput& console, std::string_view text);

/// Writes one line to `err`, after what was written to `out`.
void writeErrorLine(ConsoleOutput& console, std::string_view line);

/// Draws `text` over the progress line on `err`, leaving it without a line end.
void showProgressLine(ConsoleOutput& console, std::string_view text);

/// Removes the progress line from the screen.
void clearProgressLine(ConsoleOutput& console);

/// Ends the progress line and flushes both streams. When console lines were lost it says so on
/// `err` and turns a status of 0 into kConsoleLostStatus; returns the status to exit with.
int finishConsole(ConsoleOutput& console, int status);

/// The platform record of a run on the standard streams: its lines through `console`, and
/// interrupts as noted by catchInterrupts. The operations keep a reference to `console`.
Platform consolePlatform(ConsoleOutput& console);

}  // namespace tav
