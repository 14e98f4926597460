#pragma once
// Builds one report line from texts placed at columns; later texts overwrite earlier ones.

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace tav {

/// A line under construction: columns count from 1, skipped columns are blanks.
struct LineBuilder {
  static constexpr std::size_t kCapacity = 256;
  std::array<char, kCapacity> chars;
  std::size_t length = 0;
};

/// Starts an empty line.
inline void clearLine(LineBuilder& line) {
  line.length = 0;
}

/// Places text so that it starts in column `column`; text beyond the capacity is cut.
inline void placeAt(LineBuilder& line, std::size_t column, std::string_view text) {
  const std::size_t start = column - 1;
  if (start >= LineBuilder::kCapacity) return;
  if (start > line.length) std::memset(line.chars.data() + line.length, ' ', start - line.length);
  const std::size_t count = std::min(text.size(), LineBuilder::kCapacity - start);
  std::memcpy(line.chars.data() + start, text.data(), count);
  if (start + count > line.length) line.length = start + count;
}

/// The line without trailing blanks: no report line ends in blanks.
inline std::string_view finishedLine(const LineBuilder& line) {
  std::size_t end = line.length;
  while (end > 0 && line.chars[end - 1] == ' ') --end;
  return {line.chars.data(), end};
}

}  // namespace tav
