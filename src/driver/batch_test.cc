/*
 * Tests the batch command's number lists for --nodes and --elements, its parsing of command-line
 * options and what it refuses, and how batchSelection treats "all". Most refusals are checked by
 * the start of their message and by exit status 2, so a message may carry more text after the part
 * that is checked. The tests call the functions directly, with argument vectors built in place and
 * a ModelData filled in by hand.
 */
#include "driver/batch.h"

#include <gtest/gtest.h>

#include "driver/intensity_options.h"

namespace tav {
namespace {

// Order in the text does not matter, and overlapping ranges merge into one sorted list:
// "1-5,3-8,2,7" gives 1 through 8, each once. An empty text gives an empty list, not an error.
TEST(ParseNumberList, GivesAscendingNumbersWithoutDuplicates) {
  // " 7 , 2-2 " shows that blanks around items are dropped and that a range whose ends are equal
  // is accepted.
  const std::pair<const char*, std::vector<int32_t>> cases[] = {
      {"", {}},
      {"5,117", {5, 117}},
      {"117,5", {5, 117}},
      {"1-4,3,9", {1, 2, 3, 4, 9}},
      {" 7 , 2-2 ", {2, 7}},
      {"200", {200}},
      {"1-5,3-8,2,7", {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const auto& [text, numbers] : cases) {
    // The largest allowed number is 200, so the case "200" checks the inclusive upper bound.
    auto parsed = parseNumberList(text, "--nodes", 200);
    ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error().message;
    EXPECT_EQ(*parsed, numbers) << text;
  }
}

// Refused items include numbers outside 1..200, an empty item between commas, a sign, a decimal
// and a range written backwards. "201-3" reports the out-of-range bound rather than the wrong
// direction, so bounds are checked before order. Numbers too large for int32_t are reported as
// outside, with the digits quoted as written.
TEST(ParseNumberList, NamesTheValueItRefuses) {
  const std::pair<const char*, const char*> cases[] = {
      {"0", "tav: --elements: element 0 is outside 1..200"},
      {"5-201", "tav: --elements: element 201 is outside 1..200"},
      {"3,,4", "tav: --elements: '' is neither an element number nor a range such as 1-10"},
      {"-3", "tav: --elements: '-3' is neither an element number nor a range such as 1-10"},
      {"9-3", "tav: --elements: the range 9-3 runs the wrong way: write it as 3-9"},
      {" 9 - 3 ", "tav: --elements: the range 9 - 3 runs the wrong way: write it as 3-9"},
      {"1.5", "tav: --elements: '1.5' is neither an element number nor a range such as 1-10"},
      {"+5", "tav: --elements: '+5' is neither an element number nor a range such as 1-10"},
      {"99999999999", "tav: --elements: element 99999999999 is outside 1..200"},
      {"3-99999999999999999999", "tav: --elements: element 99999999999999999999 is outside"},
      {"201-3", "tav: --elements: element 201 is outside 1..200"},
  };
  for (const auto& [text, message] : cases) {
    auto parsed = parseNumberList(text, "--elements", 200);
    ASSERT_FALSE(parsed.ok()) << text;
    // rfind(message, 0) returns 0 only when the message starts with the expected text, so cases
    // such as the 20-digit bound check only a prefix.
    EXPECT_EQ(parsed.error().message.rfind(message, 0), 0u) << parsed.error().message;
    EXPECT_EQ(parsed.error().exitStatus, 2);
  }
}

// Every number in 1-2147483647 is within range, yet the list is refused for its size. The second
// call shows that a range ending at the int32_t maximum still lists its 8 numbers, from 2147483640
// through 2147483647, and that the repeated last number is kept once.
TEST(ParseNumberList, RefusesSelectionsTooLargeToList) {
  auto parsed = parseNumberList("1-2147483647", "--elements", 2147483647);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().message.rfind("tav: --elements selects 2147483647, more than", 0), 0u);
  parsed = parseNumberList("2147483640-2147483647,2147483647", "--elements", 2147483647);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->size(), 8u);
}

// The same call mixes "--workdir=w" and "--workdir w" style. The language value is normalised
// ("ROMANIAN" becomes "Romanian"), and an absent --start stays empty.
TEST(ParseBatchArguments, ReadsOptionsInBothSpellings) {
  auto options = parseBatchArguments(
      {"--workdir=w", "--report", "r.rez", "--end", "3", "--language", "ROMANIAN"});
  ASSERT_TRUE(options.ok());
  EXPECT_EQ(options->workDir, "w");
  EXPECT_EQ(options->outputs.paths[kReportOutputIndex], "r.rez");
  EXPECT_FALSE(options->start.has_value());
  EXPECT_EQ(options->end, "3");
  EXPECT_EQ(options->language, "Romanian");
  // The next two calls are refused: a report without --workdir, and an option left without its
  // value at the end. --help alone is accepted.
  EXPECT_FALSE(parseBatchArguments({"--report", "r"}).ok());
  EXPECT_FALSE(parseBatchArguments({"--workdir", "w", "--report"}).ok());
  EXPECT_TRUE(parseBatchArguments({"--help"})->help);
}

// Output names that are empty or blank are refused. The SVG outputs need a final path component
// that ends in .svg and has a name before it.
TEST(ParseBatchArguments, RefusesOutputNamesThatCannotBeMeant) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--peaks", ""}, "tav: --peaks needs a file name"},
      {{"--report", "r.rez", "--csv=  "}, "tav: --csv needs a file name"},
      {{"--plot", "plot.png"}, "tav: --plot: the plot is written as SVG and wants a name ending"},
      {{"--plot", "plot"}, "tav: --plot: the plot is written as SVG"},
      {{"--plot", "a.svg/plot"}, "tav: --plot: the plot is written as SVG"},
      {{"--plot", ".svg"}, "tav: --plot: the plot is written as SVG"},
      {{"--spectra-plot", "s.png"}, "tav: --spectra-plot: the picture of the spectra is written"},
      {{"--drift-plot", "d.txt"}, "tav: --drift-plot: the picture of the drifts is written"},
  };
  for (const auto& [extra, message] : cases) {
    std::vector<std::string> arguments = {"--workdir", "w"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    auto parsed = parseBatchArguments(arguments);
    ASSERT_FALSE(parsed.ok()) << message;
    EXPECT_EQ(parsed.error().message.rfind(message, 0), 0u) << parsed.error().message;
    EXPECT_EQ(parsed.error().exitStatus, 2);
  }
  // The extension is matched without regard to case, and a dot in a directory name ("dir.x") does
  // not count.
  for (const char* plot : {"p.svg", "dir.x/P.SVG"}) {
    EXPECT_TRUE(parseBatchArguments({"--workdir", "w", "--plot", plot}).ok()) << plot;
  }
}

TEST(ParseBatchArguments, ReadsAndRefusesTheRunsIntensityAndRecord) {
  const std::vector<std::string> base = {"--workdir", "w",   "--demands",        "d.json",
                                         "--floors",  "1,2", "--storey-heights", "3"};
  const auto parse = [&base](std::vector<std::string> extra) {
    extra.insert(extra.begin(), base.begin(), base.end());
    return parseBatchArguments(extra);
  };
  auto given = parse(
      {"--intensity", " SA(1.0) =0.35", "--intensity-unit", "g", "--record-name", "Northridge 4"});
  ASSERT_TRUE(given.ok()) << given.error().message;
  EXPECT_EQ(given->intensity->name, "SA(1.0)");
  EXPECT_EQ(given->intensity->value, 0.35);
  EXPECT_EQ(given->intensity->unit, "g");
  EXPECT_EQ(given->recordName, "Northridge 4");
  auto computed = parse({"--intensity-period=0", "--ground-acceleration", "X=x.txt"});
  ASSERT_TRUE(computed.ok()) << computed.error().message;
  EXPECT_EQ(computed->intensityPeriod, 0.0);
  EXPECT_EQ(intensityName(0.0), "PGA");
  EXPECT_EQ(intensityName(1.0), "SA(1)");
  EXPECT_EQ(intensityName(0.2), "SA(0.2)");

  // Control characters are reported by their code (tab 9, newline 10, DEL 127), and names are
  // limited by their length in bytes. --intensity-unit needs --intensity, --intensity-period needs
  // a ground acceleration, and the two intensity options cannot be given together.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--intensity", "=0.3"}, "tav: --intensity: '=0.3' is not NAME=VALUE"},
      {{"--intensity", "PGA"}, "tav: --intensity: 'PGA' is not NAME=VALUE"},
      {{"--intensity", "PGA=abc"}, "tav: --intensity: 'abc' is not a finite number from 0 up"},
      {{"--intensity", "PGA=1e999"}, "tav: --intensity: '1e999' is not a finite number"},
      {{"--intensity", "PGA=nan"}, "tav: --intensity: 'nan' is not a finite number"},
      {{"--intensity", "PGA=-0.1"}, "tav: --intensity: '-0.1' is not a finite number"},
      {{"--intensity", "PGA=1.7e308"},
       "tav: --intensity: '1.7e308' is not a finite number from 0 up to 1e+300"},
      {{"--intensity", "P\tGA=1"}, "tav: --intensity's name holds the control character 9"},
      {{"--intensity", std::string(257, 'x') + "=1"},
       "tav: --intensity's name is 257 bytes long, more than the 256"},
      {{"--intensity", "PGA=1", "--intensity-unit", "m\n"},
       "tav: --intensity-unit holds the control character 10"},
      {{"--intensity-unit", "g"}, "tav: --intensity-unit is used by --intensity only"},
      {{"--record-name", "a\x7f"}, "tav: --record-name holds the control character 127"},
      {{"--record-name", std::string(300, 'r')}, "tav: --record-name is 300 bytes long"},
      {{"--intensity-period", "1"}, "tav: --intensity-period needs --ground-acceleration"},
      {{"--intensity-period", "-1", "--ground-acceleration", "X=x"},
       "tav: --intensity-period: '-1' is not a period in seconds from 0 up"},
      {{"--intensity-period", "1", "--intensity", "PGA=1", "--ground-acceleration", "X=x"},
       "tav: --intensity and --intensity-period exclude each other"},
  };
  for (const auto& [extra, message] : cases) {
    auto parsed = parse(extra);
    ASSERT_FALSE(parsed.ok()) << message;
    EXPECT_EQ(parsed.error().message.rfind(message, 0), 0u) << parsed.error().message;
    EXPECT_EQ(parsed.error().exitStatus, 2);
  }
  // Without the demand file they serve nothing.
  auto alone = parseBatchArguments({"--workdir", "w", "--peaks", "p.txt", "--record-name", "r"});
  ASSERT_FALSE(alone.ok());
  EXPECT_NE(alone.error().message.find("are used by --demands only"), std::string::npos)
      << alone.error().message;
}

// With no node offered, "all" for nodes is refused, and adding "all" for elements on a model with
// no elements still gives the nodes message first. Once elementCount is 1, the same options are
// accepted and select element 1, so the refusal holds only while the whole selection would be
// empty.
TEST(BatchSelection, SaysWhenAllSelectsNothing) {
  ModelData model;
  model.nodeCount = 2;
  model.dofPerNode = 2;
  model.nodeCodes = {1, 1, 1, 1};  // no node offered
  model.TT = 1.0f;
  BatchOptions options;
  options.nodes = "all";
  auto selection = batchSelection(options, model);
  ASSERT_FALSE(selection.ok());
  EXPECT_EQ(selection.error().message.rfind("tav: --nodes all: the model offers no node", 0), 0u)
      << selection.error().message;
  options.elements = "all";
  selection = batchSelection(options, model);
  ASSERT_FALSE(selection.ok());
  EXPECT_EQ(selection.error().message.rfind("tav: --nodes all: the model offers no node", 0), 0u);
  model.elementCount = 1;
  selection = batchSelection(options, model);
  ASSERT_TRUE(selection.ok()) << selection.error().message;
  EXPECT_EQ(selection->selectedElements, std::vector<int32_t>{1});
}

}  // namespace
}  // namespace tav
