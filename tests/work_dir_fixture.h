#pragma once
// Small work directories for tests: a model description and result files written from values.

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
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

/// Results of `steps` steps for nodes 1..nodeCount and elements 1..elementCount whose motion,
/// acceleration and stress change from step to step.
FixtureResults varyingResults(int32_t steps, int32_t nodeCount, int32_t elementCount);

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

/// How a started tav is set up.
struct Launch {
  int standardOutput = -1;  ///< a descriptor for standard output; -1: a file of the capture
  int standardError = -1;   ///< a descriptor for standard error; -1: a file of the capture
  rlim_t fileSizeLimit = RLIM_INFINITY;      ///< beyond it every write fails as on a full disk
  rlim_t addressSpaceLimit = RLIM_INFINITY;  ///< bytes of memory the process may map
};

/// A tav process started without waiting for it; what it writes goes to files of `capture`.
struct Started {
  pid_t pid = -1;
  std::unique_ptr<TempDir> capture = std::make_unique<TempDir>();
};

/// Starts tav with the arguments in `dir` as current directory, no standard input.
Started startTav(const std::vector<std::string>& arguments, const std::filesystem::path& dir,
                 const Launch& launch = {});

/// Waits for the process; one still running after 30 seconds is killed and has exit status -1,
/// as has one that a signal ended.
ProcessResult finish(Started& started);

/// A pipe whose open ends are closed with the object.
struct Pipe {
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void closeEnd(int which);
  void write(const std::string& bytes);
  int ends[2] = {-1, -1};  ///< read end, write end
};

/// A pseudo-terminal: the test's side and the program's terminal, closed with the object.
struct PseudoTerminal {
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  void closeTerminal();
  int master = -1;
  int terminal = -1;
};

/// Everything readable from a descriptor until its end.
std::string readAll(int descriptor);

}  // namespace tav::testing
