#pragma once
// A small strict JSON reader for the documents tav writes itself: the whole grammar, no
// extensions, with the line of every fault in its message.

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

/// Reads one JSON document (blanks around it allowed). A fault is an error that names `source`
/// and the line: bad syntax, a member named twice, nesting deeper than 64, text after the value.
Expected<JsonValue> readJson(std::string_view text, const std::string& source);

/// The member `name` of an object, or nullptr.
const JsonValue* jsonMember(const JsonValue& object, std::string_view name);

}  // namespace tav
