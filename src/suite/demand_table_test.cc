// The JSON reader, the demand file and the merged demand table.

#include "suite/demand_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "outputs/demand_file.h"
#include "outputs/value_table.h"
#include "suite/demand_file_reader.h"
#include "suite/json_reader.h"
#include "suite/profiles.h"

namespace tav {
namespace {

TEST(JsonReader, ReadsTheGrammarAndNamesTheLineOfEveryFault) {
  auto good = readJson(
      " {\"a\": [1, -2.5e3, true, null],\n \"b\\u00e9\\n\": \"x\\\"\\ud83d\\ude00\"} ", "f.json");
  ASSERT_TRUE(good.ok()) << good.error().message;
  ASSERT_EQ(good->names, (std::vector<std::string>{"a", "b\xC3\xA9\n"}));
  EXPECT_EQ(good->items[0].items[1].text, "-2.5e3");
  EXPECT_EQ(good->items[1].text, "x\"\xF0\x9F\x98\x80");
  // The string value comes after the document's newline, so the line it starts on is 2.
  EXPECT_EQ(good->items[1].line, 2);

  // Each message is matched as a part of the reader's error text (find), so an entry may leave out
  // the file and line prefix.
  const struct {
    std::string text;
    std::string message;
  } faults[] = {
      {"", "f.json, line 1: expected a value, found the end of the text"},
      {"{\"a\": 1,\n}", "f.json, line 2: expected '\"', found '}'"},
      {"{\"a\": 1, \"a\": 2}", "line 1: the member \"a\" is given twice"},
      {"[01]", "line 1: expected ']', found '1'"},
      {"[1.]", "a number without digits after its point"},
      {"[1e]", "a number without digits in its exponent"},
      {"[\"a\n\"]", "a control character inside a string"},
      {"[\"\\x\"]", "an unknown escape"},
      {"[\"\\ud800\"]", "a high surrogate in \\u without its low half"},
      {"[\"\\udc00\"]", "a lone low surrogate"},
      {"[\"\xC0\x80\"]", "byte 192 inside a string is not UTF-8"},
      {"[\"\xED\xA0\x80\"]", "byte 237 inside a string is not UTF-8"},
      {"[\"\xE2\x82\"]", "byte 226 inside a string is not UTF-8"},
      {"[\"\xF4\x90\x80\x80\"]", "byte 244 inside a string is not UTF-8"},
      {"[\"" + std::string(70000, 'x') + "\"]", "a string longer than 65536 bytes"},
      {"{} x", "text after the JSON value: 'x'"},
      {"\n\n[tru]", "line 3: expected a value, found 't'"},
      {std::string(100, '['), "values nested deeper than 64"},
  };
  // Read one byte at a time, a document reads the same: no token is lost between two pieces.
  std::string_view text =
      " {\"a\": [1, -2.5e3, true, null],\n \"b\\u00e9\\n\": \"\xE2\x82\xAC\\ud83d\\ude00\"}";
  // The source hands over at most one byte per call and 0 once the text is used up. Every token,
  // and the three bytes of the raw euro sign in this text, must therefore be put together across
  // calls.
  JsonStream stream = jsonStream(
      [&text](char* buffer, std::size_t size) -> Expected<std::size_t> {
        const std::size_t count = std::min<std::size_t>(size, text.empty() ? 0 : 1);
        text.copy(buffer, count);
        text.remove_prefix(count);
        return count;
      },
      "f.json");
  JsonValue piecewise;
  ASSERT_TRUE(readJsonValue(stream, piecewise, 100) && endJson(stream));
  EXPECT_EQ(piecewise.items[0].items[1].text, "-2.5e3");
  // The euro sign read one byte at a time comes back whole, followed by the four UTF-8 bytes of
  // the joined surrogate pair.
  EXPECT_EQ(piecewise.items[1].text, "\xE2\x82\xAC\xF0\x9F\x98\x80");

  // Every fault must be refused, not only reported, and its message must contain the expected
  // part.
  for (const auto& fault : faults) {
    auto read = readJson(fault.text, "f.json");
    ASSERT_FALSE(read.ok()) << fault.text;
    EXPECT_NE(read.error().message.find(fault.message), std::string::npos) << read.error().message;
  }
}

// A run of a fixed model and window: lastStep 2000 gives the 2001 steps 0..2000, all read when
// complete and 512 when not. The failure reason later quotes these counts.
RunDemands run(const std::string& label, bool complete, std::vector<Demand> demands) {
  RunDemands r;
  r.label = label;
  r.complete = complete;
  r.workDir = "/runs/" + label;
  r.nodeCount = 45;
  r.elementCount = 100;
  r.DT = 0.01f;
  r.TT = 20.0f;
  r.end = 20.0f;
  r.lastStep = 2000;
  r.stepsRead = complete ? 2001 : 512;
  r.demands = std::move(demands);
  return r;
}

// A drift demand in rad, reached at step 7, whose time 0.07 is 7 × DT 0.01.
Demand drift(int storey, int direction, float value) {
  return {"1-PID-" + std::to_string(storey) + "-" + std::to_string(direction), value, "rad", 7,
          0.07f};
}

TEST(DemandFile, ReadsBackWhatItWritesAndRefusesOtherDocuments) {
  // The label carries a quote and the lone Latin-1 byte E9, to test escaping and the conversion to
  // UTF-8 on the way back.
  RunDemands written = run("rec \"7\" \xE9", false,
                           {drift(1, 1, 0.0123f),
                            {"1-PFA-0-2", 3.25f, "m/sec2", 0, 0.0f},
                            {"1-PSE-37-0", -1.5e-7f, "kN/m2", 1999, 19.99f}});
  written.record = "rec 7";
  // As a double, 0.1 + 0.2 is 0.30000000000000004. The file must carry all seventeen digits for
  // the value to read back bit for bit.
  written.intensity = RunIntensity{"SA(0.5)", 0.1 + 0.2, "g"};
  const std::string text = demandFileJson(written);
  EXPECT_NE(text.find("\"intensity\": {\"name\": \"SA(0.5)\", \"value\": 0.30000000000000004, "
                      "\"unit\": \"g\"},"),
            std::string::npos)
      << text;
  // A time is the step's time text: step 1999 of DT 0.01 is 19.99 whatever float's product says.
  EXPECT_NE(text.find("\"step\": 1999, \"time\": 19.99}"), std::string::npos) << text;
  auto read = readDemandFile(text, "run.json");
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->label, "rec \"7\" \xC3\xA9");  // Latin-1 bytes of the model come back as UTF-8
  EXPECT_FALSE(read->complete);
  EXPECT_EQ(read->stepsRead, 512);
  EXPECT_EQ(read->lastStep, 2000);
  EXPECT_EQ(read->record, "rec 7");
  ASSERT_TRUE(read->intensity.has_value());
  EXPECT_EQ(read->intensity->value, 0.1 + 0.2);  // bit for bit
  EXPECT_EQ(read->intensity->unit, "g");
  ASSERT_EQ(read->demands.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(read->demands[i].name, written.demands[i].name);
    EXPECT_EQ(read->demands[i].value, written.demands[i].value);  // bit for bit
    EXPECT_EQ(read->demands[i].unit, written.demands[i].unit);
    EXPECT_EQ(read->demands[i].step, written.demands[i].step);
    EXPECT_EQ(read->demands[i].time, written.demands[i].time);
  }

