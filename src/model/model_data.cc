/*
 * Looks up codes in the row-by-row node table of a ModelData, decides which nodes are offered for
 * selection, and reads the language from its name.
 */
#include "model/model_data.h"

namespace tav {

int32_t nodeCode(const ModelData& model, int32_t n, int32_t k) {
  if (n < 1 || n > model.nodeCount || k < 1 || k > model.dofPerNode) return 0;
  const auto index = static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(model.dofPerNode) +
                     static_cast<std::size_t>(k - 1);
  // The table may hold fewer entries than nodeCount times dofPerNode, so an index beyond it reads
  // as 0.
  return index < model.nodeCodes.size() ? model.nodeCodes[index] : 0;
}

bool isNodeOffered(const ModelData& model, int32_t n) {
  if (n < 1 || n > model.nodeCount) return false;
  for (int32_t k = 1; k <= model.dofPerNode; ++k) {
    if (nodeCode(model, n, k) == 0) return true;
  }
  return false;
}

bool languageIsRomanian(const std::string& languageName) {
  return !languageName.empty() && (languageName[0] == 'R' || languageName[0] == 'r');
}

}  // namespace tav
