#pragma once
// `tav collect`: the demand files of many runs merged into one table, its statistics and the
// list of runs that gave no row.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/error.h"

namespace tav {

/// The command line of `tav collect`.
struct CollectOptions {
  std::string list;                ///< a file naming demand files, one per line
  std::vector<std::string> files;  ///< demand files named on the command line
  std::string out;
  std::string stats;
  std::string failed;
  bool help = false;
};

/// Parses the arguments after "collect"; errors have exit status 2.
Expected<CollectOptions> parseCollectArguments(const std::vector<std::string>& arguments);

/// The text of `tav collect --help`.
std::string collectUsage();

/// Reads the demand files and writes the outputs; `say` gets the closing line and `warn` a line
/// per run that gave no row. An error with exit status 1 when there is any such run (after the
/// outputs are written), when two runs share a label, or when an output cannot be written.
Status runCollect(const CollectOptions& options, const std::function<void(std::string_view)>& say,
                  const std::function<void(std::string_view)>& warn);

}  // namespace tav
