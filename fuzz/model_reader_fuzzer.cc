// Fuzz target: the model description reader on arbitrary text. Every input must end in a model
// or an Error naming unit 3 and the file; a model must have the shape the later stages rely on.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "model/model_reader.h"

namespace {

const std::string kFile = "/work/comdin.dat";

// Ends the run as a crash that names the broken rule, so libFuzzer keeps the input.
void require(bool condition, std::string_view rule) {
  if (condition) return;
  std::fprintf(stderr, "broken: %.*s\n", static_cast<int>(rule.size()), rule.data());
  std::abort();
}

void checkShape(const tav::ModelData& m) {
  const auto entries = static_cast<std::size_t>(std::max(m.nodeCount, 0)) *
                       static_cast<std::size_t>(std::max(m.dofPerNode, 0));
  require(m.nodeCodes.size() == entries && m.nodeValues.size() == entries,
          "node tables of N x K entries");
  for (const std::string& title : m.titleLines)
    require(title.size() == tav::kTitleLength, "title lines of 255 characters");
  for (const std::string& unit : m.unitNames)
    require(unit.size() == tav::kUnitNameLength, "unit names of 20 characters");
  require(m.languageName.size() == tav::kLanguageNameLength, "a language name of 20 characters");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!tav::fuzz::tablesWithinFuzzBound(text)) return -1;  // keep out of the corpus
  const tav::Expected<tav::ModelData> model = tav::parseModel(text, kFile, 3);
  if (model.ok()) {
    checkShape(model.value());
  } else {
    const std::string& message = model.error().message;
    require(model.error().exitStatus == 1, "exit status 1");
    require(message.find(", unit 3, file " + kFile) != std::string::npos,
            "the message names unit 3 and the file");
  }
  return 0;
}