  const struct {
    std::string from, to, message;
  } faults[] = {
      {"\"complete\": false", "\"complete\": 0", "line 5: \"complete\" is not true or false"},
      {"\"stepsRead\": 512", "\"stepsRead\": 5.5",
       "\"stepsRead\" = 5.5 is out of range or not a whole"},
      {"\"1-PID-1-1\"", "\"PID-1-1\"", "\"PID-1-1\" is not a demand name"},
      {"\"1-PID-1-1\"", "\"1-pid-1-1\"", "is not a demand name"},
      {"\"value\": 0.0123", "\"value\": 1e999", "\"value\" = 1e999 is out of range"},
      {"\"unit\": \"rad\", ", "", "line 15: \"unit\" is missing"},
      {"\"lastStep\": 2000", "\"lastStep\": -4", "the window from step 0 to step -4 holds no step"},
      {"\"step\": 7", "\"step\": -7", "\"1-PID-1-1\": the step -7 is below 0"},
      {"\"1-PFA-0-2\"", "\"1-PID-1-1\"", "line 16: the member \"1-PID-1-1\" is given twice"},
      {"\"K\": 3,", "\"K\": 3, \"K\": 3,", "the member \"K\" is given twice"},
      {"\"demands\": {", "\"demands\": 5, \"x\": {", "\"demands\" is not an object"},
      {"\"record\": \"rec 7\"", "\"record\": 7", "line 3: \"record\" is not a string"},
      {"{\"name\": \"SA(0.5)\", ", "{", "line 4: \"name\" is missing"},
      {"\"value\": 0.30000000000000004", "\"value\": \"0.3\"", "\"value\" is not a number"},
      {"\"value\": 0.30000000000000004", "\"value\": -0.3",
       "line 4: the intensity's \"value\" = -0.3 is below 0"},
      {"\"value\": 0.30000000000000004", "\"value\": 1.7e308",
       "line 4: the intensity's \"value\" = 1.7e308 is above 1e+300"},
      {"\"name\": \"SA(0.5)\"", "\"name\": \"\"", "line 4: the intensity's \"name\" is empty"},
      {"\"intensity\": {", "\"intensity\": 5, \"x\": {", "line 4: \"intensity\" is not an object"},
  };
  for (const auto& fault : faults) {
    std::string changed = text;
    // The ASSERT makes a change to the writer's text fail here, instead of silently testing an
    // unchanged file.
    const std::size_t at = changed.find(fault.from);
    ASSERT_NE(at, std::string::npos) << fault.from;
    changed.replace(at, fault.from.size(), fault.to);
    auto refused = readDemandFile(changed, "run.json");
    ASSERT_FALSE(refused.ok()) << fault.to;
    EXPECT_NE(refused.error().message.find(fault.message), std::string::npos)
        << refused.error().message;
    // rfind with position 0 only tests the start: every refusal must begin with the file name and
    // a line.
    EXPECT_EQ(refused.error().message.rfind("run.json, line ", 0), 0u);
  }
  // A file written before runs named their record and intensity is the run of its label's
  // record, with no intensity; so is one whose intensity is null.
  std::string older = text;
  // Erasing from the record's line up to the complete line removes both the record and the
  // intensity members.
  older.erase(older.find("  \"record\""),
              older.find("  \"complete\"") - older.find("  \"record\""));
  auto old = readDemandFile(older, "old.json");
  ASSERT_TRUE(old.ok()) << old.error().message;
  // With no record member, the run belongs to the record of its label.
  EXPECT_EQ(old->record, old->label);
  EXPECT_FALSE(old->intensity.has_value());
  // Without an intensity, the written record is still read back as given, not replaced by the
  // label.
  written.intensity.reset();
  auto none = readDemandFile(demandFileJson(written), "none.json");
  ASSERT_TRUE(none.ok()) << none.error().message;
  EXPECT_EQ(none->record, "rec 7");
  EXPECT_FALSE(none->intensity.has_value());
}

// A source that was read, so its failure text is empty.
DemandSource source(const std::string& path, RunDemands demands) {
  return {path, std::move(demands), ""};
}

// The sources come out of label order, and include a run with no demands, an incomplete run and an
// unread file. None has an intensity or a record other than its label, so the table has no
// intensity or record column.
TEST(DemandTable, SameBytesInAnyOrderWithUnitsGapsAndFailures) {
  std::vector<DemandSource> sources = {
      source(
          "b.json",
          run("rec-02", true,
              {drift(2, 1, 0.004f), drift(1, 1, 0.002f), {"1-PFA-0-1", 3.5f, "m/sec2", 0, 0.0f}})),
      source("a.json",
             run("rec-10", true, {drift(1, 2, 0.001f), {"1-PSE-5-0", 2.5e4f, "kN/m2", 3, 0.03f}})),
      source("c.json", run("rec-01", true, {drift(1, 1, 0.003f), drift(10, 1, 0.5f)})),
      source("f.json", run("rec-9", true, {})),
      source("d.json", run("rec-03", false, {drift(1, 1, 9.0f)})),
      {"e.json", std::nullopt, "the file is missing"},
  };
  // The expected columns put drifts first, ordered by storey as a number (10 after 2) and then
  // direction, then PFA, then PSE. Rows follow labelBefore: rec-01, rec-02, rec-9, rec-10. The
  // empty run rec-9 still gets a row of empty cells, and 2.5e4f is shown as 25000.
  auto first = collectDemands(sources);
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_EQ(first->table,
            "label,1-PID-1-1,1-PID-1-2,1-PID-2-1,1-PID-10-1,1-PFA-0-1,1-PSE-5-0\r\n"
            "unit,rad,rad,rad,rad,m/sec2,kN/m2\r\n"
            "rec-01,0.003,,,0.5,,\r\n"
            "rec-02,0.002,,0.004,,3.5,\r\n"
            "rec-9,,,,,,\r\n"
            "rec-10,,0.001,,,,25000\r\n");
  // rec-03 is incomplete with no intensity, so it is no collapse and is listed as failed. The
  // unread e.json has no run and so an empty label.
  EXPECT_EQ(first->failed,
            "file,label,reason\r\n"
            "d.json,rec-03,the run is incomplete: it read 512 of the 2001 steps of its window\r\n"
            "e.json,,the file is missing\r\n");
  EXPECT_EQ(first->failedCount, 2);
  // A fixed seed makes the five shuffles repeat. Each shuffled order must give the same bytes in
  // all three texts.
  std::mt19937 shuffle(7);
  for (int round = 0; round < 5; ++round) {
    std::shuffle(sources.begin(), sources.end(), shuffle);
    auto again = collectDemands(sources);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->table, first->table);
    EXPECT_EQ(again->stats, first->stats);
    EXPECT_EQ(again->failed, first->failed);
  }
}

