/*
 * Feeds the bytes after an Esc one at a time to readEscapeSequence and checks both the key it
 * decodes and how many bytes it consumed. This shows that a sequence is read whole and that the
 * bytes after it stay unread. Once the string runs out, the feeder returns -1, the same as the
 * escape delay passing with nothing more.
 */
#include "front_end/terminal/escape_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace tav::terminal {
namespace {

// The key of the bytes after an Esc, and how many of them it took.
struct Read {
  Key key;
  std::size_t taken = 0;
};

// The lambda advances `at` only when it hands out a byte and never reads past the end, so `taken`
// is exactly the number of bytes readEscapeSequence pulled.
Read readAfterEscape(const std::string& bytes) {
  std::size_t at = 0;
  const Key key = readEscapeSequence([&]() -> int {
    if (at >= bytes.size()) return -1;
    return static_cast<unsigned char>(bytes[at++]);
  });
  return {key, at};
}

// Each case carries a name so that a failed expectation reports which sequence went wrong. For
// example, in "Ctrl+Up" the modifier 5 is neither none nor Shift, so the key is other, yet all
// five bytes are still consumed.
TEST(EscapeKeys, ALoneEscCancelsAndAnyOtherSequenceIsReadWhole) {
  struct Case {
    const char* name;
    std::string bytes;  // after the Esc; what follows the sequence is left unread
    KeyCode code;
    bool shift;
    std::size_t taken;
  };
  const Case cases[] = {
      {"lone Esc", "", KeyCode::escape, false, 0},
      {"Esc Esc", "\x1b", KeyCode::escape, false, 1},
      {"Alt+x", "x", KeyCode::other, false, 1},
      {"Alt+x then a typed key", "xy", KeyCode::other, false, 1},
      {"F1 of an SS3 terminal", "OP", KeyCode::other, false, 2},
      {"F1 of the Linux console", "[[A", KeyCode::other, false, 3},
      {"F5", "[15~", KeyCode::other, false, 4},
      {"Ctrl+Up", "[1;5A", KeyCode::other, false, 5},
      {"a sequence cut short", "[1;", KeyCode::other, false, 3},
      {"Shift+Tab", "[Z", KeyCode::backTab, false, 2},
      {"Up", "[A", KeyCode::up, false, 2},
      {"Up in application mode", "OA", KeyCode::up, false, 2},
      {"Shift+Up", "[1;2A", KeyCode::up, true, 5},
      {"Shift+Down", "[1;2B", KeyCode::down, true, 5},
      {"Shift+Page Up", "[5;2~", KeyCode::pageUp, true, 5},
      {"Shift+Page Down", "[6;2~", KeyCode::pageDown, true, 5},
      {"Page Down", "[6~", KeyCode::pageDown, false, 3},
      {"Home", "[1~", KeyCode::home, false, 3},
      {"End", "[F", KeyCode::end, false, 2},
      {"Delete", "[3~", KeyCode::deleteKey, false, 3},
  };
  for (const Case& c : cases) {
    const Read read = readAfterEscape(c.bytes);
    EXPECT_EQ(read.key.code, c.code) << c.name;
    EXPECT_EQ(read.key.shift, c.shift) << c.name;
    EXPECT_EQ(read.taken, c.taken) << c.name;
  }
}

}  // namespace
}  // namespace tav::terminal
