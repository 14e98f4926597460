#pragma once
// The model block: everything read from comdin.dat, filled once by parseModel.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tav {

/// Lengths of the model's fixed-length texts.
inline constexpr std::size_t kTitleLength = 255;
inline constexpr std::size_t kUnitNameLength = 20;
inline constexpr std::size_t kLanguageNameLength = 20;

/// Counts, time data, node tables, group data, unit names and language name of one model, as
/// comdin.dat gives them; the language of a run's outputs is the run's choice (Selection).
/// Texts are blank-padded to their fixed length; tables are stored row by row (node n, component k
/// at index (n - 1) * dofPerNode + (k - 1)) and are empty when either extent is zero or negative.
struct ModelData {
  int32_t nodeCount = 0;
  int32_t nodeCodeRowCount = 0;
  int32_t nodeValueRowCount = 0;
  int32_t elementCount = 0;
  int32_t dofPerNode = 0;
  int32_t countsAux6 = 0;
  int32_t countsAux7 = 0;
  int32_t countsAux8 = 0;

  std::vector<int32_t> nodeCodes;
  std::vector<float> nodeValues;

  int32_t timeAux1 = 0;
  float DT = 0.0f;
  float TT = 0.0f;
  int32_t timeAux4 = 0;
  float timeAux5 = 0.0f;
  int32_t timeAux6 = 0;
  float timeAux7 = 0.0f;

  int32_t stepAux1 = 0;
  float stepAux2 = 0.0f;
  float stepAux3 = 0.0f;
  int32_t currentStep = 0;

  float paramAux1 = 0.0f;
  float paramAux2 = 0.0f;
  float paramAux3 = 0.0f;
  float paramAux4 = 0.0f;
  int32_t paramAux5 = 0;

  std::array<float, 3> vectorAux1{};
  std::array<float, 3> vectorAux2{};
  std::array<float, 3> vectorAux3{};

  std::array<float, 25> groupTable1{};
  std::array<float, 25> groupTable2{};
  std::array<float, 25> groupTable3{};
  std::array<float, 25> groupTable4{};
  std::array<float, 25> groupTable5{};
  std::array<float, 25> groupTable6{};

  std::array<float, 5> groupAux{};
  std::array<int32_t, 5> groupLastElement{};

  std::array<std::string, 3> titleLines{std::string(kTitleLength, ' '),
                                        std::string(kTitleLength, ' '),
                                        std::string(kTitleLength, ' ')};
  std::array<std::string, 3> unitNames{std::string(kUnitNameLength, ' '),
                                       std::string(kUnitNameLength, ' '),
                                       std::string(kUnitNameLength, ' ')};
  std::string languageName = std::string(kLanguageNameLength, ' ');
};

/// True for the components per node K whose records the result files hold: 2 (a plane model) or
/// 3 (a spatial one).
inline bool isReadableDofCount(int32_t dofPerNode) {
  return dofPerNode == 2 || dofPerNode == 3;
}

/// The components of a node's values that the outputs show: X, Y and Z for K = 3, else X and Y.
inline int shownComponents(int32_t dofPerNode) {
  return dofPerNode == 3 ? 3 : 2;
}

/// Code k (1-based) of node n (1-based); 0 outside the table.
int32_t nodeCode(const ModelData& model, int32_t n, int32_t k);

/// True when node n is offered for selection: K >= 1 and at least one of its codes is 0.
bool isNodeOffered(const ModelData& model, int32_t n);

/// True when the first character of the language name is R or r.
bool languageIsRomanian(const std::string& languageName);

}  // namespace tav
