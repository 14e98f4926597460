#pragma once
// A small strict JSON reader for the documents tav writes itself: the whole grammar, no
// extensions, strings checked to be UTF-8, with the line of every fault in its message. It reads
// a stream in pieces, so a document may be read member by member with memory bounded by what
// the caller keeps of it.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/error.h"

namespace tav {

/// One JSON value. An object keeps its members in `names` and `items` side by side, in the order
/// of the text; an array keeps its elements in `items`.
struct JsonValue {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  bool boolean = false;
  std::string text;  ///< a string's value (UTF-8), or a number as written
  std::vector<std::string> names;
  std::vector<JsonValue> items;
  int line = 1;  ///< where the value starts
};

/// The most bytes of one string or number: far beyond any tav writes, so a hostile text cannot
/// take memory without end.
inline constexpr std::size_t kLongestJsonToken = 64 * 1024;

/// Where a streamed document's bytes come from: up to `size` bytes into `buffer`, the count (0 at
/// the end of the text), or why the bytes cannot be had.
using JsonInput = std::function<Expected<std::size_t>(char* buffer, std::size_t size)>;

/// A document being read: its input, the piece of it in memory, the line, the first fault.
struct JsonStream {
  JsonInput input;
  std::string source;  ///< names the document in the errors
  std::vector<char> buffer;
  std::size_t at = 0;
  std::size_t end = 0;
  bool ended = false;  ///< the input has no more bytes
  int line = 1;
  int depth = 0;
  std::optional<Error> error;  ///< the first fault
};

/// A stream over `input`, read 64 KiB at a time.
JsonStream jsonStream(JsonInput input, std::string source);

/// The next byte that is not a blank, without taking it; 0 at the end of the text.
char peekJson(JsonStream& stream);

/// Reads one value whole, holding at most `mostValues` values (the value and all inside it).
bool readJsonValue(JsonStream& stream, JsonValue& value, std::size_t mostValues);

/// Reads an object member by member: `member` gets each name and the line it is on and reads
/// the value itself (readJsonValue, or readJsonMembers for an object). Names given twice are the
/// caller's to find. False at the first fault.
bool readJsonMembers(JsonStream& stream,
                     const std::function<bool(std::string name, int line)>& member);

/// True when nothing but blanks is left.
bool endJson(JsonStream& stream);

/// Notes a fault of the caller's (the first one stays): `what` on `line` of the document.
bool failJson(JsonStream& stream, int line, const std::string& what);

/// Notes an error the caller made whole (the first one stays).
bool failJson(JsonStream& stream, Error error);

/// Reads one JSON document (blanks around it allowed). A fault is an error that names `source`
/// and the line: bad syntax, bytes that are not UTF-8 in a string, a member named twice, nesting
/// deeper than 64, a string or number longer than kLongestJsonToken, text after the value.
Expected<JsonValue> readJson(std::string_view text, const std::string& source);

/// A stream input over a text in memory.
JsonInput jsonTextInput(std::string_view text);

/// The member `name` of an object, or nullptr.
const JsonValue* jsonMember(const JsonValue& object, std::string_view name);

}  // namespace tav
