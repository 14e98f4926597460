// Fuzz target: the command line of tav collect (arguments separated by NUL bytes in the input).
// It is taken or refused as a bad command line, never anything else, and what it takes is whole:
// the limits and damage states it reads are of a type and above zero.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/collect_command.h"

namespace {

void require(bool condition, const char* rule) {
  if (condition) return;
  std::fprintf(stderr, "broken: %s\n", rule);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  auto options = tav::parseCollectArguments(arguments);
  if (!options) {
    require(options.error().exitStatus == 2, "a refusal is a bad command line");
    require(options.error().message.rfind("tav collect: ", 0) == 0, "a refusal names the command");
    return 0;
  }
  if (options->help) return 0;
  require(!options->out.empty(), "a table is always asked");
  require(!options->list.empty() || !options->files.empty(), "some demand file is named");
  for (const std::string* path : tav::collectOutputPaths(*options)) {
    require(path == &options->out || *path != "-", "only the table goes to standard output");
  }
  // The values that name demands and damage states are whole: a type, a threshold above zero.
  for (const tav::DemandThreshold& limit : options->limits) {
    require(tav::isHeightType(limit.type), "a limit is of a type along the height");
    require(std::isfinite(limit.value) && limit.value > 0, "a limit is above zero");
  }
  for (const tav::DamageState& state : options->states) {
    require(!state.name.empty(), "a damage state has a name");
    require(state.collapse ||
                (!state.type.empty() && std::isfinite(state.threshold) && state.threshold > 0),
            "a damage state is collapse or a type above a threshold above zero");
  }
  return 0;
}
