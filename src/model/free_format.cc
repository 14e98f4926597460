#include "model/free_format.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "model/decimal_text.h"

namespace tav {
namespace {

// Tabs count as blanks between values.
bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// A carriage return belongs to the line end when a line feed or the end of the text follows.
bool isLineEndAt(std::string_view text, std::size_t pos) {
  const char c = text[pos];
  if (c == '\n') return true;
  return c == '\r' && (pos + 1 == text.size() || text[pos + 1] == '\n');
}

bool endsToken(std::string_view text, std::size_t pos) {
  const char c = text[pos];
  return isBlank(c) || c == ',' || c == '/' || isLineEndAt(text, pos);
}

// Passes over blanks and line ends; lines holding only blanks go with them.
void skipSeparatorSpace(TextCursor& cursor) {
  const std::string_view text = cursor.text;
  while (cursor.pos < text.size() && (isBlank(text[cursor.pos]) || isLineEndAt(text, cursor.pos))) {
    if (text[cursor.pos] == '\n') ++cursor.line;
    ++cursor.pos;
  }
}

std::string_view scanToken(TextCursor& cursor) {
  const std::size_t begin = cursor.pos;
  while (cursor.pos < cursor.text.size() && !endsToken(cursor.text, cursor.pos)) ++cursor.pos;
  return cursor.text.substr(begin, cursor.pos - begin);
}

// Splits r*v and r* into count and value; a token without a valid repeat count stays one value,
// which then fails as a number.
FreeItems classifyToken(std::string_view token, std::int64_t line) {
  FreeItems items{FreeItemKind::kValue, 1, token, token, line};
  const std::size_t star = token.find('*');
  if (star == std::string_view::npos || !isDecimalDigit(token[0])) return items;
  const std::optional<std::int32_t> count = parseInteger(token.substr(0, star));
  if (!count || *count < 1) return items;
  items.count = *count;
  items.value = token.substr(star + 1);
  if (items.value.empty()) items.kind = FreeItemKind::kNull;
  return items;
}

FreeItems handOut(FreeGroup& group, std::int64_t maxCount) {
  FreeItems items = group.pending;
  items.count = std::min(group.pending.count, maxCount);
  group.pending.count -= items.count;
  return items;
}

}  // namespace

void beginGroup(FreeGroup& group) {
  group = FreeGroup{};
}

FreeItems takeItems(TextCursor& cursor, FreeGroup& group, std::int64_t maxCount) {
  if (group.pending.count > 0) return handOut(group, maxCount);
  for (;;) {
    skipSeparatorSpace(cursor);
    if (cursor.pos >= cursor.text.size()) return FreeItems{};
    const char c = cursor.text[cursor.pos];
    if (c == '/') {
      ++cursor.pos;
      return FreeItems{
          FreeItemKind::kSlash, 0, {}, cursor.text.substr(cursor.pos - 1, 1), cursor.line};
    }
    if (c == ',') {
      ++cursor.pos;
      // The first comma after a value only separates; any other comma closes a null value.
      if (group.needSeparator) {
        group.needSeparator = false;
        continue;
      }
      return FreeItems{
          FreeItemKind::kNull, 1, {}, cursor.text.substr(cursor.pos - 1, 1), cursor.line};
    }
    const std::int64_t line = cursor.line;
    group.needSeparator = true;
    group.pending = classifyToken(scanToken(cursor), line);
    return handOut(group, maxCount);
  }
}

void skipRestOfLine(TextCursor& cursor) {
  const std::size_t end = cursor.text.find('\n', cursor.pos);
  if (end == std::string_view::npos) {
    cursor.pos = cursor.text.size();
    return;
  }
  cursor.pos = end + 1;
  ++cursor.line;
}

std::optional<std::string_view> readLine(TextCursor& cursor) {
  if (cursor.pos >= cursor.text.size()) return std::nullopt;
  const std::size_t begin = cursor.pos;
  skipRestOfLine(cursor);
  std::string_view line = cursor.text.substr(begin, cursor.pos - begin);
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::optional<std::int32_t> parseInteger(std::string_view text) {
  const bool hasSign = !text.empty() && (text[0] == '+' || text[0] == '-');
  const std::size_t first = hasSign ? 1 : 0;
  if (first == text.size()) return std::nullopt;
  if (!std::all_of(text.begin() + static_cast<std::ptrdiff_t>(first), text.end(), isDecimalDigit)) {
    return std::nullopt;
  }
  // from_chars takes a minus sign but no plus sign.
  const char* begin = text.data() + (text[0] == '-' ? 0 : first);
  const char* end = text.data() + text.size();
  std::int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

std::optional<float> parseReal(std::string_view text) {
  const DecimalNumber number = scanDecimal(text, "EeDd");
  if (number.end == 0 || number.end != text.size()) return std::nullopt;
  return decimalValue<float>(text, number);
}

}  // namespace tav
