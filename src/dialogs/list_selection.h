#pragma once
// Selecting many entries of a list in a few keys, the same way in every front end: Shift with a
// cursor key or a click takes the range from the last toggled entry to the entry reached, and
// Ctrl+A selects every entry or, when all are selected, none.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tav {

/// Where a range starts: the last entry the user toggled, whether that toggle selected it, and
/// the list's selection when the range began (taken at the first range after the toggle, so a
/// range that shrinks again gives the entries it leaves their earlier state).
struct ListAnchor {
  int32_t entry = 0;  ///< 0: no entry toggled yet
  bool selects = true;
  bool baseTaken = false;
  std::vector<int32_t> base;  ///< ascending entry numbers
};

/// Makes `entry` the anchor after the user toggled it to `nowSelected`.
void anchorAt(ListAnchor& anchor, int32_t entry, bool nowSelected);

/// The selection after a range from the anchor to `to` over `count` entries: the entries of the
/// range take the anchor's state, the others keep the state they had when the range began.
/// Without an anchor the range starts at `from` (the entry the cursor left) and selects.
std::vector<int32_t> rangeSelection(ListAnchor& anchor, const std::vector<int32_t>& current,
                                    int32_t from, int32_t to, int32_t count);

/// Every entry 1..count, or none when every entry is selected already.
std::vector<int32_t> allOrNone(const std::vector<int32_t>& current, int32_t count);

/// How many entries of a list are selected: "N selected", or "N sel" where the longer text is
/// wider than `width` characters.
std::string selectedCountText(std::size_t count, int width);

}  // namespace tav
