// The response spectra end to end: the table's exact texts where the closed form of a constant
// input gives the peaks, a ground record added to relative accelerations against the absolute
// ones, and the refusals of bad options and records.

#include <expat.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "spectra_reference.h"
#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

constexpr double kPi = std::numbers::pi;

// Three nodes, K = 2, 101 steps of 0.01 s. Node 1 holds a constant 2 in X and -1 in Y (from
// rest: an undamped peak of twice the static response); node 2 a relative history r and node 3
// the absolute one, r + g with g = 0.5 + 3 t.
struct SpectraFrame {
  TempDir work;
  FixtureModel model;
  FixtureResults results;

  SpectraFrame() {
    model.nodeCount = 3;
    model.elementCount = 1;
    model.K = 2;
    model.TT = "1.0";
    results.steps = 101;
    for (int32_t step = 0; step < results.steps; ++step) {
      const float relative = std::sin(0.3f * static_cast<float>(step)) * 1.5f;
      results.acceleration[{step, 1}] = {{2.0f, -1.0f, 0.0f}};
      results.acceleration[{step, 2}] = {{relative, -relative, 0.0f}};
      results.acceleration[{step, 3}] = {{relative + ground(step), -relative + ground(step), 0.0f}};
    }
    writeWorkDir(work.path, model, results);
  }

  static float ground(int32_t step) { return 0.5f + 3.0f * 0.01f * static_cast<float>(step); }

  std::string dir() const { return work.path.string(); }
  std::string file(const std::string& name) const { return (work.path / name).string(); }
};

std::string floatText(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, static_cast<float>(value)).ptr);
}

// The table's values by "damping,period,quantity,id,component".
std::map<std::string, double> tableValues(const std::string& text) {
  std::map<std::string, double> values;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, ',');) fields.push_back(field);
    if (fields.size() < 6) continue;
    values[fields[0] + "," + fields[1] + "," + fields[2] + "," + fields[3] + "," + fields[4]] =
        std::stod(fields[5]);
  }
  return values;
}

TEST(SpectraRun, ConstantInputGivesTheClosedFormTexts) {
  SpectraFrame frame;
  const ProcessResult run = runTav({"--workdir", frame.dir(), "--nodes", "1", "--spectra", "s.csv",
                                    "--damping", "0", "--periods", "0.5,0.2", "--broaden", "0.1"},
                                   frame.work.path);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find(" * Response spectra in file: "), std::string::npos);
  // The peaks fall on steps 10 and 25 (half a period), where the exact step is the peak.
  std::string expected = "damping,period,quantity,id,component,value,unit\r\n";
  for (double period : {0.2, 0.5}) {
    const double w = 2 * kPi / period;
    const std::string head = "0," + floatText(period) + ",";
    for (const char* quantity : {"sd", "psv", "psa", "psa_broadened"}) {
      const std::string q = quantity;
      const double scale = q == "sd" ? 1 / (w * w) : q == "psv" ? 1 / w : 1.0;
      const std::string unit = q == "sd" ? "m" : q == "psv" ? "m/sec" : "m/sec2";
      expected += head + q + ",1,X," + floatText(4.0 * scale) + "," + unit + "\r\n";
      expected += head + q + ",1,Y," + floatText(2.0 * scale) + "," + unit + "\r\n";
    }
  }
  const std::string table = readFile(frame.file("s.csv"));
  EXPECT_EQ(firstDifferingLines(table, expected), "");
}

