// Fuzz target: the strict JSON reader. Every string it gives back is well-formed UTF-8, and a
// document read in pieces of any size reads as it does whole: the same value or the same fault.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "suite/json_reader.h"

namespace {

void require(bool condition, const char* rule) {
  if (condition) return;
  std::fprintf(stderr, "broken: %s\n", rule);
  std::abort();
}

// Well-formed UTF-8: no overlong form, no surrogate, nothing beyond U+10FFFF.
bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t count = 0;
    unsigned low = 0x80, high = 0xBF;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF)
      count = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
      count = 2;
    else if (lead >= 0xF0 && lead <= 0xF4)
      count = 3;
    else
      return false;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    for (std::size_t k = 1; k <= count; ++k) {
      if (i + k >= text.size()) return false;
      const auto c = static_cast<unsigned char>(text[i + k]);
      if (c < low || c > high) return false;
      low = 0x80;
      high = 0xBF;
    }
    i += count + 1;
  }
  return true;
}

void checkStrings(const tav::JsonValue& value) {
  if (value.kind == tav::JsonValue::Kind::string) require(isUtf8(value.text), "strings are UTF-8");
  for (const std::string& name : value.names) require(isUtf8(name), "member names are UTF-8");
  for (const tav::JsonValue& item : value.items) checkStrings(item);
}

bool sameValue(const tav::JsonValue& a, const tav::JsonValue& b) {
  if (a.kind != b.kind || a.boolean != b.boolean || a.text != b.text || a.names != b.names ||
      a.line != b.line || a.items.size() != b.items.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (!sameValue(a.items[i], b.items[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto whole = tav::readJson(text, "f.json");
  if (whole) checkStrings(*whole);
  // The same text in pieces of 1 to 7 bytes, the size taken from the text's length.
  const std::size_t piece = size % 7 + 1;
  std::string_view rest = text;
  tav::JsonStream stream = tav::jsonStream(
      [&rest, piece](char* buffer, std::size_t room) -> tav::Expected<std::size_t> {
        const std::size_t count = std::min({room, piece, rest.size()});
        rest.copy(buffer, count);
        rest.remove_prefix(count);
        return count;
      },
      "f.json");
  tav::JsonValue pieces;
  const bool read = tav::readJsonValue(stream, pieces, SIZE_MAX) && tav::endJson(stream);
  require(read == whole.ok(), "pieces read as the whole text");
  if (read) {
    require(sameValue(pieces, *whole), "pieces give the value of the whole text");
  } else {
    require(stream.error && stream.error->message == whole.error().message,
            "pieces give the fault of the whole text");
  }
  return 0;
}
