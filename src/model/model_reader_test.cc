/*
 * Tests parseModel on a small model text: kExample gives the counts and one node row, and tail
 * supplies every group and text line after them. The parameterised NodeRows cases change only the
 * counts and node rows and keep the tail, so a group boundary read in the wrong place shows up in
 * DT or groupLastElement. Further tests cover line endings, padding and cutting of text lines, the
 * language check, the end of the file inside each group, and the exact message for each invalid
 * value, which always ends with kWhere. The last two tests check parseReal and parseInteger
 * directly.
 */
#include "model/model_reader.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/free_format.h"
#include "model/text_util.h"

namespace tav {
namespace {

const std::string kFile = "/w/comdin.dat";
// The suffix every error message must end with, built from the unit 3 that parse passes and kFile.
const std::string kWhere = ", unit 3, file /w/comdin.dat";

// Groups 4 to 13 of a small model: DT 0.01, TT 2.0, elements 1 and 2 in group 1.
std::string tail(const std::string& texts = "Test frame\n\n\nm\nm2\nkN\nEnglish\n") {
  // In order: the time group with DT and TT, the step group, the parameter group, 9 reals, 75
  // reals starting with 2.5E5, 75 zeros, and 5 reals followed by 5 integers with 2 first. Then
  // come three title lines, three unit names and the language line. By default the last two titles
  // are empty.
  return "0 0.01 2.0 0 0.0 0 0.0\n"
         "0 0.0 0.0 0\n"
         "0.0 0.0 0.0 0.0 0\n"
         "9*0.0\n"
         "2.5E5 74*0.0\n"
         "75*0.0\n"
         "5*0.0 2 0 0 0 0\n" +
         texts;
}

// 4 nodes, K = 2, one code row, no value row.
const std::string kExample = "4 1 0 2 2 0 0 0\n1 1 1\n" + tail();

Expected<ModelData> parse(const std::string& text) {
  return parseModel(text, kFile, 3);
}

// A text that parses gives "(read)", so a message comparison fails visibly instead of reading an
// error from a success.
std::string messageOf(const std::string& text) {
  const Expected<ModelData> result = parse(text);
  return result.ok() ? "(read)" : result.error().message;
}

// With K = 2, node 1's row "1 1 1" sets entries 0 and 1, and nodes 2 to 4 stay zero. nodeValues
// still holds 4 x 2 zeros because the table is created even though no value row is read.
TEST(ModelReader, ReadsCompleteExample) {
  Expected<ModelData> result = parse(kExample);
  ASSERT_TRUE(result.ok()) << result.error().message;
  const ModelData& m = *result;
  EXPECT_EQ(m.nodeCount, 4);
  EXPECT_EQ(m.nodeCodeRowCount, 1);
  EXPECT_EQ(m.nodeValueRowCount, 0);
  EXPECT_EQ(m.elementCount, 2);
  EXPECT_EQ(m.dofPerNode, 2);
  EXPECT_EQ(m.nodeCodes, (std::vector<int32_t>{1, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(m.nodeValues, std::vector<float>(8, 0.0f));
  EXPECT_FALSE(isNodeOffered(m, 1));
  EXPECT_TRUE(isNodeOffered(m, 2));
  EXPECT_EQ(m.DT, 0.01f);
  EXPECT_EQ(m.TT, 2.0f);
  EXPECT_EQ(m.groupTable1[0], 250000.0f);
  EXPECT_EQ(m.groupTable1[1], 0.0f);
  EXPECT_EQ(m.groupLastElement, (std::array<int32_t, 5>{2, 0, 0, 0, 0}));
  EXPECT_EQ(m.titleLines[0], padded("Test frame", kTitleLength));
  EXPECT_EQ(m.titleLines[1], std::string(kTitleLength, ' '));
  EXPECT_EQ(m.titleLines[2], std::string(kTitleLength, ' '));
  EXPECT_EQ(m.unitNames[0], padded("m", kUnitNameLength));
  EXPECT_EQ(m.unitNames[1], padded("m2", kUnitNameLength));
  EXPECT_EQ(m.unitNames[2], padded("kN", kUnitNameLength));
  EXPECT_EQ(m.languageName, padded("English", kLanguageNameLength));
  EXPECT_FALSE(languageIsRomanian(m.languageName));
}

// Groups 1 to 3 in various free-format spellings; groups 4 to 13 follow unchanged, so a
// misplaced group start shows as a failure or a wrong DT.
struct RowCase {
  // name becomes the test name; head holds the counts and node rows, and codes and values are the
  // expected tables.
  const char* name;
  std::string head;
  std::vector<int32_t> codes;
  std::vector<float> values;
};

class NodeRows : public testing::TestWithParam<RowCase> {};

TEST_P(NodeRows, FillTables) {
  const RowCase& c = GetParam();
  Expected<ModelData> result = parse(c.head + tail());
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result->nodeCodes, c.codes);
  EXPECT_EQ(result->nodeValues, c.values);
  EXPECT_EQ(result->DT, 0.01f);
  EXPECT_EQ(result->groupLastElement[0], 2);
}

const std::vector<float> kZeros8(8, 0.0f);

// Traces: RowContinuesOnNextLine puts node 3's 5 and 6 at indices 4 and 5 across a blank line.
// NullsBetweenCommas turns "2,,5,," with K = 3 into 7 5 9 for node 2, keeping the nulled entries.
// ValueRows fills node 2 with 15 15 from 2*1.5d1, then node 1's first entry with -2 before a
// slash. HugeRepeatFillsOnlyTheRow shows a repeat capped at the two open entries.
INSTANTIATE_TEST_SUITE_P(
    FreeFormat, NodeRows,
    testing::Values(
        RowCase{"CountsOnTwoLinesNinthIgnored",
                "4 1 0\n2 2 0 0 0 9\n1 1 1\n",
                {1, 1, 0, 0, 0, 0, 0, 0},
                kZeros8},
        RowCase{"RowContinuesOnNextLine",
                "4 1 0 2 2 0 0 0\n3 5\n\n  6 7\n",
                {0, 0, 0, 0, 5, 6, 0, 0},
                kZeros8},
        RowCase{"NoCodeRows", "4 0 0 2 2 0 0 0\n", std::vector<int32_t>(8, 0), kZeros8},
        RowCase{"NodeThenSlashKeepsRow",
                "4 2 0 2 2 0 0 0\n3 5 6\n3 /\n",
                {0, 0, 0, 0, 5, 6, 0, 0},
                kZeros8},
        RowCase{
            "LastRowWins", "4 2 0 2 2 0 0 0\n2 5 6\n2 7 8\n", {0, 0, 7, 8, 0, 0, 0, 0}, kZeros8},
        RowCase{"RepeatFillsRow",
                "4 1 0 2 3 0 0 0\n4 3*1\n",
                {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1},
                std::vector<float>(12, 0.0f)},
        RowCase{"HugeRepeatFillsOnlyTheRow",
                "4 1 0 2 2 0 0 0\n2 2000000000*7 8\n",
                {0, 0, 7, 7, 0, 0, 0, 0},
                kZeros8},
        RowCase{"NullsBetweenCommas",
                "4 2 0 2 3 0 0 0\n2 7 8 9\n2,,5,,\n",
                {0, 0, 0, 7, 5, 9, 0, 0, 0, 0, 0, 0},
                std::vector<float>(12, 0.0f)},
        RowCase{"RepeatedNulls",
                "4 2 0 2 3 0 0 0\n2 7 8 9\n2 2* 4\n",
                {0, 0, 0, 7, 8, 4, 0, 0, 0, 0, 0, 0},
                std::vector<float>(12, 0.0f)},
        RowCase{"NullNodeNumberKeepsLastNode",
                "4 2 0 2 2 0 0 0\n3 1 1\n,2 /\n",
                {0, 0, 0, 0, 2, 1, 0, 0},
                kZeros8},
        RowCase{"CommasWithBlanksAndTabs",
                "4\t1 ,0,2 , 2\t0 0 0\n1 ,\t1,1\n",
                {1, 1, 0, 0, 0, 0, 0, 0},
                kZeros8},
        RowCase{"SlashInCounts", "4 1 0 2 2/ 7 7\n1 1 1\n", {1, 1, 0, 0, 0, 0, 0, 0}, kZeros8},
        RowCase{"ValueRows",
                "2 1 2 2 2 0 0 0\n1 1 0\n2 2*1.5d1\n1 -2 /\n",
                {1, 0, 0, 0},
                {-2.0f, 0.0f, 15.0f, 15.0f}},
        RowCase{"NegativeCountsGiveEmptyTables", "-4 -1 -3 2 2 0 0 0\n", {}, {}},
        RowCase{"NegativeKStillReadsNodeNumbers", "4 1 1 2 -2 0 0 0\n3 9 9\n4\n", {}, {}}),
    [](const testing::TestParamInfo<RowCase>& param) { return std::string(param.param.name); });

// The 12 characters replaced are the whole step line. The leading comma is a null, so stepAux1
// keeps 0 and the values 5, 6 and 7 go to the next three slots.
TEST(ModelReader, CommaAtGroupStartIsNull) {
  std::string text = kExample;
  text.replace(text.find("0 0.0 0.0 0\n"), 12, ",5 6 7\n");
  Expected<ModelData> result = parse(text);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result->stepAux1, 0);
  EXPECT_EQ(result->stepAux2, 5.0f);
  EXPECT_EQ(result->stepAux3, 6.0f);
  EXPECT_EQ(result->currentStep, 7);
}

// The same model must parse with CRLF line ends and without a final newline, where the language
// line ends at the end of the text.
TEST(ModelReader, LineEndsDoNotMatter) {
  std::string crlf;
  for (char ch : kExample) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  std::string noFinalNewline = kExample.substr(0, kExample.size() - 1);
  std::string crlfNoFinalNewline = crlf.substr(0, crlf.size() - 2);
  for (const std::string& text : {crlf, noFinalNewline, crlfNoFinalNewline}) {
    Expected<ModelData> result = parse(text);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result->nodeCodes, (std::vector<int32_t>{1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(result->titleLines[0], padded("Test frame", kTitleLength));
    EXPECT_EQ(result->unitNames[2], padded("kN", kUnitNameLength));
    EXPECT_EQ(result->languageName, padded("English", kLanguageNameLength));
  }
}

// The expectations imply kTitleLength 255 (30 + 225) and kUnitNameLength 20: a tab-only line is
// kept as a character and padded, a leading blank survives, and a 25-character unit is cut to its
// first 20.
TEST(ModelReader, TextLinesArePaddedCutAndKeepLeadingBlanks) {
  const std::string title30 = "  Frame with 30 characters   x";
  const std::string unit25 = "abcdefghijklmnopqrstuvwxy";
  Expected<ModelData> result =
      parse("4 0 0 2 2 0 0 0\n" + tail(title30 + "\n\t\n\n m\n" + unit25 + "\nkN\nEnglish\n"));
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result->titleLines[0], title30 + std::string(225, ' '));
  EXPECT_EQ(result->titleLines[1], "\t" + std::string(254, ' '));
  EXPECT_EQ(result->unitNames[0], padded(" m", kUnitNameLength));
  EXPECT_EQ(result->unitNames[1], "abcdefghijklmnopqrst");
}

// The cases show "Romanian" matching with either case of its first letter, but not after a leading
// blank or on an empty line.
TEST(ModelReader, LanguageDecidesRomanian) {
  struct Case {
    std::string line;
    bool romanian;
  };
  for (const Case& c : {Case{"Romanian", true}, Case{"romanian", true}, Case{" Romanian", false},
                        Case{"English", false}, Case{"", false}}) {
    Expected<ModelData> result =
        parse("4 0 0 2 2 0 0 0\n" + tail("t\n\n\nm\nm2\nkN\n" + c.line + "\n"));
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result->languageName, padded(c.line, kLanguageNameLength));
    EXPECT_EQ(languageIsRomanian(result->languageName), c.romanian) << c.line;
  }
}

// kExample has 16 lines: counts, one node row, 7 group lines and 7 text lines. The loop cuts
// before each line, including the empty text. The extra cuts stop inside the counts, inside the
// node row after one of K = 2 entries, inside the first 75-real line, and after blank lines, which
// are skipped instead of read as items.
TEST(ModelReader, EndOfFileInEveryGroup) {
  // Cut the example after each of its 16 lines but the last, and inside lines 1, 2 and 7.
  std::vector<std::string> cuts;
  std::size_t pos = 0;
  for (int line = 0; line < 16; ++line) {
    cuts.push_back(kExample.substr(0, pos));
    pos = kExample.find('\n', pos) + 1;
  }
  cuts.push_back("4 1 0 2 2 0 0");
  cuts.push_back("4 1 0 2 2 0 0 0\n1 1");
  cuts.push_back(kExample.substr(0, kExample.find("74*0.0")));
  cuts.push_back("4 1 0 2 2 0 0 0\n1 1 1\n   \n\n");
  for (const std::string& text : cuts) {
    EXPECT_EQ(messageOf(text), "end-of-file during read" + kWhere) << text;
  }
}

TEST(ModelReader, RefusesInvalidValues) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string counts = "4 1 0 2 2 0 0 0\n";
  std::string badDt = kExample;
  badDt.replace(badDt.find("0.01"), 4, "0.0.1");
  std::string badGroup10 = kExample;
  badGroup10.replace(badGroup10.find("5*0.0 2"), 7, "7*0.0");
  std::string nanTable = kExample;
  nanTable.replace(nanTable.find("2.5E5"), 5, "NaN");
  std::string hugeTT = kExample;
  hugeTT.replace(hugeTT.find("2.0"), 3, "1E39");
  std::string hugeDT = kExample;
  hugeDT.replace(hugeDT.find("0.01"), 4, "-1D39");
  const Case cases[] = {
      {"4 1 0 2 2 0 0 x\n", "invalid integer \"x\" in line 1"},
      {"4 1 0\n\n2 2.0 0 0 0\n", "invalid integer \"2.0\" in line 3"},
      {"2147483648 0 0 0 0 0 0 0\n", "invalid integer \"2147483648\" in line 1"},
      {"4 0*1 0 2 2 0 0 0\n", "invalid integer \"0*1\" in line 1"},
      {"4 -1*1 0 2 2 0 0 0\n", "invalid integer \"-1*1\" in line 1"},
      {counts + "1 1 1e0\n", "invalid integer \"1e0\" in line 2"},
      {"4 0 1 2 2 0 0 0\n1 1.5\n 2*inf\n", "invalid real \"2*inf\" in line 3"},
      {badDt, "invalid real \"0.0.1\" in line 3"},
      {badGroup10, "invalid integer \"7*0.0\" in line 9"},
      {nanTable, "invalid real \"NaN\" in line 7"},
      {hugeTT, "the analysed duration TT \"1E39\" in line 3 lies beyond single precision"},
      {hugeDT, "the time step DT \"-1D39\" in line 3 lies beyond single precision"},
      // An editor's byte-order mark is invisible: the message names it.
      {"\xEF\xBB\xBF" + kExample,
       "invalid integer \"4\" after a byte-order mark, which this file may not begin with in line "
       "1"},
      {"\xFF\xFE" + kExample,
       "invalid integer \"4\" after a byte-order mark, which this file may not begin with in line "
       "1"},
      {counts + "5 1 1\n", "node number 5 outside 1..4 in line 2"},
      {counts + "0 1 1\n", "node number 0 outside 1..4 in line 2"},
      {"4 0 2 2 2 0 0 0\n1 0 0\n\n9 /\n", "node number 9 outside 1..4 in line 4"},
      {"4 1 0 2 2 0 0 0\n,1 1\n", "node number 0 outside 1..4 in line 2"},
      {"-4 1 0 2 2 0 0 0\n1 1 1\n", "node number 1 outside 1..-4 in line 2"},
      {"134217729 0 0 0 1 0 0 0\n", "node tables of 134217729 x 1 entries are too large"},
      {"65536 0 0 0 2049 0 0 0\n", "node tables of 65536 x 2049 entries are too large"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messageOf(c.text), c.message + kWhere) << c.text;
  }
}

// stepAux2, stepAux3 and groupTable1 use plain real slots, so 1E39 and -1D39 become infinities and
// 1e-60 becomes zero instead of being refused; only DT and TT are checked.
TEST(ModelReader, ReadsCarriedRealsBeyondSinglePrecisionAsInfinityOrZero) {
  std::string text = kExample;
  text.replace(text.find("0 0.0 0.0 0\n"), 11, "0 1E39 -1D39 0\n");
  text.replace(text.find("2.5E5 74*0.0"), 12, "2.5E5 1e-60 73*0.0");
  Expected<ModelData> result = parse(text);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(result->stepAux2, std::numeric_limits<float>::infinity());
  EXPECT_EQ(result->stepAux3, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(result->groupTable1[1], 0.0f);
}

// Both D and E mark an exponent, in either case. A mantissa needs a digit, and NaN, Infinity, hex
// and a decimal comma are refused. Very large exponents give infinity, and a zero mantissa stays
// zero whatever its exponent.
TEST(FreeFormat, RealSyntax) {
  struct Case {
    const char* text;
    std::optional<float> value;
  };
  const Case cases[] = {
      {"2", 2.0f},
      {"-.5E-1", -0.05f},
      {"+3.", 3.0f},
      {"1.5d2", 150.0f},
      {"1D+2", 100.0f},
      {"2.5e5", 250000.0f},
      {"1e-50", 0.0f},
      {"3.4028235E38", 3.4028235e38f},
      // Beyond single precision a real reads as infinity, as the number conversion does.
      {"1e39", std::numeric_limits<float>::infinity()},
      {"-1000e36", -std::numeric_limits<float>::infinity()},
      {"0.001e-44", 0.0f},
      {"1e", {}},
      {".", {}},
      {"e5", {}},
      {"-", {}},
      {"1.0+5", {}},
      {"1e5.0", {}},
      {"NaN", {}},
      {"Infinity", {}},
      {"0x10", {}},
      {"1,5", {}},
      {"1e99999999999999999999", std::numeric_limits<float>::infinity()},
      {"0e99999999999999", 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseReal(c.text), c.value) << c.text;
  }
}

// The full int32_t range is accepted. Overflow, an empty text, a lone sign, a trailing blank, a
// double sign and a point are refused.
TEST(FreeFormat, IntegerSyntax) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
  };
  const Case cases[] = {{"+7", 7},
                        {"-2147483648", INT32_MIN},
                        {"2147483647", INT32_MAX},
                        {"-2147483649", {}},
                        {"", {}},
                        {"+", {}},
                        {"1 ", {}},
                        {"--1", {}},
                        {"1.", {}}};
  for (const Case& c : cases) {
    EXPECT_EQ(parseInteger(c.text), c.value) << c.text;
  }
}

}  // namespace
}  // namespace tav
