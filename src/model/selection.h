#pragma once
// The user's choices for a run: nodes, elements, the time window and the outputs' language.

#include <cstdint>
#include <vector>

namespace tav {

/// Selected node and element numbers (ascending, each once), the time window in seconds and the
/// language of the outputs' texts (Romanian, else English). The counts of the lists are their
/// sizes.
struct Selection {
  std::vector<int32_t> selectedNodes;
  std::vector<int32_t> selectedElements;
  float tStart = 0.0f;
  float tEnd = 0.0f;
  bool isRomanian = false;
  /// The floors' nodes of a run whose outputs need no selection (the drift table and the
  /// demand file alone): they are what it reads, so nodes and elements may then be none.
  std::vector<int32_t> floorNodes;
};

/// Empties both lists; the times and the language keep their values.
inline void clearSelection(Selection& selection) {
  selection.selectedNodes.clear();
  selection.selectedElements.clear();
}

}  // namespace tav
