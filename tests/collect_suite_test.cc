// tav collect's deliverables over a suite of runs, as a user runs it: the profiles along the
// height and the acceptance against values the test computes itself from the demand files; the
// IDA curves and fragility functions of intensity runs, collapses among them.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "outputs/demand_file.h"
#include "suite/demand_file_reader.h"
#include "suite/fragility.h"
#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

namespace fs = std::filesystem;

// The cells of a CSV text without quoted fields, row by row.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
  // Each row is expected to end with "\r\n", the last row included, as tav's CSV outputs do; the
  // cells are cut at every comma, so a quoted field holding a comma would be split.
  std::vector<std::vector<std::string>> rows;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    at = end + 2;
    std::vector<std::string> cells;
    std::size_t from = 0;
    // The cell is pushed before the npos check, so "a,b" gives {"a","b"}, "a," gives {"a",""} and
    // an empty line gives one empty cell, keeping column indices stable even when trailing cells
    // are empty.
    for (std::size_t comma = line.find(',');; comma = line.find(',', from)) {
      cells.push_back(line.substr(from, comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    rows.push_back(cells);
  }
  return rows;
}

// std::from_chars leaves value untouched when the text is not a number, so an empty or non-numeric
// cell reads as 0 rather than failing.
double number(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// A complete run whose window is steps 0..100 (DT 0.01 s, TT 1 s, hence 101 steps read); callers
// mark a run incomplete afterwards by clearing complete and lowering stepsRead.
RunDemands suiteRun(const std::string& label, const std::vector<Demand>& demands) {
  RunDemands run;
  run.label = label;
  run.complete = true;
  run.workDir = "/runs/" + label;
  run.DT = 0.01f;
  run.TT = 1.0f;
  run.end = 1.0f;
  run.lastStep = 100;
  run.stepsRead = 101;
  run.demands = demands;
  return run;
}

// The statistics the profiles should show, computed here from the values.
struct Expected84 {
  // counted84 interpolates the sorted values at rank 0.84·(n−1); lognormal84 is median·exp(beta).
  double mean, median, beta, lognormal84, counted84, max;
};
// Values are taken by value so the sort does not reorder the caller's vector. At least two
// positive values are needed: beta divides by n−1 and takes logarithms, and counted84 reads
// values[k + 1].
Expected84 expectedOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  Expected84 e{};
  for (double v : values) e.mean += v / static_cast<double>(n);
  e.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  double logMean = 0;
  for (double v : values) logMean += std::log(v) / static_cast<double>(n);
  double squares = 0;
  for (double v : values) squares += (std::log(v) - logMean) * (std::log(v) - logMean);
  // Sample standard deviation of the logarithms, dividing by n−1 rather than n.
  e.beta = std::sqrt(squares / static_cast<double>(n - 1));
  e.lognormal84 = e.median * std::exp(e.beta);
  // For n = 8, h = 5.88 and k = 5, so counted84 = values[5] + 0.88·(values[6] − values[5]).
  const double h = 0.84 * static_cast<double>(n - 1);
  const auto k = static_cast<std::size_t>(h);
  e.counted84 = values[k] + (h - static_cast<double>(k)) * (values[k + 1] - values[k]);
  e.max = values.back();
  return e;
}

// Writes eight demand files, runs collect with profiles, a plot and acceptance, then checks every
// statistic against expectedOf and every verdict against the mean computed here.
TEST(CollectSuite, ProfilesAndAcceptanceAgreeWithTheDemandFiles) {
  TempDir dir;
  // Eight runs of a two-storey building: drifts in two directions, floor accelerations in one;
  // the values made from the run's number so that each storey has its own spread. The labels
  // give the order by number: eq-2 before eq-10.
  std::map<std::string, std::vector<double>> byDemand;
  std::vector<std::string> files = {"collect"};
  for (int r = 1; r <= 8; ++r) {
    std::vector<Demand> demands;
    for (int storey = 1; storey <= 2; ++storey) {
      for (int direction = 1; direction <= 2; ++direction) {
        // (r·5) % 8 for r = 1..8 is 5, 2, 7, 4, 1, 6, 3, 0, a permutation of 0..7. Each run
        // therefore gets its own factor, from 1.0 (r = 8) to 3.59 (r = 3), and the mean factor is
        // 1 + 0.37·3.5 = 2.295.
        const float value = 0.001f * static_cast<float>(storey + direction) *
                            (1.0f + 0.37f * static_cast<float>((r * 5) % 8));
        demands.push_back({"1-PID-" + std::to_string(storey) + "-" + std::to_string(direction),
                           value, "rad", 3, 0.03f});
      }
    }
    for (int floor = 0; floor <= 2; ++floor) {
      // Floor 0 is 2.0 in every run, so its spread is zero; higher floors grow with the run
      // number.
      demands.push_back({"1-PFA-" + std::to_string(floor) + "-1",
                         2.0f + static_cast<float>(floor * r) * 0.25f, "m/sec2", 3, 0.03f});
    }
    for (const Demand& d : demands) {
      // The float is written in its shortest round-trip decimal and parsed as double. The expected
      // statistics thus start from e.g. 0.003, not from the float widened to 0.0030000000260770…
      char text[32];
      const std::size_t size =
          static_cast<std::size_t>(std::to_chars(text, text + sizeof text, d.value).ptr - text);
      byDemand[d.name].push_back(number(std::string(text, size)));
    }
    // The files are eq-2 … eq-16. Sorting by text would put eq-10 before eq-2, which the checks on
    // table rows 2, 6 and 9 would catch.
    const std::string name = "eq-" + std::to_string(r * 2) + ".json";
    writeFile(dir.path / name, demandFileJson(suiteRun("eq-" + std::to_string(r * 2), demands)));
    files.push_back(name);
  }
  // files already begins with "collect", so it serves as the subcommand.
  std::vector<std::string> arguments = files;
  for (const char* option : {"--out", "t.csv", "--profiles", "p.csv", "--profiles-plot", "p.svg",
                             "--limit", "PID=0.006", "--acceptance", "a.csv"}) {
    arguments.push_back(option);
  }
  const ProcessResult result = runTav(arguments, dir.path);
  ASSERT_EQ(result.exitStatus, 0) << result.err;

  const auto table = csvRows(readFile(dir.path / "t.csv"));
  // A header row, a unit row and one row per run.
  ASSERT_EQ(table.size(), 10u);
  EXPECT_EQ(table[2][0], "eq-2");
  EXPECT_EQ(table[6][0], "eq-10");
  EXPECT_EQ(table[9][0], "eq-16");

  const auto profiles = csvRows(readFile(dir.path / "p.csv"));
  // A header, four PID rows (two storeys × two directions) and three PFA rows (floors 0..2,
  // direction 1).
  ASSERT_EQ(profiles.size(), 1u + 4 + 3);
  EXPECT_EQ(profiles[0][0] + "," + profiles[0][11], "event,max");
  std::map<std::string, Expected84> expected;
  for (const auto& [name, values] : byDemand) expected[name] = expectedOf(values);
  for (std::size_t i = 1; i < profiles.size(); ++i) {
    const auto& row = profiles[i];
    // Columns 0, 1, 3 and 2 hold the event, the type, the storey or floor and the direction. The
    // demand name is rebuilt in that order to look up its expected statistics.
    const std::string name = row[0] + "-" + row[1] + "-" + row[3] + "-" + row[2];
    ASSERT_EQ(expected.count(name), 1u) << name;
    const Expected84& e = expected[name];
    EXPECT_EQ(row[5], "8") << name;
    const double got[] = {number(row[6]), number(row[7]),  number(row[8]),
                          number(row[9]), number(row[10]), number(row[11])};
    const double want[] = {e.mean, e.median, e.beta, e.lognormal84, e.counted84, e.max};
    for (std::size_t k = 0; k < 6; ++k) {
      // Relative tolerance: 1e−8 of the expected value, so the zero-spread floor 0 beta must come
      // out exactly 0.
      EXPECT_NEAR(got[k], want[k], std::fabs(want[k]) * 1e-8) << name << " column " << k + 6;
    }
  }
  // PID rows then PFA rows, storeys and floors from the ground up.
  EXPECT_EQ(profiles[1][1] + profiles[1][3] + profiles[1][2], "PID11");
  // Row 5 is the first after the four PID rows.
  EXPECT_EQ(profiles[5][1] + profiles[5][3], "PFA0");

  // The mean against 0.006: computed here, each storey and direction passes or fails.
  const auto acceptance = csvRows(readFile(dir.path / "a.csv"));
  // Only the four PID rows appear: the limit is on PID alone, so PFA has no verdict.
  ASSERT_EQ(acceptance.size(), 5u);
  std::string failing;
  for (std::size_t i = 1; i < acceptance.size(); ++i) {
    const auto& row = acceptance[i];
    const std::string name = "1-PID-" + row[3] + "-" + row[2];
    // With mean factor 2.295, the means are 0.00459 (storey 1, direction 1, pass), 0.006885 (1-2
    // and 2-1, fail) and 0.00918 (2-2, fail). Failing therefore lists three entries in row order.
    const bool pass = expected[name].mean <= 0.006;
    EXPECT_EQ(row[6], "mean");
    EXPECT_NEAR(number(row[7]), expected[name].mean, expected[name].mean * 1e-8);
    EXPECT_EQ(row[8], "0.006");
    EXPECT_EQ(row[9], pass ? "pass" : "fail") << name;
    // Eight complete runs are at least seven, so the note column stays empty.
    EXPECT_EQ(row[10], "");
    if (!pass)
      failing += (failing.empty() ? "" : ", ") + ("PID storey " + row[3] + " direction " + row[2]);
  }
  // Guards that the suite has a failing storey, so the summary line checked next is a real list.
  ASSERT_FALSE(failing.empty());
  EXPECT_NE(result.out.find("tav collect: acceptance by the mean: fails at " + failing + "\n"),
            std::string::npos)
      << result.out;
  const std::string svg = readFile(dir.path / "p.svg");
  EXPECT_NE(svg.find("<title>eq-10</title>"), std::string::npos);
  EXPECT_NE(svg.find(">PFA, direction 1</text>"), std::string::npos);

  // Fewer than seven runs: the verdict stands, with its note; a verdict is no error.
  const ProcessResult few = runTav({"collect", "eq-2.json", "eq-4.json", "--out", "t.csv",
                                    "--limit", "PID=1", "--accept", "p84", "--acceptance", "a.csv"},
                                   dir.path);
  // Two runs under PID = 1: the verdict is pass and exit status 0, with the note written both to
  // standard output and into the acceptance file.
  EXPECT_EQ(few.exitStatus, 0) << few.err;
  EXPECT_NE(few.out.find("acceptance by the p84: every storey and floor passes its limit (fewer "
                         "than 7 complete runs)"),
            std::string::npos)
      << few.out;
  EXPECT_NE(readFile(dir.path / "a.csv").find(",p84,"), std::string::npos);
  EXPECT_NE(readFile(dir.path / "a.csv").find(",pass,fewer than 7 complete runs\r\n"),
            std::string::npos);
}

// A suite of three records at five scales: the drift grows with the scale (0.0036, 0.0048 and
// 0.006 per scale), record r3 stops early (collapses) at its two highest scales.
struct IdaSuite {
  // Fifteen demand files r1-s1 … r3-s5, written in record-major order; files keeps that order,
  // which later tests reverse or truncate.
  TempDir dir;
  std::vector<std::string> files;
  IdaSuite() {
    for (int r = 1; r <= 3; ++r) {
      for (int s = 1; s <= 5; ++s) {
        const std::string label = "r" + std::to_string(r) + "-s" + std::to_string(s);
        // 0.6 + 0.3r gives 0.9, 1.2 and 1.5, so the drift per scale is 0.0036, 0.0048 and 0.006.
        // r2-s5 reaches 0.024 and r3-s4 0.024; r1-s5 and r3-s3 reach 0.018.
        const float drift = 0.004f * static_cast<float>(s) * (0.6f + 0.3f * static_cast<float>(r));
        RunDemands run = suiteRun(label, {{"1-PID-1-1", drift, "rad", 3, 0.03f},
                                          {"1-PID-2-1", drift / 2, "rad", 3, 0.03f}});
        run.record = "r" + std::to_string(r);
        // The intensity is scale/10 + record/100: r1-s1 is 0.11, r3-s5 is 0.53.
        run.intensity = RunIntensity{"SA(1)", (10.0 * s + r) / 100.0, "g"};
        // These runs still carry an intensity, so collect treats their early stop as a collapse,
        // not a failure.
        if (r == 3 && s >= 4) {
          run.complete = false;
          run.stepsRead = 50;
        }
        writeFile(dir.path / (label + ".json"), demandFileJson(run));
        files.push_back(label + ".json");
      }
    }
  }
  // The option list replaces any earlier outputs named the same, since each call writes into the
  // one suite folder.
  ProcessResult collect(const std::vector<std::string>& options) const {
    std::vector<std::string> arguments = {"collect"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    arguments.insert(arguments.end(), options.begin(), options.end());
    return runTav(arguments, dir.path);
  }
};

TEST(CollectSuite, CollapsedRunsAreCurvesNotFailures) {
  IdaSuite suite;
  const ProcessResult result =
      suite.collect({"--out", "t.csv", "--failed", "f.csv", "--ida", "i.csv", "--ida-plot", "i.svg",
                     "--collapse", "PID=0.02", "--fragility", "C:collapse", "--fragility",
                     "DS1:PID>0.0115", "--fragility-out", "g.csv", "--fragility-plot", "g.svg"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  // Thirteen complete runs go to the table; the two stopped runs are counted as collapsed, not
  // listed in f.csv.
  EXPECT_NE(result.out.find("tav collect: 13 of 15 runs in t.csv; 2 collapsed (stopped early)"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(readFile(suite.dir.path / "f.csv"), "file,label,reason\r\n");
  const auto table = csvRows(readFile(suite.dir.path / "t.csv"));
  EXPECT_EQ(table[0][0] + "," + table[0][1] + "," + table[0][2] + "," + table[0][3],
            "label,SA(1),record,1-PID-1-1");
  // The unit row: the intensity column shows g, and the record column has no unit.
  EXPECT_EQ(table[1][1] + "," + table[1][2], "g,");
  EXPECT_EQ(table[2][0] + "," + table[2][1] + "," + table[2][2], "r1-s1,0.11,r1");

  // Every run is a point of its record's curve; r3's last two and r2's last are collapses.
  const auto ida = csvRows(readFile(suite.dir.path / "i.csv"));
  EXPECT_EQ(ida[0][3] + "," + ida[0][4], "SA(1),PID max");
  int runs = 0;
  std::string collapsed;
  for (const auto& row : ida) {
    if (row[0] != "run") continue;
    ++runs;
    // Column 5 marks a collapse. r2-s5 is one by the 0.02 rule (0.024 > 0.02), r3-s4 by both rule
    // and early stop, r3-s5 by its early stop; r3-s3 (0.018) stays standing.
    if (row[5] == "yes") collapsed += row[2] + " ";
  }
  EXPECT_EQ(runs, 15);
  EXPECT_EQ(collapsed, "r2-s5 r3-s4 r3-s5 ");

  // The fragility of collapse: the runs that collapsed exceed it, the others do not.
  const auto fragility = csvRows(readFile(suite.dir.path / "g.csv"));
  ASSERT_EQ(fragility.size(), 3u);
  // Columns 8 and 9 are the trials and the exceedances: all fifteen runs and the three collapses.
  EXPECT_EQ(fragility[1][0] + "," + fragility[1][1] + "," + fragility[1][8] + "," + fragility[1][9],
            "C,collapse,15,3");
  EXPECT_NE(readFile(suite.dir.path / "g.svg").find("<circle"), std::string::npos);

  // The files named in the opposite order give the same bytes.
  const std::vector<std::string> outputs = {"t.csv", "i.csv", "i.svg", "g.csv", "g.svg"};
  std::vector<std::string> first;
  for (const std::string& name : outputs) first.push_back(readFile(suite.dir.path / name));
  // Reversing the inputs must not change any output byte, so collect orders runs by their content,
  // not by argument order.
  std::reverse(suite.files.begin(), suite.files.end());
  const ProcessResult again =
      suite.collect({"--out", "t.csv", "--ida", "i.csv", "--ida-plot", "i.svg", "--collapse",
                     "PID=0.02", "--fragility", "C:collapse", "--fragility", "DS1:PID>0.0115",
                     "--fragility-out", "g.csv", "--fragility-plot", "g.svg"});
  ASSERT_EQ(again.exitStatus, 0) << again.err;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    EXPECT_EQ(readFile(suite.dir.path / outputs[i]), first[i]) << outputs[i];
  }

  // A run that stopped early without an intensity is a failure, listed, not a point of the
  // curves; the curves are drawn all the same.
  RunDemands broken = suiteRun("broken", {{"1-PID-1-1", 0.01f, "rad", 3, 0.03f}});
  broken.complete = false;
  broken.stepsRead = 20;
  writeFile(suite.dir.path / "broken.json", demandFileJson(broken));
  suite.files.push_back("broken.json");
  const ProcessResult failed = suite.collect(
      {"--out", "t.csv", "--failed", "f.csv", "--ida", "i.csv", "--collapse", "PID=0.02"});
  EXPECT_EQ(failed.exitStatus, 1) << failed.err;
  EXPECT_NE(readFile(suite.dir.path / "f.csv").find("broken.json,broken,the run is incomplete"),
            std::string::npos);
  EXPECT_EQ(readFile(suite.dir.path / "i.csv"), first[1]);
}

// Each case adds one run or option the curves cannot use. The command must exit 1 with the
// offending file named and write no table.
TEST(CollectSuite, RunsTheCurvesCannotTakeAreRefusedWithTheirFileBeforeAnyOutput) {
  IdaSuite suite;
  RunDemands bare = suiteRun("bare", {{"1-PID-1-1", 0.01f, "rad", 3, 0.03f}});
  writeFile(suite.dir.path / "bare.json", demandFileJson(bare));
  // calm.json is bare.json relabelled with a zero intensity, written after bare.json is already on
  // disk.
  bare.label = "calm";
  bare.intensity = RunIntensity{"SA(1)", 0.0, "g"};
  writeFile(suite.dir.path / "calm.json", demandFileJson(bare));
  const struct {
    std::string extra;
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {"bare.json", {"--ida", "i.csv"}, "bare.json: the run has no intensity, which the IDA"},
      {"",
       {"--ida", "i.csv", "--ida-demand", "PFA"},
       "r1-s1.json: the run has no PFA demand, which --ida-demand PFA needs"},
      {"",
       {"--fragility", "D:RID>0.1"},
       "r1-s1.json: the run has no RID demand, which --fragility D"},
      // The collapse rule cannot judge a run without its demand: no run may pass as standing.
      {"",
       {"--ida", "i.csv", "--collapse", "PFA=9.5"},
       "r1-s1.json: the run has no PFA demand, which --collapse PFA=9.5 needs"},
      {"calm.json", {"--fragility", "C:collapse"}, "calm.json: the intensity is not above zero"},
  };
  for (const auto& c : cases) {
    // Removed before each case so the check that t.csv is absent speaks for that case alone.
    fs::remove(suite.dir.path / "t.csv");
    std::vector<std::string> arguments = {"collect"};
    arguments.insert(arguments.end(), suite.files.begin(), suite.files.end());
    if (!c.extra.empty()) arguments.push_back(c.extra);
    arguments.insert(arguments.end(), {"--out", "t.csv"});
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProcessResult result = runTav(arguments, suite.dir.path);
    EXPECT_EQ(result.exitStatus, 1) << c.message;
    EXPECT_NE(result.err.find("tav collect: " + c.message), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(suite.dir.path / "t.csv")) << c.message;
  }
}

TEST(CollectSuite, DamageStatesWhoseRunsDefineNoFitAreRefusedWithTheReason) {
  IdaSuite suite;
  // Record r1 alone: no run exceeds 5, and the drift passes 0.01 from the third scale on.
  suite.files.resize(5);
  const ProcessResult result =
      suite.collect({"--out", "t.csv", "--fragility", "DS9:PID>5", "--fragility", "DS1:PID>0.01",
                     "--fragility-out", "g.csv"});
  EXPECT_EQ(result.exitStatus, 1) << result.err;
  EXPECT_NE(result.err.find("no fragility function for DS9 (PID > 5): no run exceeds it"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("no fragility function for DS1 (PID > 0.01): the runs separate: "
                            "none exceeds up to 0.21 and every one exceeds from 0.31 on"),
            std::string::npos)
      << result.err;
  const auto fragility = csvRows(readFile(suite.dir.path / "g.csv"));
  ASSERT_EQ(fragility.size(), 3u);
  // DS9's row has empty median and dispersion columns (5 and 7); column 10 gives the reason
  // instead.
  EXPECT_EQ(fragility[1][5] + fragility[1][7], "");
  EXPECT_EQ(fragility[1][10], "no run exceeds it");
}

// The nonlinear example over six records at four scales, each run's intensity SA(0.4) of the
// ground motion applied: the runs that collapse (make_workdir says which) are points of the IDA
// marked as collapses and the exceedances of the collapse fragility, never failures.
TEST(CollectSuite, ASuiteOfTheNonlinearExampleGivesItsIdaAndCollapseFragility) {
  TempDir root;
  std::vector<std::string> arguments = {"collect"};
  std::set<std::string> collapsed;
  std::vector<std::pair<double, bool>> trials;
  for (int r = 1; r <= 6; ++r) {
    // Scales 2, 4, 6 and 8 for six records make the 24 runs counted below.
    for (int s = 2; s <= 8; s += 2) {
      const std::string label = "rec-" + std::to_string(r) + "-s" + std::to_string(s);
      const fs::path dir = root.path / label;
      const std::string make = quoted(TAV_MAKE_WORKDIR) +
                               " --steps 601 --yield-drift 0.005 --record " + std::to_string(r) +
                               " --scale " + std::to_string(s) + " " + quoted(dir.string()) + " >" +
                               quoted((root.path / "said.txt").string());
      ASSERT_EQ(std::system(make.c_str()), 0) << make;
      const bool fell =
          readFile(root.path / "said.txt").find("collapsed at step") != std::string::npos;
      if (fell) collapsed.insert(label);
      const ProcessResult run =
          runTav({"--workdir", dir.string(), "--floors", "1,10,19,28,37", "--storey-heights", "3.5",
                  "--demands", label + ".json", "--ground-acceleration",
                  "X=" + (dir / "ground-x.txt").string(), "--intensity-period", "0.4",
                  "--record-name", "rec-" + std::to_string(r), "--label", label},
                 root.path);
      // tav exits 1 for a run whose results end at a collapse, and 0 otherwise.
      ASSERT_EQ(run.exitStatus, fell ? 1 : 0) << run.err;
      auto demands = readDemandFile(readFile(root.path / (label + ".json")), label);
      ASSERT_TRUE(demands.ok() && demands->intensity);
      // Each trial pairs the run's intensity with whether it collapsed, the input the reference
      // fit below uses.
      trials.emplace_back(demands->intensity->value, fell);
      arguments.push_back(label + ".json");
    }
  }
  // At least one collapse and at least one standing run are required, or the collapse fragility
  // would have nothing to fit.
  ASSERT_GE(collapsed.size(), 1u);
  ASSERT_LT(collapsed.size(), 24u);
  for (const char* option : {"--out", "t.csv", "--failed", "f.csv", "--ida", "i.csv", "--fragility",
                             "C:collapse", "--fragility-out", "g.csv"}) {
    arguments.push_back(option);
  }
  const ProcessResult result = runTav(arguments, root.path);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find(std::to_string(24 - collapsed.size()) + " of 24 runs in t.csv; " +
                            std::to_string(collapsed.size()) + " collapsed"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(readFile(root.path / "f.csv"), "file,label,reason\r\n");

  std::set<std::string> marked;
  int points = 0;
  for (const auto& row : csvRows(readFile(root.path / "i.csv"))) {
    if (row[0] != "run") continue;
    ++points;
    if (row[5] == "yes") marked.insert(row[2]);
  }
  EXPECT_EQ(points, 24);
  EXPECT_EQ(marked, collapsed);

  const auto fragility = csvRows(readFile(root.path / "g.csv"));
  // A header and the one collapse row; columns 4 and 6 give the intensity name and its unit.
  ASSERT_EQ(fragility.size(), 2u);
  EXPECT_EQ(fragility[1][4] + "," + fragility[1][6] + "," + fragility[1][8] + "," + fragility[1][9],
            "SA(0.4),m/sec2,24," + std::to_string(collapsed.size()));
  // The reference fit is computed in-process from the same trials, and collect's median and
  // dispersion must match it to 1e−8 relatively.
  auto fit = fitFragility(fragilityLevels(trials));
  ASSERT_TRUE(fit.ok()) << fit.error().message;
  EXPECT_NEAR(number(fragility[1][5]), fit->theta, fit->theta * 1e-8);
  EXPECT_NEAR(number(fragility[1][7]), fit->beta, fit->beta * 1e-8);
}

// Every malformed option value is a usage error: exit status 2, the cause named, and no table
// written.
TEST(CollectSuite, RefusesOptionValuesNamingWhatIsWrong) {
  TempDir dir;
  writeFile(dir.path / "a.json",
            demandFileJson(suiteRun("a", {{"1-PID-1-1", 0.01f, "rad", 1, 0.01f}})));
  const struct {
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {{"--limit", "PID"}, "--limit 'PID': expected TYPE=VALUE"},
      {{"--limit", "pid=0.1"}, "the demand type is not capital letters"},
      {{"--limit", "PID=-1"}, "the value is not a finite number above zero"},
      {{"--limit", "PID=0.02x"}, "the value is not a finite number above zero"},
      {{"--limit", "PID=1e999"}, "the value is not a finite number above zero"},
      {{"--fragility", "D:PID>1e999"}, "the threshold is not a finite number above zero"},
      {{"--limit", "PSE=10"}, "a limit is for a demand along the height"},
      {{"--limit", "PID=1", "--limit", "PID=2"}, "PID is given two limits"},
      {{"--limit", "PID=1", "--accept", "max"}, "--accept 'max': expected mean, median or p84"},
      {{"--acceptance", "a.csv"}, "--accept and --acceptance are used by --limit only"},
      {{"--profiles", "-"}, "only --out may be -"},
      {{"--profiles", "a.json"}, "a.json is one of the demand files"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"collect", "a.json", "--out", "t.csv"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProcessResult result = runTav(arguments, dir.path);
    // Status 2 for usage, distinct from the status 1 that failing runs give.
    EXPECT_EQ(result.exitStatus, 2) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(dir.path / "t.csv")) << c.message;
  }
}

}  // namespace
}  // namespace tav::testing
