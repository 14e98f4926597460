#include "front_end/terminal/edit_line.h"

#include <algorithm>

namespace tav::terminal {

std::size_t textEnd(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : last + 1;
}

void selectAllText(EditLine& line, const std::string& text) {
  line.allSelected = !text.empty();
  line.cursor = textEnd(text);
}

namespace {

// Typing or deleting over a selected text first takes the whole text away.
void dropSelectedText(EditLine& line, std::string& text) {
  if (!line.allSelected) return;
  text.clear();
  line.cursor = 0;
  line.allSelected = false;
}

}  // namespace

bool editLineKey(EditLine& line, std::string& text, const Key& key) {
  line.cursor = std::min(line.cursor, text.size());
  const bool selected = line.allSelected;
  switch (key.code) {
    case KeyCode::character:
      if (static_cast<unsigned char>(key.ch) < 0x20) return false;
      dropSelectedText(line, text);
      text.insert(line.cursor, 1, key.ch);
      ++line.cursor;
      return true;
    case KeyCode::backspace:
      if (selected) {
        dropSelectedText(line, text);
      } else if (line.cursor > 0) {
        text.erase(--line.cursor, 1);
      }
      return true;
    case KeyCode::deleteKey:
      if (selected) {
        dropSelectedText(line, text);
      } else if (line.cursor < text.size()) {
        text.erase(line.cursor, 1);
      }
      return true;
    case KeyCode::left:
      // With the whole text selected, Left goes to its start, as the selection's left end.
      line.cursor = selected ? 0 : (line.cursor > 0 ? line.cursor - 1 : 0);
      break;
    case KeyCode::right:
      // Not into the blanks that pad the text: they are not shown.
      line.cursor = selected ? textEnd(text)
                             : std::max(line.cursor, std::min(textEnd(text), line.cursor + 1));
      break;
    case KeyCode::home:
      line.cursor = 0;
      break;
    case KeyCode::end:
      line.cursor = textEnd(text);
      break;
    default:
      return false;
  }
  line.allSelected = false;
  return true;
}

void keepCursorVisible(EditLine& line, std::size_t width) {
  if (width == 0) return;
  // The cursor may stand after the last character, so the last cell is kept for it.
  if (line.cursor < line.scroll) line.scroll = line.cursor;
  if (line.cursor >= line.scroll + width) line.scroll = line.cursor - width + 1;
}

}  // namespace tav::terminal
