#pragma once
// What the batch command's list options share: the refusal of a bad value and the items of a
// comma-separated list.

#include <string>
#include <string_view>
#include <vector>

#include "model/error.h"
#include "model/text_util.h"

namespace tav {

/// A refused command line value (exit status 2), with the pointer to --help.
inline Error optionRefusal(const std::string& message) {
  return Error{"tav: " + message + "\nTry 'tav --help' for more information.", 2};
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

}  // namespace tav
