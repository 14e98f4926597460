#pragma once
// The one declarative layer of every command line: a table of rows (name, kind, help line,
// default, the options it serves) drives the parsing, the cross-checks and the --help text.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/error.h"

namespace tav {

enum class OptionKind : unsigned char {
  flag,        ///< takes no value
  value,       ///< takes one value, given at most once
  repeatable,  ///< takes a value, may be given again (each value kept)
};

/// One option of a command.
struct OptionRow {
  std::string_view name;  ///< "--workdir"
  OptionKind kind = OptionKind::value;
  std::string_view valueName;     ///< shown after the name in --help: "DIR"
  std::string_view help;          ///< the help line ('\n' continues it on the next line)
  std::string_view defaultValue;  ///< the value when the option is absent, shown in --help
  std::string_view usedWith;      ///< the options it serves, blank-separated; empty: every run
  bool neededByUsers = false;     ///< must be given whenever one of `usedWith` is
  std::string_view alias;         ///< a short spelling such as "-h"
  std::string_view needs;         ///< options, blank-separated, that must be given with it
};

/// An option that takes one value, given at most once.
constexpr OptionRow valueOption(std::string_view name, std::string_view valueName,
                                std::string_view help, std::string_view defaultValue = {},
                                std::string_view usedWith = {}, bool neededByUsers = false) {
  return {name, OptionKind::value, valueName, help, defaultValue, usedWith, neededByUsers, {}, {}};
}

/// An option that may be given again, each value kept.
constexpr OptionRow repeatableOption(std::string_view name, std::string_view valueName,
                                     std::string_view help, std::string_view usedWith = {}) {
  return {name, OptionKind::repeatable, valueName, help, {}, usedWith, false, {}, {}};
}

/// An option that takes no value.
constexpr OptionRow flagOption(std::string_view name, std::string_view help,
                               std::string_view alias = {}) {
  return {name, OptionKind::flag, {}, help, {}, {}, false, alias, {}};
}

/// The row, which must be given together with every option of `needs` (blank-separated).
constexpr OptionRow needing(OptionRow row, std::string_view needs) {
  row.needs = needs;
  return row;
}

using OptionRows = std::span<const OptionRow>;

/// The row of `name`; naming an option the table lacks does not compile where the index is
/// a constant.
constexpr std::size_t optionIndex(OptionRows rows, std::string_view name) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].name == name) return i;
  }
  throw "no such option";
}

/// A command line read against its table: each row's values in the order given, and the
/// operands (arguments that are no option) of a command that takes them.
struct ParsedOptions {
  OptionRows rows;
  std::vector<std::vector<std::string>> values;
  std::vector<std::string> operands;

  bool given(std::size_t row) const { return !values[row].empty(); }
  /// The value given, or the row's default.
  std::string value(std::size_t row) const {
    return given(row) ? values[row].front() : std::string(rows[row].defaultValue);
  }
};

/// Reads `arguments` ("--name VALUE", "--name=VALUE", flags, and operands when `operands`).
/// The refusal (exit status 2) is the bare message, such as "unknown option '--x'", for the
/// command to put its own name and pointer to help around.
Expected<ParsedOptions> parseOptions(OptionRows rows, const std::vector<std::string>& arguments,
                                     bool operands);

/// Refuses an option given without any of the options it serves ("--a and --b are used by
/// --c only"), the users of a needed one given without it ("--c needs --a and --b"), and an
/// option given without one its row needs ("--d needs --e").
Status checkOptionUsers(const ParsedOptions& parsed);

/// Whether `user` is one of the options the row serves (its `usedWith`).
bool serves(const OptionRow& row, std::string_view user);

/// The help lines of the rows: name and value name, then the help and the default.
std::string optionHelp(OptionRows rows);

/// "a", "a and b", "a, b and c" (`last` in place of "and").
std::string joinNames(std::span<const std::string_view> names, std::string_view last = "and");

}  // namespace tav
