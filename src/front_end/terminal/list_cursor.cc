/*
 * Moves a list cursor over entries numbered from 1. Both key moves and type-ahead end in
 * placeListCursor, which clamps the cursor and scrolls top until the cursor's row is visible. The
 * search text and the time of its last character live in the ListCursor between calls; a cursor
 * key clears the text.
 */
#include "front_end/terminal/list_cursor.h"

#include <algorithm>
#include <cctype>

namespace tav::terminal {

void placeListCursor(ListCursor& list, int32_t count, int32_t entry) {
  // At least one row, so a list without a set height still scrolls to keep the cursor on that row.
  const int32_t rows = std::max(list.rows, 1);
  // A count of 0 still clamps to 1, the cursor value for an empty list.
  list.cursor = std::clamp(entry, 1, std::max(count, 1));
  if (list.cursor < list.top) list.top = list.cursor;
  if (list.cursor >= list.top + rows) list.top = list.cursor - rows + 1;
  // top never passes the start of the last full page: with 100 entries and 5 rows it stays within
  // 1..96.
  list.top = std::clamp(list.top, 1, std::max(count - rows + 1, 1));
}

bool moveListCursor(ListCursor& list, int32_t count, const Key& key) {
  // One entry less than a screenful, so an entry stays in view: 5 rows give a page of 4.
  const int32_t page = std::max(list.rows - 1, 1);
  int32_t to = list.cursor;
  switch (key.code) {
    case KeyCode::up:
      to -= 1;
      break;
    case KeyCode::down:
      to += 1;
      break;
    case KeyCode::pageUp:
      to -= page;
      break;
    case KeyCode::pageDown:
      to += page;
      break;
    case KeyCode::home:
      to = 1;
      break;
    case KeyCode::end:
      to = count;
      break;
    default:
      return false;
  }
  placeListCursor(list, count, to);
  // Any cursor move ends the type-ahead search, so the next character starts afresh.
  list.typed.clear();
  return true;
}

namespace {

// Leading blanks of the entry are skipped, so padded texts such as "  12" match "12". The unsigned
// char cast keeps tolower defined for bytes above 127.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  text.remove_prefix(start);
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

int32_t findEntryStartingWith(const std::vector<std::string>& entries, std::string_view prefix) {
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (startsWithIgnoringCase(entries[k], prefix)) return static_cast<int32_t>(k + 1);
  }
  return 0;
}

bool jumpToTyped(ListCursor& list, const std::vector<std::string>& entries, const Key& key) {
  if (key.code != KeyCode::character) return false;
  // A gap longer than kTypeAheadMs starts a new search. Keys at time 0 on a fresh cursor (typedAt
  // 0) never clear.
  if (key.timeMs - list.typedAt > kTypeAheadMs) list.typed.clear();
  list.typedAt = key.timeMs;
  list.typed += key.ch;
  int32_t found = findEntryStartingWith(entries, list.typed);
  // For example, a search for "1000007" in 100000 entries matches nothing, so "7" alone is tried
  // and finds entry 7.
  if (found == 0 && list.typed.size() > 1) {
    list.typed = std::string(1, key.ch);
    found = findEntryStartingWith(entries, list.typed);
  }
  if (found == 0) return false;
  placeListCursor(list, static_cast<int32_t>(entries.size()), found);
  return true;
}

}  // namespace tav::terminal
