#pragma once
// The Retry/Cancel message box as the terminal shows it: its text lines, an error mark, the two
// buttons and which of them has the focus.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/desktop.h"
#include "front_end/terminal/keys.h"

namespace tav::terminal {

struct MessageBoxView {
  std::string title;
  std::vector<std::string> lines;
  int height = 0;
  int width = 0;
  CellRect mark;  ///< the error mark
  CellRect retry;
  CellRect cancel;
  CellRect closeMark;
  bool cancelFocused = false;  ///< Retry, the default button, has the focus at first
};

/// Lays out a message box for the title and the text (lines split at line feeds).
MessageBoxView openMessageBox(std::string_view title, std::string_view text);

/// Acts on a key or click: Tab, Shift+Tab, Left and Right move the focus between the buttons,
/// Enter and Space press the focused one, Esc and the close mark cancel. The answer when a
/// button was pressed.
std::optional<MessageBoxAnswer> handleMessageBoxKey(MessageBoxView& box, const Key& key);

}  // namespace tav::terminal
