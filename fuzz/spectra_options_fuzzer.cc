// Fuzz target: the spectra's options and ground records. The input holds, separated by NUL
// bytes, a --damping, a --periods, a --broaden and a --ground-acceleration text, then the bytes
// of a ground record read through an in-memory file system.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "driver/spectra_options.h"
#include "memory_file_system.h"

namespace {

// Ends the run as a crash that names the broken rule, so libFuzzer keeps the input.
void require(bool condition, std::string_view rule) {
  if (condition) return;
  std::fprintf(stderr, "broken: %.*s\n", static_cast<int>(rule.size()), rule.data());
  std::abort();
}

// A refusal of a command line value: status 2, naming the option.
void checkRefusal(const tav::Error& error, std::string_view option) {
  require(error.exitStatus == 2, "a bad value is a bad command line");
  require(error.message.rfind("tav: " + std::string(option) + ": ", 0) == 0,
          "the message names the option");
}

void checkOptions(std::string_view damping, std::string_view periods, std::string_view broaden,
                  std::string_view ground) {
  if (auto read = tav::parseDampings(damping)) {
    require(!read->empty(), "at least one damping");
    for (std::size_t i = 0; i < read->size(); ++i) {
      require((*read)[i] >= 0.0 && (*read)[i] < 1.0, "dampings from 0 up to below 1");
      for (std::size_t j = 0; j < i; ++j) require((*read)[i] != (*read)[j], "each damping once");
    }
  } else {
    checkRefusal(read.error(), "--damping");
  }
  if (auto read = tav::parsePeriods(periods)) {
    require(!read->empty() && read->size() <= 100000, "from 1 to 100000 periods");
    for (std::size_t i = 0; i < read->size(); ++i) {
      require(std::isfinite((*read)[i]) && (*read)[i] > 0.0, "periods finite and above 0");
      require(i == 0 || (*read)[i] > (*read)[i - 1], "periods ascending, each once");
    }
  } else {
    checkRefusal(read.error(), "--periods");
  }
  if (auto read = tav::parseBroadening(broaden)) {
    require(*read >= 0.0 && *read < 1.0, "a broadening from 0 up to below 1");
  } else {
    checkRefusal(read.error(), "--broaden");
  }
  if (auto read = tav::parseGroundOption(ground, 3)) {
    require(read->first >= 0 && read->first < 3, "a component X, Y or Z");
    require(!read->second.empty(), "a file named");
  } else {
    checkRefusal(read.error(), "--ground-acceleration");
  }
}

// A record either gives a finite value for every step of the window or is refused naming it.
void checkRecord(std::string_view bytes) {
  tav::testing::MemoryFileSystem memory;
  const std::string path = "/work/ground.txt";
  memory.entries[path].bytes = std::string(bytes);
  constexpr int32_t kLast = 20;
  auto read = tav::readGroundRecord(memory.files, path, 0.01, 3, kLast);
  if (!read) {
    require(read.error().exitStatus == 2, "a bad record is refused with status 2");
    require(read.error().message.rfind("ground record " + path, 0) == 0,
            "the refusal names the record");
    return;
  }
  require(read->size() == kLast + 1, "a value for every step up to the last");
  for (std::size_t s = 3; s < read->size(); ++s) {
    require(std::isfinite((*read)[s]), "finite values in the window");
  }
  require(!memory.entries[path].open, "the record is closed again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (int i = 0; i < 4; ++i) {
    const std::size_t end = std::min(text.find('\0'), text.size());
    parts.push_back(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  checkOptions(parts[0], parts[1], parts[2], parts[3]);
  checkRecord(text);
  return 0;
}
