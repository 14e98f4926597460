#include "front_end/terminal/escape_keys.h"

#include <string>

namespace tav::terminal {

namespace {

constexpr int kEscape = 27;
// Modifier parameter of the xterm-style sequences: 2 is Shift alone.
constexpr int kShiftModifier = 2;
constexpr int kNoModifier = 1;

// A key of a final letter: the cursor keys, Home, End and Shift+Tab.
KeyCode letterKey(char final) {
  switch (final) {
    case 'A':
      return KeyCode::up;
    case 'B':
      return KeyCode::down;
    case 'C':
      return KeyCode::right;
    case 'D':
      return KeyCode::left;
    case 'H':
      return KeyCode::home;
    case 'F':
      return KeyCode::end;
    default:
      return KeyCode::other;
  }
}

// A key of the "number ~" sequences.
KeyCode numberKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return KeyCode::home;
    case 3:
      return KeyCode::deleteKey;
    case 4:
    case 8:
      return KeyCode::end;
    case 5:
      return KeyCode::pageUp;
    case 6:
      return KeyCode::pageDown;
    default:
      return KeyCode::other;
  }
}

// "n;m": the two numbers; a missing one is 1, as the terminals mean it. False for other forms.
bool parameters(const std::string& text, int& number, int& modifier) {
  number = kNoModifier;
  modifier = kNoModifier;
  int* into = &number;
  bool digits = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      if (!digits) *into = 0;
      digits = true;
      *into = *into * 10 + (c - '0');
      if (*into > 1000) return false;
    } else if (c == ';' && into == &number) {
      into = &modifier;
      digits = false;
    } else {
      return false;
    }
  }
  return true;
}

Key withModifier(KeyCode code, int modifier) {
  if (code == KeyCode::other || (modifier != kNoModifier && modifier != kShiftModifier)) {
    return pressed(KeyCode::other);  // Ctrl or Alt with a key: nothing here takes it
  }
  return modifier == kShiftModifier ? shifted(code) : pressed(code);
}

// ESC [ parameters intermediates final.
Key controlSequence(const std::function<int()>& next) {
  std::string parameterText;
  bool intermediates = false;
  int c = next();
  if (c == '[') {  // the Linux console's function keys: ESC [ [ letter
    next();
    return pressed(KeyCode::other);
  }
  for (; c >= 0; c = next()) {
    if (c >= 0x30 && c <= 0x3f) {
      parameterText += static_cast<char>(c);
    } else if (c >= 0x20 && c <= 0x2f) {
      intermediates = true;
    } else {
      break;
    }
  }
  if (c < 0x40 || c > 0x7e || intermediates) return pressed(KeyCode::other);
  int number = 0;
  int modifier = 0;
  if (!parameters(parameterText, number, modifier)) return pressed(KeyCode::other);
  if (c == 'Z') return parameterText.empty() ? pressed(KeyCode::backTab) : pressed(KeyCode::other);
  if (c == '~') return withModifier(numberKey(number), modifier);
  // "ESC [ 1 ; 2 A": the number is 1 whenever a modifier is given.
  if (number != kNoModifier) return pressed(KeyCode::other);
  return withModifier(letterKey(static_cast<char>(c)), modifier);
}

}  // namespace

Key readEscapeSequence(const std::function<int()>& next) {
  const int c = next();
  if (c < 0 || c == kEscape) return pressed(KeyCode::escape);
  if (c == '[') return controlSequence(next);
  if (c == 'O') {
    const int final = next();
    if (final < 0) return pressed(KeyCode::other);
    return pressed(letterKey(static_cast<char>(final)));
  }
  return pressed(KeyCode::other);  // Alt with a key
}

}  // namespace tav::terminal
