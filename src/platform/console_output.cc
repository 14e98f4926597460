/*
 * Sends a run's console lines to `out` and its messages and progress line to `err`. Every write
 * goes through put, which offers the text to writeToConsoleWindow first and otherwise uses fwrite,
 * and a failure is recorded in `lost` instead of stopping the run. progressShown is the state the
 * calls share: each writer ends or wipes an open progress line before its own text. A message
 * flushes `out` first when the streams differ, so both appear in the order written. finishConsole
 * flushes both streams and reports any loss.
 */
#include "platform/console_output.h"

#include <cerrno>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/signals.h"

namespace tav {

namespace {

// Keeps the first failure only: it is the one that explains the rest.
void noteLost(ConsoleOutput& console, std::FILE* stream, int code) {
  if (!console.lost.empty()) return;
  // The stream is named by comparing it with `err`; any other stream counts as standard output.
  console.lost = stream == console.err ? "standard error" : "standard output";
  console.lost += " (" + systemErrorText(code) + ")";
}

void put(ConsoleOutput& console, std::FILE* stream, std::string_view text) {
  if (text.empty()) return;
  // Text that writeToConsoleWindow takes skips fwrite, and no failure is noted for it here.
  if (writeToConsoleWindow(stream, text)) return;
  // Clearing errno first means a failure that sets no error number reports code 0, not a stale
  // code.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
    noteLost(console, stream, errno);
  }
}

void flush(ConsoleOutput& console, std::FILE* stream) {
  errno = 0;
  if (std::fflush(stream) != 0) noteLost(console, stream, errno);
}

// A line end after the progress line keeps the step it reached on the screen.
void endProgressLine(ConsoleOutput& console) {
  if (!console.progressShown) return;
  console.progressShown = false;
  put(console, console.err, "\n");
}

}  // namespace

void writeConsoleText(ConsoleOutput& console, std::string_view text) {
  endProgressLine(console);
  put(console, console.out, text);
}

void writeConsoleLine(ConsoleOutput& console, std::string_view line) {
  writeConsoleText(console, line);
  put(console, console.out, "\n");
}

void writeErrorLine(ConsoleOutput& console, std::string_view line) {
  endProgressLine(console);
  // Buffered console lines must reach the screen ahead of the message; one shared stream needs no
  // ordering.
  if (console.out != console.err) flush(console, console.out);
  put(console, console.err, line);
  put(console, console.err, "\n");
  flush(console, console.err);
}

void showProgressLine(ConsoleOutput& console, std::string_view text) {
  // Only the first progress line after other output flushes `out`; later redraws of the same line
  // skip the flush.
  if (!console.progressShown && console.out != console.err) flush(console, console.out);
  put(console, console.err, "\r");
  put(console, console.err, text);
  flush(console, console.err);
  console.progressShown = true;
}

void clearProgressLine(ConsoleOutput& console) {
  if (!console.progressShown) return;
  console.progressShown = false;
  // The spaces between two carriage returns blank the first thirty columns and leave the cursor at
  // the start of the line.
  put(console, console.err, "\r                              \r");
  flush(console, console.err);
}

int finishConsole(ConsoleOutput& console, int status) {
  endProgressLine(console);
  flush(console, console.out);
  flush(console, console.err);
  if (console.lost.empty()) return status;
  const std::string note = "tav: console lines could not be written to " + console.lost +
                           "; the run went on without them";
  put(console, console.err, note);
  put(console, console.err, "\n");
  // This flush's result is not recorded, because the loss is being reported already.
  std::fflush(console.err);
  // A nonzero status wins over the loss: 2 stays 2, and only 0 becomes kConsoleLostStatus.
  return status == 0 ? kConsoleLostStatus : status;
}

Platform consolePlatform(ConsoleOutput& console) {
  Platform platform;
  // The lambdas hold `console` by reference, so it must outlive the returned Platform.
  platform.writeLine = [&console](std::string_view line) { writeConsoleLine(console, line); };
  platform.errorLine = [&console](std::string_view line) { writeErrorLine(console, line); };
  platform.interruption = [] { return interruptStatus(); };
  return platform;
}

}  // namespace tav
