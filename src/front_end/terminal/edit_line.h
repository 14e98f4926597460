#pragma once
// One line of editable text: the cursor, whether the whole text is selected (so typing replaces
// it), and how far the field is scrolled to keep the cursor in view.

#include <cstddef>
#include <string>
#include <string_view>

#include "front_end/terminal/keys.h"

namespace tav::terminal {

struct EditLine {
  std::size_t cursor = 0;  ///< byte offset in the text, 0..size
  bool allSelected = false;
  std::size_t scroll = 0;  ///< first byte shown
};

/// Where the text ends without the blanks that pad it: a field shows it without them, and End
/// and Right go no further.
std::size_t textEnd(std::string_view text);

/// Selects the whole text, as entering a field by Tab does; the cursor stands at its end.
void selectAllText(EditLine& line, const std::string& text);

/// Applies an editing key (characters, Left, Right, Home, End, Backspace, Delete) to `text`;
/// false when the key is not an editing key.
bool editLineKey(EditLine& line, std::string& text, const Key& key);

/// Scrolls the line so that the cursor lies within a field `width` cells wide.
void keepCursorVisible(EditLine& line, std::size_t width);

}  // namespace tav::terminal
