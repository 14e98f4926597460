/*
 * Reads a command line against a table of option rows, then checks how the options depend on each
 * other, and renders the --help text from the same rows. parseOptions fills one value list per row
 * plus the operands. checkOptionUsers and the given/value accessors read the result through the
 * row indices, so the table order fixes both the indices and the order of the help lines. Every
 * refusal is an Error with exit status 2.
 */
#include "model/option_table.h"

#include <algorithm>

namespace tav {

namespace {

Error refusal(const std::string& message) {
  return Error{message, 2};
}

// Matches either the row's name or its non-empty alias. When nothing matches it returns
// rows.size(), and callers test for that value.
std::size_t rowOf(OptionRows rows, std::string_view name) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].name == name || (!rows[i].alias.empty() && rows[i].alias == name)) return i;
  }
  return rows.size();
}

// The blank-separated names of a row's `usedWith`.
std::vector<std::string_view> userNames(std::string_view text) {
  std::vector<std::string_view> names;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    if (blank != 0) names.push_back(text.substr(0, blank));
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
  }
  return names;
}

// A name the table lacks counts as not given.
bool anyGiven(const ParsedOptions& parsed, const std::vector<std::string_view>& names) {
  return std::any_of(names.begin(), names.end(), [&parsed](std::string_view name) {
    const std::size_t row = rowOf(parsed.rows, name);
    return row < parsed.rows.size() && parsed.given(row);
  });
}

}  // namespace

Expected<ParsedOptions> parseOptions(OptionRows rows, const std::vector<std::string>& arguments,
                                     bool operands) {
  // There is one value list per row, so given(row) means the row has at least one stored value.
  ParsedOptions parsed{rows, std::vector<std::vector<std::string>>(rows.size()), {}};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An argument is an option when it starts with "--" or exactly equals a row name or alias,
    // such as "-h". The '=' split happens only after this test.
    const bool named = argument.rfind("--", 0) == 0 || rowOf(rows, argument) < rows.size();
    if (!named) {
      if (!operands) return refusal("unexpected argument '" + argument + "'");
      parsed.operands.push_back(argument);
      continue;
    }
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const std::size_t row = rowOf(rows, name);
    if (row == rows.size()) return refusal("unknown option '" + name + "'");
    const OptionRow& option = rows[row];
    // This check runs before the value is read, so a value option or a flag given a second time is
    // refused even when the second value would be valid.
    if (parsed.given(row) && option.kind != OptionKind::repeatable) {
      return refusal("option '" + name + "' is given twice");
    }
    if (option.kind == OptionKind::flag) {
      if (equals != std::string::npos) return refusal("option '" + name + "' takes no value");
      // A flag stores an empty string, which is enough to make given() true.
      parsed.values[row].emplace_back();
    } else if (equals != std::string::npos) {
      parsed.values[row].push_back(argument.substr(equals + 1));
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken as the value even when it starts with "--".
      parsed.values[row].push_back(arguments[++i]);
    } else {
      return refusal("option '" + name + "' needs a value");
    }
  }
  return parsed;
}

std::string joinNames(std::span<const std::string_view> names, std::string_view last) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // For {"a","b","c"} this gives "a, b and c". One name stands alone, and no names give an empty
    // text.
    if (i > 0) text += i + 1 == names.size() ? " " + std::string(last) + " " : ", ";
    text += names[i];
  }
  return text;
}

Status checkOptionUsers(const ParsedOptions& parsed) {
  const OptionRows rows = parsed.rows;
  std::vector<std::string_view> checked;
  for (const OptionRow& first : rows) {
    // The rows that serve the same options are checked together, in the order of the first.
    const std::string_view usedWith = first.usedWith;
    // Rows are grouped by identical `usedWith` text, so "--c --d" and "--d --c" form separate
    // groups. `checked` makes each group be handled once, at its first row.
    if (usedWith.empty() || std::find(checked.begin(), checked.end(), usedWith) != checked.end()) {
      continue;
    }
    checked.push_back(usedWith);
    std::vector<std::string_view> group, needed;
    bool groupGiven = false, neededMissing = false;
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (rows[row].usedWith != usedWith) continue;
      group.push_back(rows[row].name);
      groupGiven = groupGiven || parsed.given(row);
      if (rows[row].neededByUsers) {
        needed.push_back(rows[row].name);
        neededMissing = neededMissing || !parsed.given(row);
      }
    }
    const std::vector<std::string_view> users = userNames(usedWith);
    const bool usersGiven = anyGiven(parsed, users);
    // The first failing group is refused at once, so later groups and the `needs` checks are not
    // reached.
    if (groupGiven && !usersGiven) {
      return refusal(joinNames(group) + (group.size() > 1 ? " are" : " is") + " used by " +
                     joinNames(users) + " only");
    }
    if (usersGiven && neededMissing) {
      return refusal(joinNames(users) + (users.size() > 1 ? " need " : " needs ") +
                     joinNames(needed));
    }
  }
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const std::vector<std::string_view> needs = userNames(rows[row].needs);
    for (std::string_view name : needs) {
      // The refusal lists every name in `needs`, not just the missing one.
      if (parsed.given(row) && !anyGiven(parsed, {name})) {
        return refusal(std::string(rows[row].name) + " needs " + joinNames(needs));
      }
    }
  }
  return {};
}

bool serves(const OptionRow& row, std::string_view user) {
  const std::vector<std::string_view> users = userNames(row.usedWith);
  return std::find(users.begin(), users.end(), user) != users.end();
}

std::string optionHelp(OptionRows rows) {
  constexpr std::size_t kHelpColumn = 26;
  std::string text;
  for (const OptionRow& row : rows) {
    if (row.help.empty()) continue;
    std::string line = "  " + std::string(row.name);
    if (!row.alias.empty()) line = "  " + std::string(row.alias) + ", " + std::string(row.name);
    if (!row.valueName.empty()) line += " " + std::string(row.valueName);
    // When the name column plus one blank fits before column 26, it is padded to that column. For
    // example, "  --workdir DIR" (15 characters) gets 11 blanks. A longer name column moves the
    // help to the next line, indented to column 26.
    line += line.size() + 1 < kHelpColumn ? std::string(kHelpColumn - line.size(), ' ')
                                          : "\n" + std::string(kHelpColumn, ' ');
    std::string help(row.help);
    std::string notes;
    if (!row.defaultValue.empty()) notes = "default " + std::string(row.defaultValue);
    if (!row.usedWith.empty()) {
      notes += std::string(notes.empty() ? "" : "; ") + (row.neededByUsers ? "needed" : "used") +
               " by " + joinNames(userNames(row.usedWith)) + " only";
    }
    if (!row.needs.empty()) {
      notes += std::string(notes.empty() ? "" : "; ") + "needs " + joinNames(userNames(row.needs));
    }
    if (!notes.empty()) help += "\n" + notes;
    // Each line after a newline, including the notes line, is indented to the help column. The
    // search restarts inside the inserted blanks, which hold no newline.
    for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
      help.insert(at + 1, kHelpColumn, ' ');
    }
    text += line + help + "\n";
  }
  return text;
}

}  // namespace tav
