/*
 * Checks moveListCursor over 100 entries shown five at a time, and jumpToTyped over a list of
 * 100000 numbers. It also checks an empty list, a search with no match, and
 * findEntryStartingWith's rules on letter case and leading blanks.
 */
#include "front_end/terminal/list_cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav::terminal {
namespace {

// Entry n has the text "n" followed by two blanks. A jump's expected entry number is therefore the
// number typed, and the trailing blanks do not get in the way of a prefix match.
std::vector<std::string> numbers(int count) {
  std::vector<std::string> entries;
  for (int n = 1; n <= count; ++n) entries.push_back(std::to_string(n) + "  ");
  return entries;
}

TEST(ListCursor, MovesAndKeepsTheCursorInView) {
  struct Case {
    const char* name;
    int32_t from;
    int32_t top;
    KeyCode key;
    int32_t cursor;
    int32_t expectedTop;
  };
  // 100 entries shown 5 at a time: a page is 4 entries, so one stays in view.
  const Case cases[] = {
      {"down within the rows", 1, 1, KeyCode::down, 2, 1},
      {"down past the last row scrolls", 5, 1, KeyCode::down, 6, 2},
      {"up past the first row scrolls", 10, 10, KeyCode::up, 9, 9},
      {"up at the first entry stays", 1, 1, KeyCode::up, 1, 1},
      {"down at the last entry stays", 100, 96, KeyCode::down, 100, 96},
      {"page down", 3, 1, KeyCode::pageDown, 7, 3},
      {"page up near the start stops at 1", 3, 1, KeyCode::pageUp, 1, 1},
      {"page down near the end stops at the last", 99, 96, KeyCode::pageDown, 100, 96},
      {"home", 50, 48, KeyCode::home, 1, 1},
      {"end", 1, 1, KeyCode::end, 100, 96},
  };
  // Worked case "page down": 3 + 4 = 7, and since 7 >= 1 + 5, top becomes 7 - 5 + 1 = 3. In "down
  // past the last row", 6 >= 1 + 5 gives a top of 2.
  for (const Case& c : cases) {
    ListCursor list{c.from, c.top, 5, "", 0};
    EXPECT_TRUE(moveListCursor(list, 100, pressed(c.key))) << c.name;
    EXPECT_EQ(list.cursor, c.cursor) << c.name;
    EXPECT_EQ(list.top, c.expectedTop) << c.name;
  }
  // A default ListCursor over 0 entries: End aims at entry 0, which is clamped to 1.
  ListCursor empty;
  EXPECT_TRUE(moveListCursor(empty, 0, pressed(KeyCode::end)));
  EXPECT_EQ(empty.cursor, 1);
  EXPECT_FALSE(moveListCursor(empty, 0, typed('x')));
}

TEST(ListCursor, TypedDigitsJumpToTheFirstEntryStartingWithThem) {
  // 100000 entries, so five digits are needed before the first match is the typed number itself;
  // for example "99998" is first matched at entry 99998.
  const std::vector<std::string> entries = numbers(100000);
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int32_t cursor;
  };
  const Case cases[] = {
      {"one digit", {typed('7', 0)}, 7},
      {"digits typed quickly extend the text",
       {typed('5', 0), typed('0', 100), typed('0', 200)},
       500},
      {"five digits reach far into the list",
       {typed('9'), typed('9'), typed('9'), typed('9'), typed('8')},
       99998},
      {"after a pause a digit starts anew", {typed('5', 0), typed('3', 5000)}, 3},
      {"a text without a match falls back to the last digit",
       {typed('1', 0), typed('0', 10), typed('0', 20), typed('0', 30), typed('0', 40),
        typed('0', 50), typed('7', 60)},
       7},
  };
  // The cursor starts at 1 with 4 rows. After the keys, the cursor must lie within top..top+3.
  for (const Case& c : cases) {
    ListCursor list{1, 1, 4, "", 0};
    for (const Key& key : c.keys) jumpToTyped(list, entries, key);
    EXPECT_EQ(list.cursor, c.cursor) << c.name;
    EXPECT_LE(list.top, list.cursor) << c.name;
    EXPECT_GT(list.top + list.rows, list.cursor) << c.name;
  }
  ListCursor list{42, 40, 4, "", 0};
  // The empty entry has no non-blank character, so it never matches, and 'x' matches neither of
  // the others.
  EXPECT_FALSE(jumpToTyped(list, {"1", "2", ""}, typed('x')));
  EXPECT_EQ(list.cursor, 42) << "no match leaves the cursor";
  // "  12" does not start with "rep". "Report.REZ" does when case is ignored, so the answer is
  // entry 2.
  EXPECT_EQ(findEntryStartingWith({"  12", "Report.REZ"}, "rep"), 2) << "letter case ignored";
  EXPECT_EQ(findEntryStartingWith({"  12"}, "12"), 1) << "leading blanks skipped";
}

}  // namespace
}  // namespace tav::terminal
