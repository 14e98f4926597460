#pragma once
// The terminal's description (terminfo), read once before curses starts: whether the terminal
// can show the dialogs, its title sequence, and the strings that leave the dialogs' screen.

#include <string>

namespace tav::terminal {

struct TerminalDescription {
  void* term = nullptr;  ///< the library's record of the description
};

/// Reads the description of `type` (nullptr: TERM) for the terminal on `fd`. An empty text when
/// it can show the dialogs, else why not.
std::string loadDescription(const char* type, int fd, TerminalDescription& description);

/// A string capability with its parameters all 0; empty when the terminal lacks it.
std::string capabilityText(const TerminalDescription& description, const char* name);

/// A boolean capability.
bool capabilityFlag(const TerminalDescription& description, const char* name);

}  // namespace tav::terminal
