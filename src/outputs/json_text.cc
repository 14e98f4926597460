/*
 * Writes pieces of JSON text. jsonString makes model text UTF-8 and escapes it. jsonReal and
 * jsonNumber write the shortest form that std::to_chars gives, or null when the value is not
 * finite.
 */
#include "outputs/json_text.h"

#include <charconv>
#include <cmath>

#include "model/utf8_text.h"

namespace tav {

std::string jsonString(std::string_view bytes) {
  const std::string text = utf8FromModelText(bytes);
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

namespace {

template <class Real>
std::string shortestText(Real value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace

std::string jsonReal(float value) {
  return shortestText(value);
}

std::string jsonNumber(double value) {
  return shortestText(value);
}

}  // namespace tav