TEST(SpectraRun, GroundRecordAddedGivesTheAbsoluteSpectra) {
  SpectraFrame frame;
  // The same ground record as one value per step, and as times and values every other step
  // (linear in time, so the interpolation is exact).
  std::string perStep;
  std::string timed;
  for (int32_t step = 0; step <= 100; ++step) {
    perStep += floatText(SpectraFrame::ground(step)) + "\n";
    if (step % 2 == 0) {
      timed += floatText(0.01 * step) + " " + floatText(SpectraFrame::ground(step)) + "\r\n";
    }
  }
  writeFile(frame.work.path / "ground.txt", perStep);
  writeFile(frame.work.path / "timed.txt", timed);
  ASSERT_EQ(runTav({"--workdir", frame.dir(), "--nodes", "3", "--spectra", "absolute.csv",
                    "--damping", "0,0.05", "--periods", "0.05-2:9", "--start", "0.2"},
                   frame.work.path)
                .exitStatus,
            0);
  const auto absolute = tableValues(readFile(frame.file("absolute.csv")));
  ASSERT_EQ(absolute.size(), 2u * 9u * 3u * 2u);
  for (const char* record : {"ground.txt", "timed.txt"}) {
    const ProcessResult run =
        runTav({"--workdir", frame.dir(), "--nodes", "2", "--spectra", "relative.csv", "--damping",
                "0,0.05", "--periods", "0.05-2:9", "--start", "0.2", "--ground-acceleration",
                std::string("X=") + record, "--ground-acceleration", std::string("Y=") + record},
               frame.work.path);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto relative = tableValues(readFile(frame.file("relative.csv")));
    ASSERT_EQ(relative.size(), absolute.size());
    for (const auto& [key, value] : absolute) {
      std::string twin = key;
      twin.replace(twin.rfind(",3,"), 3, ",2,");
      ASSERT_TRUE(relative.count(twin)) << twin;
      EXPECT_NEAR(relative.at(twin) / value, 1.0, 1e-5) << record << " " << key;
    }
  }
}

std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// The picture alone: a panel per component (K = 2), a curve per node and damping and a dashed
// broadened one beside each, as a well-formed document.
TEST(SpectraRun, PictureHasAPanelPerComponentAndACurvePerNodeAndDamping) {
  SpectraFrame frame;
  const ProcessResult run =
      runTav({"--workdir", frame.dir(), "--nodes", "1,2", "--spectra-plot", "s.svg", "--damping",
              "0.02,0.1", "--periods", "0.05-2:20", "--broaden", "0.2"},
             frame.work.path);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::string svg = readFile(frame.file("s.svg"));
  XML_Parser parser = XML_ParserCreate(nullptr);
  const bool wellFormed =
      XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  EXPECT_TRUE(wellFormed);
  EXPECT_EQ(occurrences(svg, "<g id=\"panel-"), 2u);
  EXPECT_EQ(occurrences(svg, "<polyline"), 2u * 2u * 2u * 2u);
  EXPECT_EQ(occurrences(svg, "stroke=\"#1f77b4\" stroke-dasharray=\"6 3\" points="), 2u);
  EXPECT_NE(svg.find("NODE 2, 10 %, broadened 20 %"), std::string::npos);
  EXPECT_NE(svg.find("PERIOD (sec)"), std::string::npos);
}

// A node's history plus a ground record alternating every step, as nonlinear analyses' spikes
// look: the table's sd within 0.1 % of the closed form searched between the samples, periods
// from DT/20 up.
TEST(SpectraRun, AlternatingGroundRecordMatchesTheClosedForm) {
  SpectraFrame frame;
  std::string ground;
  std::vector<double> record;
  for (int32_t step = 0; step < frame.results.steps; ++step) {
    const double g = step % 2 == 0 ? 2.0 : -2.0;
    ground += floatText(g) + "\n";
    record.push_back(static_cast<double>(frame.results.acceleration[{step, 2}].acceleration[0]) +
                     g);
  }
  writeFile(frame.work.path / "alternating.txt", ground);
  const std::vector<std::string> periods = {"0.0005", "0.004", "0.02", "0.09607", "0.3", "2"};
  std::string list;
  for (const std::string& p : periods) list += (list.empty() ? "" : ",") + p;
  const ProcessResult run =
      runTav({"--workdir", frame.dir(), "--nodes", "2", "--spectra", "s.csv", "--damping",
              "0,0.05,0.2", "--periods", list, "--ground-acceleration", "X=alternating.txt"},
             frame.work.path);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  std::size_t checked = 0;
  for (const auto& [key, value] : tableValues(readFile(frame.work.path / "s.csv"))) {
    if (key.find(",sd,2,X") == std::string::npos) continue;
    const double damping = std::stod(key.substr(0, key.find(',')));
    const double period = std::stod(key.substr(key.find(',') + 1));
    const double expected = referenceSpectralPeak(record, 0.01, period, damping);
    EXPECT_NEAR(value / expected, 1.0, 1e-3) << key;
    ++checked;
  }
  EXPECT_EQ(checked, 3 * periods.size());
}

