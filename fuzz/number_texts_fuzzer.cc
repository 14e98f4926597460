// Fuzz target: the texts a user types: time and integer fields, node and element lists, and the
// batch command line (arguments separated by NUL bytes in the input).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/batch.h"
#include "driver/run_outputs.h"
#include "model/typed_numbers.h"

namespace {

// Ends the run as a crash that names the broken rule, so libFuzzer keeps the input.
void require(bool condition, std::string_view rule) {
  if (condition) return;
  std::fprintf(stderr, "broken: %.*s\n", static_cast<int>(rule.size()), rule.data());
  std::abort();
}

bool sameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Leading white space never changes the number a field yields.
void checkFields(std::string_view text) {
  const std::string indented = " \t" + std::string(text);
  require(sameBits(tav::timeFromText(text), tav::timeFromText(indented)),
          "leading white space ignored by timeFromText");
  require(tav::integerFromText(text) == tav::integerFromText(indented),
          "leading white space ignored by integerFromText");
  // A text the batch command takes whole gives the number the dialog's reading gives.
  if (const std::optional<float> whole = tav::timeFromWholeText(text)) {
    require(sameBits(*whole, tav::timeFromText(text)), "a whole time reads as its prefix does");
  }
}

// A list either fails as a bad command line or gives ascending numbers from 1 to `largest`.
void checkList(std::string_view text, std::string_view what, int32_t largest) {
  auto numbers = tav::parseNumberList(text, what, largest);
  if (!numbers.ok()) {
    require(numbers.error().exitStatus == 2, "a bad list is a bad command line");
    require(numbers.error().message.rfind("tav: " + std::string(what) + ": ", 0) == 0,
            "the message names the option");
    return;
  }
  require(std::adjacent_find(numbers->begin(), numbers->end(),
                             [](int32_t a, int32_t b) { return a >= b; }) == numbers->end(),
          "ascending numbers, each once");
  require(numbers->empty() || (numbers->front() >= 1 && numbers->back() <= largest),
          "numbers from 1 to the largest");
}

void checkArguments(std::string_view text) {
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    arguments.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  auto options = tav::parseBatchArguments(arguments);
  if (!options.ok()) {
    require(options.error().exitStatus == 2, "a bad command line has status 2");
  } else if (!options->help && !options->version) {
    bool anOutput = false;
    for (const std::string& path : options->outputs.paths) anOutput = anOutput || !path.empty();
    require(!options->workDir.empty() && anOutput, "work directory and an output given");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkFields(text);
  checkList(text, "--nodes", 4);
  checkList(text, "--elements", 1 << 16);
  checkArguments(text);
  return 0;
}
