#pragma once
// Free-format reading of the numeric groups of a text file: values separated by blanks, commas or
// line ends, repeat forms r*v and r*, null values, and the slash that ends a group early.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

/// Reading position in a text; `line` is the 1-based number of the line that holds `pos`.
struct TextCursor {
  std::string_view text;
  std::size_t pos = 0;
  std::int64_t line = 1;
};

/// What the next items of a group receive.
enum class FreeItemKind { kValue, kNull, kSlash, kEnd };

/// A run of `count` consecutive items that all receive `value` (kValue) or stay unchanged
/// (kNull); kSlash ends the group, kEnd is the end of the text. `token` is the token as written
/// and `line` its line, both for messages.
struct FreeItems {
  FreeItemKind kind = FreeItemKind::kEnd;
  std::int64_t count = 0;
  std::string_view value;
  std::string_view token;
  std::int64_t line = 0;
};

/// Reading state of the group in progress.
struct FreeGroup {
  bool needSeparator = false;  // a value was read and its separator not yet seen
  FreeItems pending;           // copies of a repeat form not yet handed out
};

/// Starts a new group at the cursor, which stands at the start of a line.
void beginGroup(FreeGroup& group);

/// The next items of the group, at most `maxCount` (>= 1) of them; a repeat form longer than that
/// keeps the rest for the following call.
FreeItems takeItems(TextCursor& cursor, FreeGroup& group, std::int64_t maxCount);

/// Discards the rest of the current line, line end included.
void skipRestOfLine(TextCursor& cursor);

/// The next line without its line end (and without a carriage return just before it);
/// nullopt at the end of the text.
std::optional<std::string_view> readLine(TextCursor& cursor);

/// An optionally signed decimal integer that fits 32 bits, else nullopt.
std::optional<std::int32_t> parseInteger(std::string_view text);

/// An optionally signed decimal real with optional exponent letter E or D (either case), else
/// nullopt; beyond single precision it reads as infinity, below it as zero.
std::optional<float> parseReal(std::string_view text);

}  // namespace tav
