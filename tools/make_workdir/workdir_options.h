#pragma once
// Command line of make_workdir.

#include <string>
#include <string_view>
#include <vector>

#include "comdin_text.h"
#include "frame_model.h"
#include "model/error.h"
#include "simulation.h"

namespace tav {

/// Everything the command line chooses.
struct WorkdirOptions {
  std::string directory;
  BuildingSize size;
  AnalysisSettings analysis;
  ComdinOptions comdin;
  bool help = false;
};

/// The text of --help, from the table of options.
std::string workdirUsage();

/// Parses the arguments after the program name. A bad option gives an Error with exit status 2;
/// sizes whose record numbers would not fit 32 bits are refused the same way.
Expected<WorkdirOptions> parseWorkdirOptions(const std::vector<std::string_view>& args);

}  // namespace tav
