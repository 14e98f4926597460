#pragma once
// The work directories the benchmark runs on, written by the example generator.

#include <string>
#include <vector>

#include "model/error.h"

namespace tav::bench {

/// Makes `dir` with the example generator and the given options unless an earlier call with the
/// same options finished there; a marker file next to it records the options of a finished one.
Status ensureWorkDir(const std::string& generator, const std::string& dir,
                     const std::vector<std::string>& options);

/// Drops the result files of `dir` from the page cache, so that the next run reads them from the
/// device; an error when pages stay cached.
Status evictResultFiles(const std::string& dir);

/// Reads the result files of `dir` once, so that every timed run finds them in the page cache.
Expected<double> warmResultFiles(const std::string& dir);

}  // namespace tav::bench
