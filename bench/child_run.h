#pragma once
// Runs a program as a child process and measures it the way the shell's time would: wall time
// from the start to the end of the child, and the child's peak resident memory.

#include <string>
#include <vector>

#include "model/error.h"

namespace tav::bench {

/// How a child runs.
struct ChildOptions {
  bool pinned = false;  ///< on core 0 only, as `taskset -c 0` would start it
  std::string stdoutPath = "/dev/null";
  std::string stderrPath = "/dev/null";
};

/// What a finished child cost.
struct ChildCost {
  double wallSeconds = 0;
  double cpuSeconds = 0;  ///< user and system time of the child
  double peakRssBytes = 0;
  double readBytes = 0;  ///< bytes the child had read from the device (its threads included)
  int exitStatus = 0;
};

/// Starts `program` with `arguments` (without the program name), waits for it and measures it.
/// An Error only when the child cannot be started; its exit status is part of the cost.
Expected<ChildCost> runChild(const std::string& program, const std::vector<std::string>& arguments,
                             const ChildOptions& options);

}  // namespace tav::bench
