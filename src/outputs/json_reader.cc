#include "outputs/json_reader.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace tav {

namespace {

// The top value is depth 0, so a value at depth 65 is the first to fail.
constexpr int kDeepest = 64;

// at is a byte offset into text. line advances only in skipBlanks, which suffices because a raw
// newline anywhere else, such as inside a string, is itself a fault.
struct Reader {
  std::string_view text;
  std::size_t at = 0;
  int line = 1;
  std::string fault;  ///< empty while the text reads well
  int faultLine = 0;
};

// The first fault wins; the failures of callers unwinding after it leave it unchanged. Always
// returns false, so callers can return it directly.
bool fail(Reader& reader, const std::string& what) {
  if (reader.fault.empty()) {
    reader.fault = what;
    reader.faultLine = reader.line;
  }
  return false;
}

void skipBlanks(Reader& reader) {
  while (reader.at < reader.text.size()) {
    const char c = reader.text[reader.at];
    if (c == '\n') {
      ++reader.line;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      return;
    }
    ++reader.at;
  }
}

// Describes the byte at the cursor for messages. Control and non-ASCII bytes appear as "byte N",
// which keeps messages printable.
std::string shown(const Reader& reader) {
  if (reader.at >= reader.text.size()) return "the end of the text";
  const auto c = static_cast<unsigned char>(reader.text[reader.at]);
  if (c < 0x20 || c >= 0x7F) return "byte " + std::to_string(c);
  return "'" + std::string(1, static_cast<char>(c)) + "'";
}

bool expect(Reader& reader, char wanted) {
  skipBlanks(reader);
  if (reader.at < reader.text.size() && reader.text[reader.at] == wanted) {
    ++reader.at;
    return true;
  }
  return fail(reader, "expected '" + std::string(1, wanted) + "', found " + shown(reader));
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads exactly four hex digits. "00e9" gives 0, 0, 14, then 14 * 16 + 9 = 233.
bool readHex4(Reader& reader, uint32_t& unit) {
  unit = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit =
        reader.at < reader.text.size() ? hexDigit(reader.text[reader.at]) : -1;
    if (digit < 0) return fail(reader, "a \\u escape needs four hexadecimal digits");
    unit = unit * 16 + static_cast<uint32_t>(digit);
    ++reader.at;
  }
  return true;
}

// Encodes a code point in one to four bytes by range. 0xE9 becomes 0xC3 (0xC0 | 3) then 0xA9 (0x80
// | 0x29).
void appendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool readUnicodeEscape(Reader& reader, std::string& out) {
  uint32_t unit = 0;
  if (!readHex4(reader, unit)) return false;
  if (unit >= 0xDC00 && unit <= 0xDFFF) return fail(reader, "a lone low surrogate in \\u");
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    uint32_t low = 0;
    if (reader.text.substr(reader.at, 2) != "\\u") {
      return fail(reader, "a high surrogate in \\u without its low half");
    }
    reader.at += 2;
    if (!readHex4(reader, low)) return false;
    if (low < 0xDC00 || low > 0xDFFF) return fail(reader, "a high surrogate in \\u without its low half");
    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  appendUtf8(out, unit);
  return true;
}

// Bytes from 0x20 up, other than quote and backslash, are copied unchanged.
bool readString(Reader& reader, std::string& out) {
  if (!expect(reader, '"')) return false;
  while (reader.at < reader.text.size()) {
    const char c = reader.text[reader.at++];
    if (c == '"') return true;
    if (static_cast<unsigned char>(c) < 0x20) {
      --reader.at;
      return fail(reader, "a control character inside a string");
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash at the very end of the text yields '\0', which falls through to the
    // unknown-escape fault.
    const char escaped = reader.at < reader.text.size() ? reader.text[reader.at++] : '\0';
    static constexpr std::string_view kFrom = "\"\\/bfnrt";
    static constexpr std::string_view kTo = "\"\\/\b\f\n\r\t";
    if (const std::size_t i = kFrom.find(escaped); escaped != '\0' && i != std::string_view::npos) {
      out += kTo[i];
    } else if (escaped == 'u') {
      if (!readUnicodeEscape(reader, out)) return false;
    } else {
      return fail(reader, "an unknown escape in a string");
    }
  }
  return fail(reader, "a string that does not end");
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t digitsFrom(std::string_view text, std::size_t at) {
  while (at < text.size() && isDigit(text[at])) ++at;
  return at;
}

// Follows the JSON number grammar. A leading 0 takes no further digits, so in "012" only "0" is
// read and the "12" left over is rejected by the enclosing reader. This reader is also the
// fallback for any unrecognised first byte, hence the "expected a value" message.
bool readNumber(Reader& reader, JsonValue& value) {
  const std::string_view text = reader.text;
  std::size_t at = reader.at;
  if (at < text.size() && text[at] == '-') ++at;
  if (at < text.size() && text[at] == '0') {
    ++at;
  } else if (at < text.size() && isDigit(text[at])) {
    at = digitsFrom(text, at);
  } else {
    return fail(reader, "expected a value, found " + shown(reader));
  }
  if (at < text.size() && text[at] == '.') {
    const std::size_t end = digitsFrom(text, at + 1);
    if (end == at + 1) return fail(reader, "a number without digits after its point");
    at = end;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t end = digitsFrom(text, at);
    if (end == at) return fail(reader, "a number without digits in its exponent");
    at = end;
  }
  value.kind = JsonValue::Kind::number;
  value.text = std::string(text.substr(reader.at, at - reader.at));
  reader.at = at;
  return true;
}

bool readValue(Reader& reader, JsonValue& value, int depth);

// The items of an object or an array after its opening bracket, separated by commas.
template <class ReadItem>
bool readSequence(Reader& reader, char close, ReadItem readItem) {
  // Skips the opening bracket that readValue already saw. An empty object or array closes at once.
  ++reader.at;
  skipBlanks(reader);
  if (reader.at < reader.text.size() && reader.text[reader.at] == close) {
    ++reader.at;
    return true;
  }
  while (true) {
    if (!readItem()) return false;
    skipBlanks(reader);
    // After a comma another item is required. In "[1,]" readValue meets ']' and fails with
    // "expected a value".
    if (reader.at < reader.text.size() && reader.text[reader.at] == ',') {
      ++reader.at;
      continue;
    }
    return expect(reader, close);
  }
}

bool readObject(Reader& reader, JsonValue& value, int depth) {
  value.kind = JsonValue::Kind::object;
  // Collects member names so a second use of a name fails where it appears. names and items grow
  // together, keeping the same index for a member's name and value.
  std::set<std::string> seen;
  return readSequence(reader, '}', [&] {
    std::string name;
    skipBlanks(reader);
    if (!readString(reader, name)) return false;
    if (!seen.insert(name).second) {
      return fail(reader, "the member \"" + name + "\" is given twice");
    }
    if (!expect(reader, ':')) return false;
    value.names.push_back(std::move(name));
    value.items.emplace_back();
    return readValue(reader, value.items.back(), depth + 1);
  });
}

bool readArray(Reader& reader, JsonValue& value, int depth) {
  value.kind = JsonValue::Kind::array;
  return readSequence(reader, ']', [&] {
    value.items.emplace_back();
    return readValue(reader, value.items.back(), depth + 1);
  });
}

struct JsonWord {
  std::string_view word;
  JsonValue::Kind kind;
  bool truth;
};

constexpr JsonWord kWords[] = {{"true", JsonValue::Kind::boolean, true},
                               {"false", JsonValue::Kind::boolean, false},
                               {"null", JsonValue::Kind::null, false}};

bool readWord(Reader& reader, JsonValue& value) {
  for (const JsonWord& word : kWords) {
    // A prefix match. In "trueX" the word "true" is read and the leftover 'X' is rejected by the
    // enclosing sequence or by readJson.
    if (reader.text.substr(reader.at, word.word.size()) != word.word) continue;
    reader.at += word.word.size();
    value.kind = word.kind;
    value.boolean = word.truth;
    return true;
  }
  return readNumber(reader, value);
}

bool readValue(Reader& reader, JsonValue& value, int depth) {
  if (depth > kDeepest) return fail(reader, "values nested deeper than 64");
  skipBlanks(reader);
  // Taken after the blanks, so it is the line where the value itself begins.
  value.line = reader.line;
  if (reader.at >= reader.text.size()) return fail(reader, "expected a value, found the end of the text");
  switch (reader.text[reader.at]) {
    case '{': return readObject(reader, value, depth);
    case '[': return readArray(reader, value, depth);
    case '"':
      value.kind = JsonValue::Kind::string;
      return readString(reader, value.text);
    default: return readWord(reader, value);
  }
}

}  // namespace

Expected<JsonValue> readJson(std::string_view text, const std::string& source) {
  Reader reader{text, 0, 1, {}, 0};
  JsonValue value;
  if (readValue(reader, value, 0)) {
    skipBlanks(reader);
    // Only blanks may follow the top value.
    if (reader.at < text.size()) fail(reader, "text after the JSON value: " + shown(reader));
  }
  if (!reader.fault.empty()) {
    return Error{source + ", line " + std::to_string(reader.faultLine) + ": " + reader.fault, 1};
  }
  return value;
}

// A linear scan. For values read by readJson names are unique, so the first match is the only one.
const JsonValue* jsonMember(const JsonValue& object, std::string_view name) {
  if (object.kind != JsonValue::Kind::object) return nullptr;
  for (std::size_t i = 0; i < object.names.size(); ++i) {
    if (object.names[i] == name) return &object.items[i];
  }
  return nullptr;
}

}  // namespace tav