// Every pair is checked both ways, so the list must be strictly ordered: no label comes before
// itself. "010" comes before "10" byte by byte, since they are equal as numbers. "eq-10-2" comes
// before "eq-10-10". The twenty-digit run is above any 64-bit integer, yet must still sort after
// 10.
TEST(DemandTable, LabelsOrderWithTheirDigitsComparedAsNumbers) {
  // Labels equal as numbers (010 and 10, eq-05 and eq-5) keep an order: byte by byte.
  const std::vector<std::string> ordered = {"",
                                            "0",
                                            "9",
                                            "010",
                                            "10",
                                            "eq",
                                            "eq-05",
                                            "eq-5",
                                            "eq-5a",
                                            "eq-10",
                                            "eq-10-2",
                                            "eq-10-10",
                                            "eq-99999999999999999999",
                                            "eq-a"};
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    for (std::size_t j = 0; j < ordered.size(); ++j) {
      EXPECT_EQ(labelBefore(ordered[i], ordered[j]), i < j) << ordered[i] << " " << ordered[j];
    }
  }
}

// A field starting with =, +, -, @ or a tab gets a leading apostrophe, unless it reads as a number
// ("-2.5e-3", "+7"); a lone "-" is no number. A field with a comma or quote is also quoted, with
// its quotes doubled and the apostrophe inside the quotes.
TEST(DemandTable, CellsASpreadsheetWouldRunAsFormulasStayText) {
  const struct {
    std::string field, cell;
  } cases[] = {
      {"=1+2", "'=1+2"},         {"+A1", "'+A1"},        {"-A1", "'-A1"}, {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},           {"-2.5e-3", "-2.5e-3"}, {"+7", "+7"},    {"rec-1", "rec-1"},
      {"=A1,B1", "\"'=A1,B1\""}, {"a\"b", "\"a\"\"b\""}, {"-", "'-"},
  };
  for (const auto& c : cases) EXPECT_EQ(csvField(c.field), c.cell) << c.field;
  // A label that a spreadsheet would run as a formula stays text in the row: quoted, its quotes
  // doubled, with the apostrophe.
  auto tables =
      collectDemands({source("a.json", run("=HYPERLINK(\"x\")", true, {drift(1, 1, -0.5f)}))});
  ASSERT_TRUE(tables.ok());
  EXPECT_NE(tables->table.find("\r\n\"'=HYPERLINK(\"\"x\"\")\",-0.5\r\n"), std::string::npos)
      << tables->table;
  // A label with a space and a UTF-8 character is accepted: labelFault gives no fault.
  EXPECT_EQ(labelFault("rec 7 \xC3\xA9"), std::nullopt);
}

