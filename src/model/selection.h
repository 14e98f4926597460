#pragma once
// The user's choice for the report: nodes, elements and the time window.

#include <cstdint>
#include <vector>

namespace tav {

/// Selected node and element numbers (ascending, each once) and the time window in seconds.
/// The counts of the lists are their sizes.
struct Selection {
  std::vector<int32_t> selectedNodes;
  std::vector<int32_t> selectedElements;
  float tStart = 0.0f;
  float tEnd = 0.0f;
};

/// Empties both lists; the times keep their values.
inline void clearSelection(Selection& selection) {
  selection.selectedNodes.clear();
  selection.selectedElements.clear();
}

}  // namespace tav
