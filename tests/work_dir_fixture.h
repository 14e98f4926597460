#pragma once
// Small work directories for tests: a model description and result files written from values.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "model/result_records.h"

namespace tav::testing {

/// A fresh directory under the system's temporary folder, removed with the object.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path path;
};

/// What a fixture's comdin.dat states.
struct FixtureModel {
  int32_t nodeCount = 4;
  int32_t elementCount = 2;
  int32_t K = 3;
  std::string DT = "0.01";
  std::string TT = "0.2";
  std::vector<std::string> codeRows;            ///< lines of group 2, e.g. "1 3*1"
  std::string groupTable1 = "2.5E5 74*0.0";     ///< group 8
  std::string groupLimits = "5*0.0 2 2 2 2 2";  ///< group 10
  std::vector<std::string> unitNames = {"m", "m2", "kN"};
  std::string language = "English";
};

/// The text of a comdin.dat for the model.
std::string comdinText(const FixtureModel& model);

/// Result values by step and item; items not given are written as zeros.
struct FixtureResults {
  int32_t steps = 1;
  std::map<std::pair<int32_t, int32_t>, NodeMotionRecord> motion;
  std::map<std::pair<int32_t, int32_t>, NodeAccelerationRecord> acceleration;
  std::map<std::pair<int32_t, int32_t>, ElementResultRecord> element;
};

/// Writes comdin.dat, U01.unf, U2.unf and el.unf into dir.
void writeWorkDir(const std::filesystem::path& dir, const FixtureModel& model,
                  const FixtureResults& results);

/// Writes bytes to a file, replacing it.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

/// The whole content of a file ("" when missing).
std::string readFile(const std::filesystem::path& path);

/// The text quoted for the shell.
std::string quoted(const std::string& text);

/// Empty when both texts are equal; otherwise where the first lines that differ stand and what
/// each text holds there (the line before, the differing line and the one after).
std::string firstDifferingLines(const std::string& actual, const std::string& expected);

/// What a run of the tav executable left.
struct ProcessResult {
  int exitStatus = -1;
  std::string out;
  std::string err;
};

/// Runs the tav executable with the arguments in `dir` as current directory, no standard input.
ProcessResult runTav(const std::vector<std::string>& arguments, const std::filesystem::path& dir);

}  // namespace tav::testing
