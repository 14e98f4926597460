#pragma once
// Helpers for the system's fixed-length, blank-padded texts.

#include <string>
#include <string_view>

namespace tav {

/// The text without its trailing blanks; leading blanks stay.
inline std::string_view trimTrailing(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

/// The text blank-padded or cut to exactly `length` characters.
inline std::string padded(std::string_view text, std::size_t length) {
  std::string out(text.substr(0, length));
  out.resize(length, ' ');
  return out;
}

}  // namespace tav
