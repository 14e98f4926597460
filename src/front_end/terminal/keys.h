#pragma once
// Keys and clicks as the terminal front end's pure handlers see them: a code, the character of
// a typed key, the time it came, and for a click the cell it hit.

#include <cstdint>

namespace tav::terminal {

enum class KeyCode {
  character,  ///< a printable character, in `ch`
  enter,
  escape,
  tab,
  backTab,  ///< Shift+Tab
  up,
  down,
  left,
  right,
  pageUp,
  pageDown,
  home,
  end,
  backspace,
  deleteKey,
  selectAll,  ///< Ctrl+A
  click,      ///< a mouse click at `row`, `col`
  other,      ///< a key that does nothing here

};

/// One key stroke or click.
struct Key {
  KeyCode code = KeyCode::other;
  char ch = 0;
  int64_t timeMs = 0;  ///< when it came, in milliseconds of a steady clock
  int row = 0;         ///< a click's cell, relative to the dialog's top left corner
  int col = 0;
  bool shift = false;  ///< held with a cursor key or a click
};

/// A typed character.
inline Key typed(char ch, int64_t timeMs = 0) {
  return Key{KeyCode::character, ch, timeMs, 0, 0, false};
}

/// A key without a character.
inline Key pressed(KeyCode code) {
  return Key{code, 0, 0, 0, 0, false};
}

/// A key held with Shift.
inline Key shifted(KeyCode code) {
  return Key{code, 0, 0, 0, 0, true};
}

/// A click at a cell of the dialog.
inline Key clickAt(int row, int col) {
  return Key{KeyCode::click, 0, 0, row, col, false};
}

/// A place and size in character cells.
struct CellRect {
  int row = 0;
  int col = 0;
  int height = 0;
  int width = 0;

  bool contains(int r, int c) const {
    return r >= row && r < row + height && c >= col && c < col + width;
  }
};

}  // namespace tav::terminal