TEST(DemandTable, RefusesALabelGivenTwiceAndADemandInTwoUnits) {
  auto twice = collectDemands(
      {source("x/b.json", run("rec", true, {})), source("x/a.json", run("rec", false, {}))});
  ASSERT_FALSE(twice.ok());
  EXPECT_NE(twice.error().message.find("\"rec\" is given by two runs: x/a.json and x/b.json"),
            std::string::npos);
  Demand inches = drift(1, 1, 0.1f);
  inches.unit = "in/in";
  auto units = collectDemands({source("a.json", run("r1", true, {drift(1, 1, 0.1f)})),
                               source("b.json", run("r2", true, {inches}))});
  ASSERT_FALSE(units.ok());
  EXPECT_NE(units.error().message.find("1-PID-1-1 is in rad in a.json but in in/in in b.json"),
            std::string::npos);
}

TEST(DemandTable, StatisticsMatchHandComputedValues) {
  // ln 1, ln e, ln e^3 = 0, 1, 3: mean 4/3, sample variance ((4/3)^2 + (1/3)^2 + (5/3)^2) / 2.
  const double e = std::exp(1.0);
  // Sorted 1, e, e^3: the median is the middle value, e.
  const DemandStatistics odd = demandStatistics({e * e * e, 1.0, e});
  EXPECT_EQ(odd.count, 3);
  EXPECT_DOUBLE_EQ(odd.mean, (1.0 + e + e * e * e) / 3.0);
  EXPECT_DOUBLE_EQ(odd.median, e);
  ASSERT_TRUE(odd.logDeviation.has_value());
  EXPECT_NEAR(*odd.logDeviation, std::sqrt((16.0 + 1.0 + 25.0) / 9.0 / 2.0), 1e-12);
  // Zeros and negatives count for mean and median, not for the dispersion of the logarithms.
  const DemandStatistics even = demandStatistics({0.0, 4.0, -2.0, 1.0});
  EXPECT_EQ(even.count, 4);
  EXPECT_DOUBLE_EQ(even.mean, 0.75);
  EXPECT_DOUBLE_EQ(even.median, 0.5);
  EXPECT_NEAR(*even.logDeviation, std::log(4.0) / std::sqrt(2.0), 1e-12);
  // Only one value is positive, and one logarithm gives no sample deviation.
  EXPECT_FALSE(demandStatistics({2.0, 0.0}).logDeviation.has_value());
  // ln 1, ln e, ln e^2 = 0, 1, 2: beta 1, so the lognormal 84th percentile is e * e; counted,
  // h = 0.84 * 2 = 1.68 lies 0.68 of the way from e to e^2; the maximum is e^2.
  const DemandStatistics spread = demandStatistics({e * e, e, 1.0});
  EXPECT_NEAR(*spread.logDeviation, 1.0, 1e-12);
  EXPECT_NEAR(*spread.lognormal84(), e * e, 1e-12);
  EXPECT_NEAR(spread.counted84, e + 0.68 * (e * e - e), 1e-12);
  EXPECT_DOUBLE_EQ(spread.maximum, e * e);
  // With one value, h = 0 and the percentile is that value.
  EXPECT_DOUBLE_EQ(demandStatistics({5.0}).counted84, 5.0);
  // Equal values: their own mean and a dispersion of zero, not the rounding of a sum (nine
  // values of 0.03 add up to a mean one binary digit above 0.03).
  const DemandStatistics equal = demandStatistics(std::vector<double>(9, 0.03));
  EXPECT_EQ(equal.mean, 0.03);
  EXPECT_EQ(*equal.logDeviation, 0.0);
  EXPECT_EQ(*equal.lognormal84(), 0.03);

  // From 0.001f, 0.002f and 0.004f as shown: mean 0.007 / 3, median 0.002. The logarithms are
  // spaced by ln 2, so beta = ln 2. Storey 2 has one value, so its beta cell is empty. The text
  // holds only count, mean, median and beta, of all the statistics.
  auto tables =
      collectDemands({source("a", run("a", true, {drift(1, 1, 0.001f)})),
                      source("b", run("b", true, {drift(1, 1, 0.002f)})),
                      source("c", run("c", true, {drift(1, 1, 0.004f), drift(2, 1, 0.1f)}))});
  ASSERT_TRUE(tables.ok());
  // The values as the table shows them: 0.001, 0.002, 0.004; beta = ln 2, nine digits.
  EXPECT_EQ(tables->stats,
            "demand,unit,count,mean,median,beta\r\n"
            "1-PID-1-1,rad,3,0.00233333333,0.002,0.693147181\r\n"
            "1-PID-2-1,rad,1,0.1,0.1,\r\n");
}

