#include "driver/batch.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

TEST(ParseNumberList, GivesAscendingNumbersWithoutDuplicates) {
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
    auto parsed = parseNumberList(text, "--nodes", 200);
    ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error().message;
    EXPECT_EQ(*parsed, numbers) << text;
  }
}

TEST(ParseNumberList, NamesTheValueItRefuses) {
  const std::pair<const char*, const char*> cases[] = {
      {"0", "tav: --elements: element 0 is outside 1..200"},
      {"5-201", "tav: --elements: element 201 is outside 1..200"},
      {"3,,4", "tav: --elements: '' is neither an element number nor a range such as 1-10"},
      {"-3", "tav: --elements: '-3' is neither an element number nor a range such as 1-10"},
      {"9-3", "tav: --elements: '9-3' is neither an element number nor a range such as 1-10"},
      {"1.5", "tav: --elements: '1.5' is neither an element number nor a range such as 1-10"},
      {"99999999999", "tav: --elements: '99999999999' is neither an element number"},
  };
  for (const auto& [text, message] : cases) {
    auto parsed = parseNumberList(text, "--elements", 200);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.error().message.rfind(message, 0), 0u) << parsed.error().message;
    EXPECT_EQ(parsed.error().exitStatus, 2);
  }
}

TEST(ParseNumberList, RefusesSelectionsTooLargeToList) {
  auto parsed = parseNumberList("1-2147483647", "--elements", 2147483647);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().message.rfind("tav: --elements selects 2147483647, more than", 0), 0u);
  parsed = parseNumberList("2147483640-2147483647,2147483647", "--elements", 2147483647);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->size(), 8u);
}

TEST(ParseBatchArguments, ReadsOptionsInBothSpellings) {
  auto options = parseBatchArguments({"--workdir=w", "--report", "r.rez", "--end", "3",
                                      "--language", "ROMANIAN"});
  ASSERT_TRUE(options.ok());
  EXPECT_EQ(options->workDir, "w");
  EXPECT_EQ(options->outputs.report, "r.rez");
  EXPECT_FALSE(options->start.has_value());
  EXPECT_EQ(options->end, "3");
  EXPECT_EQ(options->language, "Romanian");
  EXPECT_FALSE(parseBatchArguments({"--report", "r"}).ok());
  EXPECT_FALSE(parseBatchArguments({"--workdir", "w", "--report"}).ok());
  EXPECT_TRUE(parseBatchArguments({"--help"})->help);
}

}  // namespace
}  // namespace tav
