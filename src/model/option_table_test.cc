/*
 * Tests the option parser, the check on options that serve other options, and the help text. All
 * of them use the one table kRows. parseOptions reads the arguments against the rows; its last
 * argument says whether operands are allowed. The parsed result is then looked up by the row
 * number that optionIndex gives. checkOptionUsers runs only on a parse that succeeded, and
 * optionHelp and joinNames build the help text.
 */
#include "model/option_table.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

// --size and --tag both list --out and --other as their users. The tests expect --out and --other
// to need --size but not --tag, and --size is the one row with true in the last place. --pick is
// wrapped by needing and must come with --mode and --add.
constexpr OptionRow kRows[] = {
    valueOption("--out", "FILE", "the output"),
    valueOption("--mode", "M", "how", "fast"),
    valueOption("--size", "N", "its size", "", "--out --other", true),
    valueOption("--tag", "T", "its tag", "", "--out --other"),
    valueOption("--other", "FILE", "another output"),
    repeatableOption("--add", "X", "one more"),
    flagOption("--help", "this text", "-h"),
    needing(valueOption("--pick", "P", "a pick"), "--mode --add"),
};

TEST(OptionTable, ReadsBothSpellingsFlagsOperandsAndDefaults) {
  // --add appears once with a separate value and once with "=", and -h stands for --help. --tag
  // takes "--help-like" as its value, so an argument that looks like an option is still read as
  // the value of the option before it.
  auto parsed = parseOptions(
      kRows, {"--out=a", "x", "--add", "1", "--add=2", "-h", "--tag", "--help-like"}, true);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(parsed->value(optionIndex(kRows, "--out")), "a");
  EXPECT_EQ(parsed->value(optionIndex(kRows, "--mode")), "fast");
  // --mode was not given: value() still returns its default "fast", but given() reports false.
  EXPECT_FALSE(parsed->given(optionIndex(kRows, "--mode")));
  EXPECT_EQ(parsed->values[optionIndex(kRows, "--add")], (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(parsed->given(optionIndex(kRows, "--help")));
  EXPECT_EQ(parsed->value(optionIndex(kRows, "--tag")), "--help-like");
  EXPECT_EQ(parsed->operands, std::vector<std::string>{"x"});
}

TEST(OptionTable, RefusesWhatCannotBeMeant) {
  const struct {
    std::vector<std::string> arguments;
    bool operands;
    const char* message;
  } cases[] = {
      {{"--out", "a", "--out=b"}, false, "option '--out' is given twice"},
      {{"-h", "--help"}, false, "option '--help' is given twice"},
      {{"--bogus=1"}, false, "unknown option '--bogus'"},
      {{"--out"}, false, "option '--out' needs a value"},
      {{"--help=yes"}, false, "option '--help' takes no value"},
      {{"stray"}, false, "unexpected argument 'stray'"},
  };
  // Each case forbids operands, and each refusal must carry exit status 2 as well as the exact
  // message. "-h" then "--help" counts as the same option given twice.
  for (const auto& c : cases) {
    auto parsed = parseOptions(kRows, c.arguments, c.operands);
    ASSERT_FALSE(parsed.ok()) << c.message;
    EXPECT_EQ(parsed.error().message, c.message);
    EXPECT_EQ(parsed.error().exitStatus, 2);
  }
}

TEST(OptionTable, ChecksTheOptionsThatServeOthers) {
  const struct {
    std::vector<std::string> arguments;
    const char* message;  // empty: accepted
  } cases[] = {
      {{"--tag", "t"}, "--size and --tag are used by --out and --other only"},
      {{"--out", "a"}, "--out and --other need --size"},
      {{"--other", "b", "--tag", "t"}, "--out and --other need --size"},
      {{"--other", "b", "--size", "3"}, ""},
      {{"--mode", "m"}, ""},
      {{"--pick", "p", "--mode", "m"}, "--pick needs --mode and --add"},
      {{"--pick", "p", "--add", "1", "--mode", "m"}, ""},
  };
  for (const auto& c : cases) {
    // Every case parses cleanly; only checkOptionUsers may refuse, and an empty expected message
    // means it accepts.
    auto parsed = parseOptions(kRows, c.arguments, false);
    ASSERT_TRUE(parsed.ok());
    Status checked = checkOptionUsers(*parsed);
    EXPECT_EQ(checked.ok() ? "" : checked.error.message, c.message);
  }
}

TEST(OptionTable, HelpShowsEveryRowWithItsDefaultAndUsers) {
  const std::string help = optionHelp(kRows);
  // Names are padded so that every description starts at column 26: "  --mode M" is 10 characters
  // plus 16 blanks. The default and "needs" lines are indented to that same column.
  EXPECT_NE(help.find("  --mode M                how\n"
                      "                          default fast\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("needed by --out and --other only"), std::string::npos);
  EXPECT_NE(help.find("  -h, --help              this text\n"), std::string::npos);
  EXPECT_NE(help.find("  --pick P                a pick\n"
                      "                          needs --mode and --add\n"),
            std::string::npos)
      << help;
  // All names but the last are joined with ", ", and the last one follows the given word.
  EXPECT_EQ(joinNames(std::vector<std::string_view>{"a", "b", "c"}, "or"), "a, b or c");
}

}  // namespace
}  // namespace tav
