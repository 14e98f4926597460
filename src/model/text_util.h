#pragma once
// Helpers for the system's fixed-length, blank-padded texts.

#include <string>
#include <string_view>
#include <vector>

namespace tav {

/// The text without its trailing blanks; leading blanks stay.
inline std::string_view trimTrailing(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

/// The text without the blanks and tabs around it.
inline std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

/// The blank-trimmed items of a comma-separated list (one empty item for an empty text).
inline std::vector<std::string_view> commaItems(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t comma = text.find(',');
    parts.push_back(trimBlanks(text.substr(0, comma)));
    if (comma == std::string_view::npos) return parts;
    text.remove_prefix(comma + 1);
  }
}

/// The text blank-padded or cut to exactly `length` characters.
inline std::string padded(std::string_view text, std::size_t length) {
  std::string out(text.substr(0, length));
  out.resize(length, ' ');
  return out;
}

/// The letter in lower case when it is one of A-Z; any other character as it is. File names and
/// option values are compared this way, whatever the locale.
inline char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

/// The text with A-Z in lower case.
inline std::string asciiLowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = asciiLower(c);
  return lower;
}

/// True when both texts are equal with A-Z taken as a-z.
inline bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace tav
