// Fuzz target: the command line of tav collect (arguments separated by NUL bytes in the input).
// It is taken or refused as a bad command line, never anything else.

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
  require(options->stats != "-" && options->failed != "-",
          "only the table goes to standard output");
  return 0;
}
