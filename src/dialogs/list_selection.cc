/*
 * Computes a list's new selection as a fresh ascending vector of entry numbers, leaving the
 * current selection unchanged. The ListAnchor is state shared across calls: anchorAt resets it
 * after each toggle, and the first rangeSelection after that takes the base snapshot that later
 * ranges rebuild from.
 */
#include "dialogs/list_selection.h"

#include <algorithm>

namespace tav {

void anchorAt(ListAnchor& anchor, int32_t entry, bool nowSelected) {
  anchor.entry = entry;
  anchor.selects = nowSelected;
  anchor.baseTaken = false;
  anchor.base.clear();
}

std::vector<int32_t> rangeSelection(ListAnchor& anchor, const std::vector<int32_t>& current,
                                    int32_t from, int32_t to, int32_t count) {
  if (count <= 0) return current;
  // A missing anchor, or one left outside a list that has since shrunk, restarts the range at
  // `from` and selects.
  if (anchor.entry < 1 || anchor.entry > count) anchorAt(anchor, from, true);
  if (!anchor.baseTaken) {
    anchor.base = current;
    anchor.baseTaken = true;
  }
  // With anchor 3 selecting, `to` 7 and base {1,5,9}: low is 3 and high is 7, and 5 is replaced.
  // The result is {1,3,4,5,6,7,9}; when the anchor deselects, it is {1,9}.
  const int32_t low = std::clamp(std::min(anchor.entry, to), 1, count);
  const int32_t high = std::clamp(std::max(anchor.entry, to), 1, count);
  std::vector<int32_t> result;
  const auto below = std::lower_bound(anchor.base.begin(), anchor.base.end(), low);
  const auto above = std::upper_bound(below, anchor.base.end(), high);
  result.assign(anchor.base.begin(), below);
  if (anchor.selects) {
    for (int32_t entry = low; entry <= high; ++entry) result.push_back(entry);
  }
  result.insert(result.end(), above, anchor.base.end());
  return result;
}

std::vector<int32_t> allOrNone(const std::vector<int32_t>& current, int32_t count) {
  // Whether every entry is selected is judged by the count alone.
  if (count <= 0 || static_cast<int32_t>(current.size()) == count) return {};
  std::vector<int32_t> all(static_cast<std::size_t>(count));
  for (int32_t entry = 1; entry <= count; ++entry) all[static_cast<std::size_t>(entry - 1)] = entry;
  return all;
}

std::string selectedCountText(std::size_t count, int width) {
  const std::string longer = std::to_string(count) + " selected";
  // With a count of 123, a width of 12 fits "123 selected", but a width of 10 gives "123 sel".
  if (static_cast<int>(longer.size()) <= width) return longer;
  return std::to_string(count) + " sel";
}

}  // namespace tav