// The p84 row follows lognormal84, not the counted percentile. Storey 2 has eight logarithms of
// 0.03 and one 3.33e-6 higher, so beta is 3.33e-6 / 3 and 0.03 × exp(1.11e-6) = 0.0300000333. The
// counted one, at h = 6.72, would lie between two values of 0.03.
TEST(DemandTable, AcceptanceJudgesTheStatisticAsTheTableShowsIt) {
  // Nine runs: storey 1 at 0.03 in each, storey 2 at 0.03 but one run at 0.0300001, whose mean
  // 0.0300000111 is above the limit 0.03 in its ninth digit; the residual drift at 0.012 but
  // one run at 0.021, whose mean 0.013 adds up to one binary digit above 0.013.
  std::vector<RunDemands> runs;
  for (int r = 0; r < 9; ++r) {
    runs.push_back(run("r" + std::to_string(r), true,
                       {drift(1, 1, 0.03f),
                        drift(2, 1, r == 0 ? 0.0300001f : 0.03f),
                        {"1-RID-1-1", r == 0 ? 0.021f : 0.012f, "rad", 7, 0.07f}}));
  }
  // The pointers point into runs, which must not grow after this, or they would dangle.
  std::vector<const RunDemands*> rows;
  for (const RunDemands& r : runs) rows.push_back(&r);
  const std::vector<Profile> profiles = heightProfiles(rows);
  const struct {
    AcceptStatistic statistic;
    const char* storey1;
    const char* storey2;
  } cases[] = {{AcceptStatistic::mean, "mean,0.03,0.03,pass", "mean,0.0300000111,0.03,fail"},
               {AcceptStatistic::median, "median,0.03,0.03,pass", "median,0.03,0.03,pass"},
               {AcceptStatistic::p84, "p84,0.03,0.03,pass", "p84,0.0300000333,0.03,fail"}};
  for (const auto& c : cases) {
    // The row shows the statistic as nine-digit text, the limit, and pass or fail. Storey 1 passes
    // only because the mean of equal values is exactly 0.03.
    const Acceptance acceptance = acceptProfiles(profiles, {{"PID", 0.03}}, c.statistic);
    EXPECT_NE(acceptance.table.find("1,PID,1,1,rad,9," + std::string(c.storey1) + ",\r\n"),
              std::string::npos)
        << acceptance.table;
    EXPECT_NE(acceptance.table.find("1,PID,1,2,rad,9," + std::string(c.storey2) + ",\r\n"),
              std::string::npos)
        << acceptance.table;
  }
  // A limit of a type no run has judges nothing: no verdict of passing.
  EXPECT_EQ(acceptProfiles(profiles, {{"PFA", 5.0}}, AcceptStatistic::mean).verdict,
            "tav collect: acceptance by the mean: no storey or floor to judge; no run has a PFA "
            "demand");
  // The mean (0.021 + 8 × 0.012) / 9 lands one binary digit above 0.013, yet passes because it is
  // judged as its text, 0.013.
  const Acceptance residual = acceptProfiles(profiles, {{"RID", 0.013}}, AcceptStatistic::mean);
  EXPECT_NE(residual.table.find("1,RID,1,1,rad,9,mean,0.013,0.013,pass,\r\n"), std::string::npos)
      << residual.table;
}

}  // namespace
}  // namespace tav