TEST(SpectraRun, BadOptionsAndRecordsAreRefused) {
  SpectraFrame frame;
  writeFile(frame.work.path / "short.txt", "0\n1\n2\n");
  writeFile(frame.work.path / "late.txt", "0.5 1\n2 1\n");
  writeFile(frame.work.path / "word.txt", "0\n1\nabc\n");
  writeFile(frame.work.path / "whole.txt", "0 0\n1 0\n");
  std::string gap = "0\n1\n \n";  // every value after the blank line would move a step
  for (int i = 0; i < 110; ++i) gap += "2\n";
  writeFile(frame.work.path / "gap.txt", gap);
  struct Case {
    std::vector<std::string> options;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--damping", "0.05,1"}, "--damping: '1'"},
      {{"--damping", "-0.1"}, "--damping: '-0.1'"},
      {{"--periods", "0.1,0"}, "--periods: '0'"},
      {{"--periods", "0.5,0.5"}, "given twice"},
      // Oscillators too stiff for the step would need memory and time without end.
      {{"--periods", "9e-5,1"},
       "--periods: the period 9e-05 s is shorter than a hundredth of the time step 0.01 s"},
      {{"--periods", "1e-100-1:3"}, "--periods: the period 1e-100 s is shorter"},
      {{"--periods", "2-1:10"}, "FIRST below LAST"},
      {{"--periods", "0.1-1:1"}, "COUNT from 2"},
      {{"--periods", "0.1-1:x"}, "'0.1-1:x' is neither"},
      {{"--broaden", "1.5"}, "--broaden: '1.5'"},
      {{"--damping", ""}, "--damping: '' is not"},
      {{"--damping", " "}, "--damping: ' ' is not"},
      {{"--periods", ""}, "--periods: '' is not"},
      {{"--periods", "\t"}, "--periods: '\t' is not"},
      {{"--broaden", ""}, "--broaden: '' is not"},
      {{"--ground-acceleration", "X=gap.txt"}, "gap.txt, line 3: ' ' is not a value"},
      {{"--ground-acceleration", "Z=short.txt"}, "X or Y"},
      {{"--ground-acceleration", "X=short.txt"}, "short.txt: 3 values do not reach step 100"},
      {{"--ground-acceleration", "X=late.txt"}, "late.txt: its times do not cover"},
      {{"--ground-acceleration", "X=word.txt"}, "word.txt, line 3: 'abc'"},
      {{"--ground-acceleration", "X=whole.txt", "--ground-acceleration", "X=short.txt"},
       "given twice for component X"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"--workdir", frame.dir(), "--nodes",
                                          "1",         "--spectra", "s.csv"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProcessResult run = runTav(arguments, frame.work.path);
    EXPECT_EQ(run.exitStatus, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // The spectra are of nodes: elements alone give none.
  const ProcessResult noNodes =
      runTav({"--workdir", frame.dir(), "--elements", "1", "--spectra", "s.csv"}, frame.work.path);
  EXPECT_EQ(noNodes.exitStatus, 2);
  EXPECT_NE(noNodes.err.find("need nodes"), std::string::npos) << noNodes.err;
  const ProcessResult alone =
      runTav({"--workdir", frame.dir(), "--report", "r.rez", "--damping", "0.1"}, frame.work.path);
  EXPECT_EQ(alone.exitStatus, 2);
  EXPECT_NE(alone.err.find("used by --spectra and --spectra-plot only"), std::string::npos)
      << alone.err;
}

}  // namespace
}  // namespace tav::testing
