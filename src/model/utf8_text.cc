/*
 * Converts model bytes to UTF-8 a sequence at a time: ASCII bytes are copied, a well-formed
 * multi-byte sequence found by validSequenceLength is copied whole, and any other byte becomes the
 * two-byte form of the Latin-1 character of that value.
 */
#include "model/utf8_text.h"

#include <cstdint>

namespace tav {

namespace {

bool isContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence starting the text, 0 when it starts with none: no overlong
// forms, no surrogates, nothing beyond U+10FFFF.
std::size_t validSequenceLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  uint32_t lowest = 0;
  uint32_t code = 0;
  // Leads 0xC0 and 0xC1 are left out as they only begin overlong two-byte forms; leads above 0xF4
  // would start code points beyond U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, lowest = 0x80, code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, lowest = 0x800, code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, lowest = 0x10000, code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!isContinuation(c)) return 0;
    code = (code << 6) | (c & 0x3Fu);
  }
  // The lead alone cannot catch overlong three- and four-byte forms, so the decoded value is
  // compared with the smallest each length may carry.
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string utf8FromModelText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const auto c = static_cast<unsigned char>(bytes[0]);
    std::size_t taken = 1;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const std::size_t length = validSequenceLength(bytes); length > 0) {
      out.append(bytes.substr(0, length));
      taken = length;
    } else {
      // A byte here is at least 0x80, so c >> 6 is 2 or 3: 0xB2 gives 0xC2 0xB2.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    bytes.remove_prefix(taken);
  }
  return out;
}

}  // namespace tav
