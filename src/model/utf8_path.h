#pragma once
// Paths are UTF-8 texts everywhere in the system.

#include <filesystem>
#include <string>
#include <string_view>

namespace tav {

/// The file-system path named by a UTF-8 text. Built from char8_t, it names the same file on
/// every system, also where the narrow encoding of file names is not UTF-8; a text that is not
/// UTF-8 is taken in the narrow encoding.
inline std::filesystem::path utf8Path(std::string_view text) {
  std::u8string utf8;
  utf8.reserve(text.size());
  for (const char c : text) utf8 += static_cast<char8_t>(c);
  try {
    return std::filesystem::path(utf8);
  } catch (const std::filesystem::filesystem_error&) {
    return std::filesystem::path(text);
  }
}

/// The UTF-8 text of a path, whatever the narrow encoding of file names.
inline std::string utf8PathText(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace tav
