#pragma once
// The few values of a model description that a report needs, read by a reader of its own: the
// benchmark's baseline shares no code with the program it measures.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/error.h"

namespace tav::bench {

/// Counts, time data, group data, unit names and language of one model description.
struct ComdinValues {
  int32_t nodeCount = 0;
  int32_t elementCount = 0;
  int32_t K = 0;
  float DT = 0.0f;
  float TT = 0.0f;
  std::vector<bool> offered;  ///< offered[n - 1]: node n has at least one code 0
  std::array<float, 25> groupTable1{};
  std::array<int32_t, 5> groupLastElement{};
  std::array<std::string, 3> unitNames;  ///< without trailing blanks, at most 20 characters
  std::string languageName;
};

/// Reads comdin.dat at `path`.
Expected<ComdinValues> readComdinValues(const std::string& path);

/// The offered node numbers of a model, ascending.
std::vector<int32_t> offeredNodes(const ComdinValues& model);

}  // namespace tav::bench
