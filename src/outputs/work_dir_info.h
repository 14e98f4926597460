#pragma once
// What a work directory holds, at a glance: the model's counts, times, offered nodes, element
// groups, units and language, and how many steps each result file holds, with every way in which
// the files disagree with each other or with the model.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/error.h"
#include "model/info_texts.h"
#include "model/model_data.h"
#include "platform/file_system.h"

namespace tav {

/// What one result file holds.
struct ResultFileFacts {
  std::string name;  ///< U01.unf, U2.unf or el.unf
  std::string path;  ///< empty when the file is missing
  int64_t bytes = 0;
  uint64_t recordBytes = 0;
  int64_t recordsPerStep = 0;
  int64_t completeSteps = 0;
  int64_t partialRecords = 0;  ///< whole records of a step that ends inside the file
  int64_t strayBytes = 0;      ///< bytes after the last whole record
};

/// An element group: its elements and reference value.
struct ElementGroupFacts {
  int group = 0;
  int32_t firstElement = 0;
  int32_t lastElement = 0;
  float referenceValue = 0.0f;
};

/// The facts of a work directory; consistent when `problems` is empty.
struct WorkDirInfo {
  std::string dir;
  std::string modelPath;
  ModelData model;
  InfoTexts texts;
  int64_t expectedSteps = -1;  ///< NINT(TT / DT) + 1; -1 when DT is no positive number
  std::vector<std::pair<int32_t, int32_t>> offeredNodes;  ///< ranges
  int64_t offeredNodeCount = 0;
  std::vector<ElementGroupFacts> groups;
  std::array<ResultFileFacts, 3> files;
  std::vector<std::string> problems;
  std::vector<std::string> notes;
};

/// Reads the model and measures the result files (paths empty where a file is missing) through
/// the file system.
Expected<WorkDirInfo> gatherWorkDirInfo(const FileSystem& fileSystem, const std::string& dir,
                                        const std::string& modelPath,
                                        const std::array<std::string, 3>& resultPaths);

/// The facts as text lines for a person.
std::string workDirInfoText(const WorkDirInfo& info);

/// The same facts as one JSON object.
std::string workDirInfoJson(const WorkDirInfo& info);

}  // namespace tav
