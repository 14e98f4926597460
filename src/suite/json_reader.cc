/*
 * Reads JSON from a byte source in fixed-size pieces into JsonValue trees, with strict checks.
 * Strings must be well-formed UTF-8 with valid escapes, member names may not repeat, nesting stops
 * at 64 and the count of values can be capped, while numbers are kept as their text. Every reader
 * goes through peek and take, which refill JsonStream's buffer from its input. Every failure goes
 * through failJson, which keeps only the first error and makes the caller return false. readJson
 * parses a whole string at once; jsonStream with readJsonMembers lets a caller walk a top-level
 * object member by member, read each value with readJsonValue, and finish with endJson.
 */
#include "suite/json_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>

namespace tav {

namespace {

// Depth counts open objects and arrays together, so the 65th nested bracket is refused.
constexpr int kDeepest = 64;
// Input is pulled 64 KiB at a time into the stream's buffer.
constexpr std::size_t kPiece = 64 * 1024;

// The next byte, read from the input when the piece in memory is used up; -1 at the end.
int peek(JsonStream& stream) {
  // Refills only once the buffer is used up, and never after the end or an error. A read of zero
  // bytes marks the end. A failed read stores its error and also ends, so the parser then sees -1
  // and its own failure message loses to the stored read error. Counts larger than the buffer are
  // clamped.
  if (stream.at == stream.end && !stream.ended && !stream.error) {
    auto got = stream.input(stream.buffer.data(), stream.buffer.size());
    stream.at = 0;
    stream.end = got ? std::min(*got, stream.buffer.size()) : 0;
    if (!got) stream.error = got.error();
    stream.ended = stream.end == 0;
  }
  return stream.at < stream.end ? static_cast<unsigned char>(stream.buffer[stream.at]) : -1;
}

// At the end it returns -1 and leaves the position where it is.
int take(JsonStream& stream) {
  const int c = peek(stream);
  if (c >= 0) ++stream.at;
  return c;
}

bool fail(JsonStream& stream, const std::string& what) {
  // Reports the current line, which skipBlanks keeps up to date.
  return failJson(stream, stream.line, what);
}

void skipBlanks(JsonStream& stream) {
  for (int c = peek(stream); c == ' ' || c == '\t' || c == '\r' || c == '\n'; c = peek(stream)) {
    // Only '\n' counts a line, so "\r\n" counts once and a lone '\r' does not count.
    if (c == '\n') ++stream.line;
    ++stream.at;
  }
}

std::string shownByte(int c) {
  if (c < 0) return "the end of the text";
  // Control and non-ASCII bytes are shown as numbers, e.g. a tab as "byte 9".
  if (c < 0x20 || c >= 0x7F) return "byte " + std::to_string(c);
  return "'" + std::string(1, static_cast<char>(c)) + "'";
}

bool expect(JsonStream& stream, char wanted) {
  skipBlanks(stream);
  const int c = peek(stream);
  if (c == static_cast<unsigned char>(wanted)) {
    ++stream.at;
    return true;
  }
  return fail(stream, "expected '" + std::string(1, wanted) + "', found " + shownByte(c));
}

int hexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool readHex4(JsonStream& stream, uint32_t& unit) {
  // Most significant digit first: "00e9" gives 0xE9. The position moves only past a valid digit.
  unit = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hexDigit(peek(stream));
    if (digit < 0) return fail(stream, "a \\u escape needs four hexadecimal digits");
    unit = unit * 16 + static_cast<uint32_t>(digit);
    ++stream.at;
  }
  return true;
}

void appendUtf8(std::string& out, uint32_t code) {
  // Encodes a code point of at most 0x10FFFF in one to four bytes, e.g. 0xE9 becomes 0xC3 0xA9.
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

bool readUnicodeEscape(JsonStream& stream, std::string& out) {
  uint32_t unit = 0;
  if (!readHex4(stream, unit)) return false;
  if (unit >= 0xDC00 && unit <= 0xDFFF) return fail(stream, "a lone low surrogate in \\u");
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    uint32_t low = 0;
    if (take(stream) != '\\' || take(stream) != 'u' || !readHex4(stream, low) || low < 0xDC00 ||
        low > 0xDFFF) {
      return fail(stream, "a high surrogate in \\u without its low half");
    }
    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  appendUtf8(out, unit);
  return true;
}

// One character of two to four bytes whose lead byte is taken: well-formed UTF-8 only (no
// overlong form, no surrogate, nothing beyond U+10FFFF).
bool readUtf8Tail(JsonStream& stream, int lead, std::string& out) {
  // Leads E0 to EF take two continuation bytes, F0 and up take three, and the others take one. The
  // second byte's range is narrowed for four leads: after E0 it must be A0 to BF (no overlong
  // three-byte form), after ED 80 to 9F (no surrogates), after F0 90 to BF (no overlong four-byte
  // form), and after F4 80 to 8F (nothing above U+10FFFF).
  const int count = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  int low = 0x80;
  int high = 0xBF;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  // Below C2 are lone continuation bytes and the leads C0 and C1, which only start overlong forms.
  // F5 and up lie beyond U+10FFFF.
  if (lead < 0xC2 || lead > 0xF4)
    return fail(stream, "byte " + std::to_string(lead) + " inside a string is not UTF-8");
  out += static_cast<char>(lead);
  for (int i = 0; i < count; ++i) {
    const int c = peek(stream);
    if (c < low || c > high)
      return fail(stream, "byte " + std::to_string(lead) + " inside a string is not UTF-8");
    out += static_cast<char>(take(stream));
    // Only the first continuation byte has the narrowed range.
    low = 0x80;
    high = 0xBF;
  }
  return true;
}

bool readString(JsonStream& stream, std::string& out) {
  if (!expect(stream, '"')) return false;
  while (true) {
    // Checked before each character, so a string is refused once it has grown past
    // kLongestJsonToken bytes.
    if (out.size() > kLongestJsonToken) {
      return fail(stream, "a string longer than " + std::to_string(kLongestJsonToken) +
                              " bytes, the most this reader takes");
    }
    const int c = take(stream);
    if (c < 0) return fail(stream, "a string that does not end");
    if (c == '"') return true;
    if (c < 0x20) {
      // Steps back so the control byte is left unread as the failing position.
      --stream.at;
      return fail(stream, "a control character inside a string");
    }
    if (c >= 0x80) {
      if (!readUtf8Tail(stream, c, out)) return false;
      continue;
    }
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    const int escaped = take(stream);
    // kFrom[i] maps to kTo[i]; for example, a backslash followed by n becomes a newline byte.
    static constexpr std::string_view kFrom = "\"\\/bfnrt";
    static constexpr std::string_view kTo = "\"\\/\b\f\n\r\t";
    // The end of input (-1) is kept out of the lookup and falls through to "an unknown escape".
    if (const std::size_t i =
            escaped > 0 ? kFrom.find(static_cast<char>(escaped)) : std::string_view::npos;
        i != std::string_view::npos) {
      out += kTo[i];
    } else if (escaped == 'u') {
      if (!readUnicodeEscape(stream, out)) return false;
    } else {
      return fail(stream, "an unknown escape in a string");
    }
  }
}

bool isDigit(int c) {
  return c >= '0' && c <= '9';
}

// Moves the digits ahead into `text`; false when there are none.
bool takeDigits(JsonStream& stream, std::string& text) {
  const std::size_t before = text.size();
  // Stops one byte past kLongestJsonToken, so an endless run of digits cannot grow text without
  // bound. readNumber then refuses the length.
  while (isDigit(peek(stream)) && text.size() <= kLongestJsonToken) {
    text += static_cast<char>(take(stream));
  }
  return text.size() > before;
}

bool readNumber(JsonStream& stream, JsonValue& value) {
  std::string text;
  // Follows JSON's number grammar: a leading 0 takes no further digits, so "01" reads as 0 and
  // leaves "1" for the caller to refuse. The number is stored as text and not converted here.
  if (peek(stream) == '-') text += static_cast<char>(take(stream));
  if (peek(stream) == '0') {
    text += static_cast<char>(take(stream));
  } else if (!takeDigits(stream, text)) {
    // readWord sends every unrecognized byte here, so a missing digit is reported as a missing
    // value.
    return fail(stream, "expected a value, found " + shownByte(peek(stream)));
  }
  if (peek(stream) == '.') {
    text += static_cast<char>(take(stream));
    if (!takeDigits(stream, text)) return fail(stream, "a number without digits after its point");
  }
  if (peek(stream) == 'e' || peek(stream) == 'E') {
    text += static_cast<char>(take(stream));
    if (peek(stream) == '+' || peek(stream) == '-') text += static_cast<char>(take(stream));
    if (!takeDigits(stream, text)) return fail(stream, "a number without digits in its exponent");
  }
  if (text.size() > kLongestJsonToken) {
    return fail(stream, "a number longer than " + std::to_string(kLongestJsonToken) +
                            " bytes, the most this reader takes");
  }
  value.kind = JsonValue::Kind::number;
  value.text = std::move(text);
  return true;
}

// left counts down once per value, containers included, and most is kept for the message.
struct Budget {
  std::size_t left;
  std::size_t most;
};

bool readValue(JsonStream& stream, JsonValue& value, Budget& budget);

// The items of an object or an array after its opening bracket, separated by commas.
template <class ReadItem>
bool readSequence(JsonStream& stream, char close, ReadItem readItem) {
  // The caller has only peeked the opening bracket, so ++stream.at consumes it.
  if (++stream.depth > kDeepest) return fail(stream, "values nested deeper than 64");
  ++stream.at;
  skipBlanks(stream);
  bool done = peek(stream) == static_cast<unsigned char>(close);
  if (done) ++stream.at;
  while (!done) {
    if (!readItem()) return false;
    skipBlanks(stream);
    // After a comma another item is required, so a trailing comma before the bracket is refused by
    // the item reader.
    if (peek(stream) == ',') {
      ++stream.at;
      continue;
    }
    if (!expect(stream, close)) return false;
    done = true;
  }
  --stream.depth;
  return true;
}

bool readObject(JsonStream& stream, JsonValue& value, Budget& budget) {
  value.kind = JsonValue::Kind::object;
  // names and items are parallel vectors, with items[i] the value of names[i], and jsonMember
  // relies on this. Repeated names are refused, so each name appears once.
  std::set<std::string> seen;
  return readSequence(stream, '}', [&] {
    std::string name;
    skipBlanks(stream);
    if (!readString(stream, name)) return false;
    if (!seen.insert(name).second) {
      return fail(stream, "the member \"" + name + "\" is given twice");
    }
    if (!expect(stream, ':')) return false;
    value.names.push_back(std::move(name));
    // The slot is added before reading, so nested values are parsed in place.
    value.items.emplace_back();
    return readValue(stream, value.items.back(), budget);
  });
}

bool readArray(JsonStream& stream, JsonValue& value, Budget& budget) {
  value.kind = JsonValue::Kind::array;
  return readSequence(stream, ']', [&] {
    value.items.emplace_back();
    return readValue(stream, value.items.back(), budget);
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

bool readWord(JsonStream& stream, JsonValue& value) {
  const int first = peek(stream);
  for (const JsonWord& word : kWords) {
    // Only the first byte picks the word, and a later mismatch is an error, e.g. "tru". Bytes
    // after a whole word, as in "nulls", are left for the caller.
    if (first != word.word.front()) continue;
    for (char c : word.word) {
      if (peek(stream) != c) return fail(stream, "expected a value, found " + shownByte(first));
      ++stream.at;
    }
    value.kind = word.kind;
    value.boolean = word.truth;
    return true;
  }
  return readNumber(stream, value);
}

bool readValue(JsonStream& stream, JsonValue& value, Budget& budget) {
  skipBlanks(stream);
  // The line recorded is where the value starts, after blanks.
  value.line = stream.line;
  // Checked before each value, containers included. With mostValues 3, [1,2] uses all three and
  // [1,2,3] is refused at its third element.
  if (budget.left-- == 0) {
    return fail(stream, "a value holding more than " + std::to_string(budget.most) +
                            " values, the most this reader takes there");
  }
  const int c = peek(stream);
  if (c < 0) return fail(stream, "expected a value, found the end of the text");
  switch (c) {
    case '{':
      return readObject(stream, value, budget);
    case '[':
      return readArray(stream, value, budget);
    case '"':
      value.kind = JsonValue::Kind::string;
      return readString(stream, value.text);
    default:
      return readWord(stream, value);
  }
}

}  // namespace

JsonStream jsonStream(JsonInput input, std::string source) {
  JsonStream stream;
  stream.input = std::move(input);
  stream.source = std::move(source);
  // The buffer holds one piece, and peek fills it from the input on demand.
  stream.buffer.resize(kPiece);
  return stream;
}

char peekJson(JsonStream& stream) {
  skipBlanks(stream);
  const int c = peek(stream);
  // '\0' stands for the end of the input.
  return c < 0 ? '\0' : static_cast<char>(c);
}

bool readJsonValue(JsonStream& stream, JsonValue& value, std::size_t mostValues) {
  // Each call gets its own budget, so with readJsonMembers each member's value is capped
  // separately.
  Budget budget{mostValues, mostValues};
  return readValue(stream, value, budget);
}

bool readJsonMembers(JsonStream& stream,
                     const std::function<bool(std::string name, int line)>& member) {
  skipBlanks(stream);
  // When the next byte is not '{', expect builds the error message and returns false.
  if (peek(stream) != '{') return expect(stream, '{');
  return readSequence(stream, '}', [&] {
    std::string name;
    skipBlanks(stream);
    const int line = stream.line;
    // The callback runs after the colon and must read the member's value itself, or the next ','
    // or '}' cannot be found. Unlike readObject, this path does not refuse repeated names. line is
    // the line of the member's name.
    if (!readString(stream, name) || !expect(stream, ':')) return false;
    return member(std::move(name), line);
  });
}

bool endJson(JsonStream& stream) {
  skipBlanks(stream);
  const int c = peek(stream);
  // Only blanks may follow the value.
  return c < 0 || fail(stream, "text after the JSON value: " + shownByte(c));
}

bool failJson(JsonStream& stream, int line, const std::string& what) {
  return failJson(stream, Error{stream.source + ", line " + std::to_string(line) + ": " + what, 1});
}

bool failJson(JsonStream& stream, Error error) {
  // The first error wins: later failures, which often follow from it, do not replace it.
  if (!stream.error) stream.error = std::move(error);
  return false;
}

JsonInput jsonTextInput(std::string_view text) {
  // The lambda keeps a string_view and consumes it, so the text must outlive the input. Once it is
  // used up each read returns 0, which peek takes as the end.
  return [text](char* buffer, std::size_t size) mutable -> Expected<std::size_t> {
    const std::size_t count = std::min(size, text.size());
    std::memcpy(buffer, text.data(), count);
    text.remove_prefix(count);
    return count;
  };
}

Expected<JsonValue> readJson(std::string_view text, const std::string& source) {
  JsonStream stream = jsonStream(jsonTextInput(text), source);
  JsonValue value;
  // endJson runs only after a successful value, and any failure from either step shows up in
  // stream.error.
  if (readJsonValue(stream, value, std::numeric_limits<std::size_t>::max())) endJson(stream);
  if (stream.error) return *stream.error;
  return value;
}

const JsonValue* jsonMember(const JsonValue& object, std::string_view name) {
  // Searches linearly and returns the first match, or nullptr when the value is not an object or
  // has no such member.
  if (object.kind != JsonValue::Kind::object) return nullptr;
  for (std::size_t i = 0; i < object.names.size(); ++i) {
    if (object.names[i] == name) return &object.items[i];
  }
  return nullptr;
}

}  // namespace tav
