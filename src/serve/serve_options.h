#pragma once
// The command line of `tav serve`: the work directories and demand files it serves, and where.

#include <cstdint>
#include <string>
#include <vector>

#include "model/error.h"

namespace tav {

/// The choices of `tav serve`.
struct ServeOptions {
  std::vector<std::string> workDirs;  ///< served by index, /w/0/ first
  std::string suite;                  ///< a list of demand files, as for `tav collect --list`
  std::vector<std::string> ground;    ///< --ground-acceleration C=FILE, for the spectra
  std::string bind = "127.0.0.1";
  uint16_t port = 0;
  bool help = false;
};

/// Parses the arguments after "serve"; errors have exit status 2.
Expected<ServeOptions> parseServeArguments(const std::vector<std::string>& arguments);

/// The text of `tav serve --help`.
std::string serveUsage();

}  // namespace tav
