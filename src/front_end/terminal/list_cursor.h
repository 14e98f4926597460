#pragma once
// The cursor of a list of entries: which entry it stands on, which entry the first visible row
// shows, and the characters typed to jump to an entry by its start.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "front_end/terminal/keys.h"

namespace tav::terminal {

/// Typed characters that come within this time of each other extend one search text.
inline constexpr int64_t kTypeAheadMs = 1000;

struct ListCursor {
  int32_t cursor = 1;  ///< entry number 1..count; 1 also for an empty list
  int32_t top = 1;     ///< entry shown on the first row
  int32_t rows = 1;    ///< rows the list shows at once
  std::string typed;   ///< the search text typed so far
  int64_t typedAt = 0;
};

/// Moves the cursor by Up, Down, Page Up, Page Down, Home or End over `count` entries and
/// keeps it in view; false for any other key.
bool moveListCursor(ListCursor& list, int32_t count, const Key& key);

/// Puts the cursor on entry `entry` (kept within 1..count) and scrolls it into view.
void placeListCursor(ListCursor& list, int32_t count, int32_t entry);

/// Adds a typed character to the search text and moves the cursor to the first entry whose text
/// (leading blanks skipped, letter case ignored) starts with it. A character typed after a pause
/// starts a new search; when the longer text matches nothing, the character alone is tried.
/// False when no entry matches: the cursor stays.
bool jumpToTyped(ListCursor& list, const std::vector<std::string>& entries, const Key& key);

/// The first entry number, from 1, whose text starts with `prefix`; 0 when none does.
int32_t findEntryStartingWith(const std::vector<std::string>& entries, std::string_view prefix);

}  // namespace tav::terminal
