/*
 * Turns the case-insensitive matches of a name in a directory into one path, no path, or an error.
 */
#include "platform/case_match.h"

#include <algorithm>

#include "platform/file_system.h"

namespace tav {

Expected<std::optional<std::string>> pickCaseMatch(const std::string& dir, const std::string& name,
                                                   std::vector<std::string> matches) {
  if (matches.empty()) return std::optional<std::string>();
  // Sorting lists several matches in one order, whatever order the directory gave them.
  if (matches.size() > 1) {
    std::sort(matches.begin(), matches.end());
    std::string list;
    for (const auto& match : matches) list += (list.empty() ? "" : ", ") + match;
    return Error{"several files in " + dir + " are named " + name + " ignoring case: " + list, 1};
  }
  return std::optional<std::string>(joinPath(dir, matches.front()));
}

}  // namespace tav
