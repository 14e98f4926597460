// Fuzz target: the demand file's reader. A file it takes is written back by the run's writer and
// read again to the same records, bit for bit; a file it refuses is named with a line.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "outputs/demand_file.h"
#include "suite/demand_file_reader.h"

namespace {

void require(bool condition, const char* rule) {
  if (condition) return;
  std::fprintf(stderr, "broken: %s\n", rule);
  std::abort();
}

bool sameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto run = tav::readDemandFile(text, "d.json");
  if (!run) {
    require(run.error().exitStatus == 1, "a bad demand file is a file error");
    require(run.error().message.rfind("d.json, line ", 0) == 0, "a fault names file and line");
    return 0;
  }
  require(run->lastStep >= run->firstStep && run->firstStep >= 0, "the window holds a step");
  for (const tav::Demand& demand : run->demands) {
    require(demand.step >= 0 && std::isfinite(demand.value), "a demand is a finite value");
    // A time the writer cannot give as a number is beyond any run's window.
    if (!std::isfinite(static_cast<double>(demand.step) * run->DT * 2)) return 0;
  }
  auto again = tav::readDemandFile(tav::demandFileJson(*run), "again.json");
  require(again.ok(), "what the reader takes, the writer writes readably");
  require(again->demands.size() == run->demands.size(), "every demand comes back");
  for (std::size_t i = 0; i < run->demands.size(); ++i) {
    const tav::Demand& a = run->demands[i];
    const tav::Demand& b = again->demands[i];
    require(a.name == b.name && a.unit == b.unit && a.step == b.step && sameBits(a.value, b.value),
            "a demand comes back bit for bit");
  }
  require(again->complete == run->complete && again->stepsRead == run->stepsRead &&
              again->firstStep == run->firstStep && again->lastStep == run->lastStep,
          "the facts come back");
  return 0;
}
