#pragma once
// `tav info`: what a work directory holds and whether its files agree.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/error.h"
#include "platform/file_system.h"

namespace tav {

/// The command line of `tav info`.
struct InfoOptions {
  std::string workDir;
  bool json = false;
  bool help = false;
};

/// Parses the arguments after "info"; errors have exit status 2.
Expected<InfoOptions> parseInfoArguments(const std::vector<std::string>& arguments);

/// The text of `tav info --help`.
std::string infoUsage();

/// Writes the facts of the work directory with `write`; an error with exit status 1 when its
/// files (read through `fileSystem`) are not consistent, or when the model cannot be read.
Status runInfo(const InfoOptions& options, const std::function<void(std::string_view)>& write,
               const FileSystem& fileSystem);

}  // namespace tav
