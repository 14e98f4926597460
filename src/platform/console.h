#pragma once
// Console facts and console input that differ per platform.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

/// True when standard error goes to a terminal, where a progress line may be redrawn.
bool standardErrorIsTerminal();

/// Writes UTF-8 text to `stream` in the console's own characters when the stream is a console
/// window that takes them (Windows: wide characters, whatever its code page); false when it is
/// not, and the bytes are to be written as they are.
bool writeToConsoleWindow(std::FILE* stream, std::string_view text);

/// A console input: a descriptor or handle of the platform.
struct ConsoleInput {
  intptr_t handle = -1;
};

/// The process's standard input.
ConsoleInput standardInput();

/// Shows what was written to standard output, then reads one line without its line end (nor a
/// carriage return before it). Nothing when the input ends before a character comes, and
/// nothing once an interrupt (Ctrl+C, a termination request) came: it ends the wait.
std::optional<std::string> readConsoleLine(ConsoleInput input);

/// Shows what was written to standard output, then waits until a key is pressed and takes it, so
/// that it does not reach the next program. The wait blocks without using the processor, and
/// returns at once when the input is closed or is not a terminal: no key can come then.
void waitForKeyStroke(ConsoleInput input);

}  // namespace tav
