// The drift table and the demand file end to end, against values computed here from the
// records the fixture wrote; the refusals of bad floors; and a suite of runs made on every core
// with GNU parallel (or xargs -P) and merged by tav collect.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "spectra_reference.h"
#include "suite/demand_file_reader.h"
#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

// Five nodes (1 and 2 not offered), two elements, 11 steps of values that change sign.
struct FloorFrame {
  TempDir work;
  FixtureModel model;
  FixtureResults results;

  // Fills the model and the results first and writes the work directory once, at the end; a test
  // that changes `results` afterwards must call `writeWorkDir` again, as the test of values that
  // are not finite does.
  FloorFrame() {
    model.nodeCount = 5;
    model.elementCount = 2;
    model.TT = "0.1";
    // These rows go with the two nodes the struct comment names as not offered; the first test
    // uses node 2 as its ground floor and node 1 as its top floor, to show that floors need not be
    // offered.
    model.codeRows = {"1 3*1", "2 3*1"};
    results.steps = 11;
    for (int32_t step = 0; step < results.steps; ++step) {
      for (int32_t node = 1; node <= 5; ++node) {
        // The value runs from -0.06 to 0.06 in steps of 0.01, so its sign changes from step to
        // step: step 0, node 1 gives (0 + 5) % 13 = 5, so -0.01; step 1, node 1 gives 12, so 0.06.
        const float v = static_cast<float>((step * 7 + node * 5) % 13) * 0.01f - 0.06f;
        // The first component is scaled by the node number, so two floors' X values differ at the
        // same step and the X storey drift is not zero.
        results.motion[{step, node}] = {{v * static_cast<float>(node), -v, v * 0.25f},
                                        {v * 3.0f, v, -v}};
        results.acceleration[{step, node}] = {{v * 40.0f, -v * 30.0f, v}};
      }
      for (int32_t element = 1; element <= 2; ++element) {
        ElementResultRecord record;
        // `(step * 3 + element) % 7` is k in 0..6, giving 2500 - 1000.5 k, from 2500 down to
        // -3503: step 0, element 1 has k = 1 and 1499.5.
        record.SIGMA = static_cast<float>((step * 3 + element) % 7) * -1000.5f + 2500.0f;
        results.element[{step, element}] = record;
      }
    }
    writeWorkDir(work.path, model, results);
  }

  std::string dir() const { return work.path.string(); }
  std::string file(const std::string& name) const { return (work.path / name).string(); }
};

// Uses EXPECT rather than ASSERT because it returns a value; on a parse failure the empty
// RunDemands makes every later `find` return null, so the callers' ASSERTs end the test.
RunDemands readDemands(const std::string& path) {
  auto run = readDemandFile(readFile(path), path);
  EXPECT_TRUE(run.ok()) << (run.ok() ? "" : run.error().message);
  return run.ok() ? *run : RunDemands{};
}

// A linear search that returns the first demand of that name, or null when none has it.
const Demand* find(const RunDemands& run, const std::string& name) {
  for (const Demand& demand : run.demands) {
    if (demand.name == name) return &demand;
  }
  return nullptr;
}

// The largest |value| over steps first..last and the first step where it occurs.
template <class Value>
std::pair<float, int32_t> largest(int32_t first, int32_t last, Value value) {
  // Starting at -1 means the first step is taken even when every value is zero; the strict `>`
  // keeps the earliest step on ties, and a NaN never replaces the best, since no comparison with
  // it is true; an empty range returns {-1, -1}.
  std::pair<float, int32_t> best{-1.0f, -1};
  for (int32_t step = first; step <= last; ++step) {
    const float size = std::fabs(value(step));
    if (size > best.first) best = {size, step};
  }
  return best;
}

// A storey's peak and residual ratio in one direction, as the drift table gives them.
struct PlottedDrift {
  // 0 for the X panel and 1 for the Y panel, as `expectPlottedDrifts` picks its panel id with
  // "XY"[d].
  std::size_t direction;
  // Counted from 1; storey s is drawn as the points 2(s-1) and 2(s-1)+1 of each curve.
  int storey;
  float peak;
  float residual;
};

// The x pixels of the points of a panel's curves drawn in one colour, in order.
std::vector<double> curveXs(const std::string& panel, const std::string& colour) {
  std::vector<double> xs;
  // The colour is matched only inside the polyline's own tag, up to its '>', so a stroke on a
  // later element does not count.
  const std::string look = "stroke=\"" + colour + "\"";
  for (std::size_t at = panel.find("<polyline "); at != std::string::npos;
       at = panel.find("<polyline ", at + 1)) {
    const std::size_t end = panel.find('>', at);
    if (panel.substr(at, end - at).find(look) == std::string::npos) continue;
    // 8 is the length of `points="`.
    const std::size_t from = panel.find("points=\"", at) + 8;
    // Points are separated by whitespace, each an "x,y" pair; `atof` reads the x and stops at the
    // comma.
    std::istringstream points(panel.substr(from, panel.find('"', from) - from));
    std::string point;
    while (points >> point) xs.push_back(std::atof(point.c_str()));
  }
  return xs;
}

// The drift picture draws each storey's peak (solid) and residual (dashed) ratio as a vertical
// piece between its floors, at the ratio's place on an axis from 0 at the frame's left (90 px) to
// the ringed largest peak: read back from the pixels, the ratios of the drift table.
void expectPlottedDrifts(const std::string& svg, const std::vector<PlottedDrift>& drifts) {
  constexpr double kLeft = 90;
  for (std::size_t d = 0; d < 2; ++d) {
    const std::string id = std::string("<g id=\"panel-") + "XY"[d] + "\">";
    const std::size_t start = svg.find(id);
    ASSERT_NE(start, std::string::npos) << id;
    // The panel's text ends at its first "</g>".
    const std::string panel = svg.substr(start, svg.find("</g>", start) - start);
    // The ring is the first element with radius 5; its `cx` is found by searching backwards from
    // it.
    const std::size_t ring = panel.find("r=\"5\"");
    ASSERT_NE(ring, std::string::npos);
    const std::size_t cx = panel.rfind("cx=\"", ring) + 4;
    // The ring's distance from the left edge is the pixel length of the panel's largest peak, so a
    // ratio r lies at ringX * r / largest: with a largest peak of 0.02 and ringX 400, a ratio of
    // 0.01 lies 200 px from the edge, at x = 290.
    const double ringX = std::atof(panel.c_str() + cx) - kLeft;
    // The largest peak of this direction only, which the ring marks.
    float largest = 0;
    for (const PlottedDrift& drift : drifts) {
      if (drift.direction == d) largest = std::max(largest, drift.peak);
    }
    const std::vector<double> peaks = curveXs(panel, "#1f77b4");
    const std::vector<double> residuals = curveXs(panel, "#d62728");
    for (const PlottedDrift& drift : drifts) {
      if (drift.direction != d) continue;
      SCOPED_TRACE(id + " storey " + std::to_string(drift.storey));
      // Storey 1 takes points 0 and 1 of both curves and storey 2 takes points 2 and 3, so the
      // curves must list the storeys in order.
      const auto at = static_cast<std::size_t>(2 * (drift.storey - 1));
      ASSERT_LT(at + 1, std::min(peaks.size(), residuals.size()));
      // The piece is vertical, so both of its ends share one x.
      for (std::size_t end = at; end <= at + 1; ++end) {
        EXPECT_NEAR(peaks[end] - kLeft, ringX * drift.peak / largest, 0.1);
        EXPECT_NEAR(residuals[end] - kLeft, ringX * drift.residual / largest, 0.1);
      }
    }
  }
}

TEST(DemandsRun, DriftsAndFloorPeaksMatchTheRecordsAndLeaveTheReportAlone) {
  FloorFrame frame;
  // Floors 2 (ground), 5 and 1: floor nodes in any order and not offered; node 3 alone selected.
  const std::vector<std::string> common = {"--workdir",  frame.dir(), "--nodes", "3",
                                           "--elements", "2",         "--end",   "0.07"};
  // The same run with every extra output added; comparing its report with the plain run's shows
  // that the additions leave the report byte for byte the same.
  std::vector<std::string> withDemands = common;
  for (const char* argument :
       {"--report", "with.rez", "--floors", "2,5,1", "--storey-heights", "3,2.5", "--drift",
        "drift.txt", "--drift-limit", "0.03", "--demands", "run.json", "--label", "suite 1",
        "--drift-plot", "drift.svg"}) {
    withDemands.push_back(argument);
  }
  std::vector<std::string> plain = common;
  plain.insert(plain.end(), {"--report", "plain.rez"});
  const ProcessResult run = runTav(withDemands, frame.work.path);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  ASSERT_EQ(runTav(plain, frame.work.path).exitStatus, 0);
  EXPECT_EQ(readFile(frame.file("with.rez")), readFile(frame.file("plain.rez")));

  const RunDemands demands = readDemands(frame.file("run.json"));
  EXPECT_EQ(demands.label, "suite 1");
  EXPECT_TRUE(demands.complete);
  // The window ends at 0.07 s, which the drift table's heading below gives as step 7.
  EXPECT_EQ(demands.stepsRead, 8);  // steps 0 to 7 of the window
  const auto& motion = frame.results.motion;
  // Floors in the order given, the ground first: storey s lies between floors[s-1] and floors[s]
  // and has height heights[s-1], so storey 2 spans nodes 5 and 1 over 2.5 m.
  const int32_t floors[] = {2, 5, 1};
  const float heights[] = {3.0f, 2.5f};
  std::vector<PlottedDrift> plotted;
  for (int storey = 1; storey <= 2; ++storey) {
    for (std::size_t d = 0; d < 2; ++d) {
      // Computed in double and cast to float once, so the expected value can be compared with
      // EXPECT_EQ, not a tolerance.
      const auto ratio = [&](int32_t step) {
        const double upper = motion.at({step, floors[storey]}).displacement[d];
        const double lower = motion.at({step, floors[storey - 1]}).displacement[d];
        return static_cast<float>(std::fabs(upper - lower) / heights[storey - 1]);
      };
      // Demand names end in "<storey>-<direction + 1>", e.g. "1-PID-2-1" for storey 2 in X.
      const std::string where = std::to_string(storey) + "-" + std::to_string(d + 1);
      const Demand* peak = find(demands, "1-PID-" + where);
      const Demand* residual = find(demands, "1-RID-" + where);
      ASSERT_TRUE(peak && residual) << where;
      const auto [value, step] = largest(0, 7, ratio);
      EXPECT_EQ(peak->value, value) << where;
      EXPECT_EQ(peak->step, step) << where;
      EXPECT_EQ(peak->unit, "rad");
      // The residual ratio is the one at the window's last step, 7.
      EXPECT_EQ(residual->value, ratio(7)) << where;
      EXPECT_EQ(residual->step, 7);
      plotted.push_back({d, storey, peak->value, residual->value});
    }
  }
  EXPECT_EQ(find(demands, "1-PID-1-3"), nullptr);  // Z is no storey drift
  expectPlottedDrifts(readFile(frame.file("drift.svg")), plotted);
  // Floor demands are indexed by the floor's place in the list, 0 for the ground (node 2), with
  // components 1 to 3, Z included.
  for (int floor = 0; floor < 3; ++floor) {
    for (std::size_t c = 0; c < 3; ++c) {
      const std::string where = std::to_string(floor) + "-" + std::to_string(c + 1);
      const auto node = floors[floor];
      const struct {
        const char* type;
        std::pair<float, int32_t> expected;
        const char* unit;
      } cases[] = {
          {"PFA",
           largest(0, 7,
                   [&](int32_t s) {
                     return frame.results.acceleration.at({s, node}).acceleration[c];
                   }),
           "m/sec2"},
          {"PFV",
           largest(0, 7,
                   [&](int32_t s) {
                     return motion.at({s, node}).velocity[c];
                   }),
           "m/sec"},
          {"PFD",
           largest(0, 7,
                   [&](int32_t s) {
                     return motion.at({s, node}).displacement[c];
                   }),
           "m"},
      };
      for (const auto& expected : cases) {
        const Demand* demand = find(demands, std::string("1-") + expected.type + "-" + where);
        ASSERT_NE(demand, nullptr) << expected.type << where;
        EXPECT_EQ(demand->value, expected.expected.first) << expected.type << where;
        EXPECT_EQ(demand->step, expected.expected.second) << expected.type << where;
        EXPECT_EQ(demand->unit, expected.unit);
      }
    }
  }
  // Element 2 is the only selected element; the demand is named with component 0, and only its
  // value and unit are checked.
  const auto stress = largest(0, 7, [&](int32_t s) {
    return frame.results.element.at({s, 2}).SIGMA;
  });
  const Demand* sigma = find(demands, "1-PSE-2-0");
  ASSERT_NE(sigma, nullptr);
  EXPECT_EQ(sigma->value, stress.first);
  EXPECT_EQ(sigma->unit, "kN/m2");

  const std::string drift = readFile(frame.file("drift.txt"));
  // `rfind(text, 0) == 0` tests that the table starts with this text; its lines end in "\r\n".
  EXPECT_EQ(drift.rfind(" Storey drift ratios of the reported steps 0 to 7 (0. to 7.E-02 sec)\r\n"
                        " Drift ratio limit 0.3E-01\r\n\r\n"
                        "STOREY  NODES  HEIGHT (m)     DIR  PEAK RATIO     STEP  TIME (sec)     "
                        "RESIDUAL       EXCEEDED\r\n",
                        0),
            0u)
      << drift;
  // Storey 2's row names its nodes upper first, "5-1", with height 2.5.
  EXPECT_NE(drift.find("\r\n     2  5-1    2.5            Y    "), std::string::npos) << drift;
}

TEST(DemandsRun, AStoppedRunWritesItsWholeStepsMarkedIncomplete) {
  FloorFrame frame;
  // U2.unf ends inside step 6, before the record of floor node 5.
  std::filesystem::resize_file(frame.file("U2.unf"), (6 * 5 + 4) * 48);
  const ProcessResult run =
      runTav({"--workdir", frame.dir(), "--elements", "1", "--floors", "1,5", "--storey-heights",
              "3", "--demands", "run.json", "--peaks", "peaks.txt", "--intensity", "PGA=0.3",
              "--intensity-unit", "g", "--record-name", "rec 4"},
             frame.work.path);
  // A stopped run exits with 1, while refused options exit with 2 in the tests below.
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("U2.unf"), std::string::npos) << run.err;
  const RunDemands demands = readDemands(frame.file("run.json"));
  EXPECT_FALSE(demands.complete);
  // Without `--label` the label is the work directory's own name.
  EXPECT_EQ(demands.label, frame.work.path.filename().string());
  EXPECT_EQ(demands.stepsRead, 6);
  // A run that stopped still says which record at which intensity it was.
  EXPECT_EQ(demands.record, "rec 4");
  ASSERT_TRUE(demands.intensity.has_value());
  EXPECT_EQ(demands.intensity->name, "PGA");
  EXPECT_EQ(demands.intensity->value, 0.3);
  EXPECT_EQ(demands.intensity->unit, "g");
  const Demand* residual = find(demands, "1-RID-1-1");
  ASSERT_NE(residual, nullptr);
  // The residual comes from the last whole step, 5, not from the window's end.
  EXPECT_EQ(residual->step, 5);
}

// The intensity computed from the ground records: PGA and SA(T) at 5 % damping against the
// peaks of the records and the reference oscillator, the geometric mean of X and Y, over the
// analysis as planned whatever the window; the unit is the accelerations' unit.
TEST(DemandsRun, IntensityFromTheGroundRecordsMatchesTheReferenceOscillator) {
  FloorFrame frame;
  std::vector<double> x, y;
  std::string xText, yText;
  // Eleven values per record, one per step of the analysis, as in the fixture.
  for (int32_t step = 0; step <= 10; ++step) {
    // Values from -1.25 to 1.25; `x` and `y` are parsed back from the same text that is written,
    // so the expectations start from exactly what tav reads.
    const std::string a = std::to_string((step * 7) % 11 * 0.25 - 1.25);
    const std::string b = std::to_string((step * 3) % 7 * -0.5 + 1.0);
    x.push_back(std::stod(a));
    y.push_back(std::stod(b));
    xText += a + "\n";
    yText += b + "\n";
  }
  writeFile(frame.work.path / "x.txt", xText);
  writeFile(frame.work.path / "y.txt", yText);
  const auto peak = [](const std::vector<double>& record) {
    double largest = 0.0;
    for (double a : record) largest = std::max(largest, std::fabs(a));
    return largest;
  };
  // Turns the reference oscillator's peak into an acceleration with ω² = (2π/T)²; for T = 1 that
  // factor is about 39.48.
  const auto sa = [](const std::vector<double>& record, double period) {
    const double omega = 2 * 3.14159265358979323846 / period;
    return omega * omega * referenceSpectralPeak(record, 0.01, period, 0.05);
  };
  const struct {
    std::vector<std::string> ground;
    const char* period;
    const char* name;
    double expected;
  } cases[] = {
      {{"X=x.txt", "Y=y.txt"}, "0", "PGA", std::sqrt(peak(x) * peak(y))},
      {{"Y=y.txt"}, "0", "PGA", peak(y)},
      {{"X=x.txt", "Y=y.txt"}, "0.05", "SA(0.05)", std::sqrt(sa(x, 0.05) * sa(y, 0.05))},
      {{"X=x.txt", "Z=y.txt"}, "1", "SA(1)", sa(x, 1.0)},
      {{"Z=y.txt"}, "0.3", "SA(0.3)", sa(y, 0.3)},
  };
  // Period "0" asks for PGA and any other period for SA(T).
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {
        "--workdir", frame.dir(), "--floors", "1,5",  "--storey-heights",   "3",
        "--demands", "run.json",  "--end",    "0.05", "--intensity-period", c.period};
    for (const std::string& ground : c.ground) {
      arguments.insert(arguments.end(), {"--ground-acceleration", ground});
    }
    const ProcessResult run = runTav(arguments, frame.work.path);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const RunDemands demands = readDemands(frame.file("run.json"));
    ASSERT_TRUE(demands.intensity.has_value()) << c.name;
    EXPECT_EQ(demands.intensity->name, c.name);
    // A relative tolerance, since the values differ in size from case to case.
    EXPECT_NEAR(demands.intensity->value / c.expected, 1.0, 1e-4) << c.name;
    const Demand* pfa = find(demands, "1-PFA-1-1");
    ASSERT_NE(pfa, nullptr);
    EXPECT_EQ(demands.intensity->unit, pfa->unit);
    // With no `--record-name` the record is the label.
    EXPECT_EQ(demands.record, demands.label);
  }
  // A period below a hundredth of the step, or a record whose intensity is no number, is
  // refused before any file is written.
  std::string huge;
  // Values of ±1e308 make the SA(0.5) not finite, as the expected message says.
  for (int32_t step = 0; step <= 10; ++step) huge += step % 2 ? "1e308\n" : "-1e308\n";
  writeFile(frame.work.path / "huge.txt", huge);
  // Seven values, steps 0 to 6: enough for the window ending at step 5 but not for the whole
  // analysis.
  writeFile(frame.work.path / "short.txt", "0\n1\n2\n3\n4\n5\n6\n");
  const struct {
    const char* period;
    const char* ground;
    const char* message;
  } refusals[] = {
      {"0.00009", "X=x.txt", "--intensity-period: the period 9e-05 s is shorter"},
      {"1e-100", "X=x.txt", "--intensity-period: the period 1e-100 s is shorter"},
      {"0.5", "X=huge.txt", "--intensity-period: the SA(0.5) of the ground records is no finite"},
      // The window ends at step 5, which the record reaches; the intensity needs step 10.
      {"0.5", "X=short.txt",
       "--intensity-period takes the ground records over the whole analysis, steps 0 to 10, "
       "whatever the window: ground record "},
  };
  for (const auto& c : refusals) {
    const ProcessResult refused =
        runTav({"--workdir", frame.dir(), "--floors", "1,5", "--storey-heights", "3", "--demands",
                "refused.json", "--end", "0.05", "--intensity-period", c.period,
                "--ground-acceleration", c.ground},
               frame.work.path);
    // Each refusal exits with 2 and leaves no demand file behind.
    EXPECT_EQ(refused.exitStatus, 2) << c.message;
    EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(frame.work.path / "refused.json"));
  }
}

// The drift table and the demand file alone need no selection: the floors name the nodes they
// read, and the echo lists those. A demand file that cannot be written holds nothing.
TEST(DemandsRun, FloorsAloneNeedNoSelection) {
  FloorFrame frame;
  // No `--nodes` or `--elements`; the floors are listed top first here, so node 5 is the ground.
  const ProcessResult run = runTav({"--workdir", frame.dir(), "--floors", "5,1", "--storey-heights",
                                    "3", "--drift", "drift.txt", "--demands", "run.json"},
                                   frame.work.path);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // The echo lists the floor nodes in place of "None".
  EXPECT_NE(run.out.find(" Selected Nodes:\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("None\n Selected Elements"), std::string::npos) << run.out;
  const RunDemands demands = readDemands(frame.file("run.json"));
  EXPECT_TRUE(demands.complete);
  EXPECT_NE(find(demands, "1-PID-1-1"), nullptr);
  // A report still needs its selection.
  EXPECT_EQ(runTav({"--workdir", frame.dir(), "--floors", "1,5", "--storey-heights", "3", "--drift",
                    "drift.txt", "--report", "r.rez"},
                   frame.work.path)
                .exitStatus,
            2);
  // Writing to /dev/full fails for lack of space, so the run ends with 1 and the message says the
  // demand file holds nothing.
  const ProcessResult full =
      runTav({"--workdir", frame.dir(), "--floors", "1,5", "--storey-heights", "3", "--demands",
              "/dev/full", "--peaks", "peaks.txt", "--elements", "1"},
             frame.work.path);
  EXPECT_EQ(full.exitStatus, 1);
  EXPECT_NE(full.err.find("\n the demand file, file /dev/full: nothing, and it may end inside "
                          "a line"),
            std::string::npos)
      << full.err;
}

// Values that are not finite numbers are no peak: each demand that met them is named with their
// count and first step, and the demand file stays one that tav collect reads.
TEST(DemandsRun, ValuesThatAreNotFiniteAreNamedAndLeftOutOfThePeaks) {
  FloorFrame frame;
  const float inf = std::numeric_limits<float>::infinity();
  // Node 5 is floor 1 and node 2 the ground: storey 1 in X meets the NaN at step 0 and the
  // infinity at step 3, a count of 2 first at step 0; storey 1 in Y meets -inf at step 0, a count
  // of 1.
  frame.results.motion[{0, 5}].displacement[0] = std::numeric_limits<float>::quiet_NaN();
  frame.results.motion[{3, 5}].displacement[0] = inf;
  frame.results.motion[{0, 2}].displacement[1] = -inf;
  frame.results.element[{0, 1}].SIGMA = inf;
  // Rewrites the files, since the constructor already wrote the unchanged results.
  writeWorkDir(frame.work.path, frame.model, frame.results);
  const ProcessResult run =
      runTav({"--workdir", frame.dir(), "--elements", "1", "--floors", "2,5", "--storey-heights",
              "3", "--demands", "run.json", "--drift", "drift.txt"},
             frame.work.path);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const RunDemands demands = readDemands(frame.file("run.json"));
  for (const Demand& demand : demands.demands) {
    EXPECT_TRUE(std::isfinite(demand.value)) << demand.name;
  }
  const Demand* drift = find(demands, "1-PID-1-1");
  ASSERT_NE(drift, nullptr);
  // The peak step is one with finite values, neither 0 nor 3.
  EXPECT_NE(drift->step, 0);
  EXPECT_NE(drift->step, 3);
  const std::string table = readFile(frame.file("drift.txt"));
  for (const char* named : {" * 1-PID-1-1  NaN COUNT, FIRST STEP: 2, 0\r\n",
                            " * 1-PID-1-2  NaN COUNT, FIRST STEP: 1, 0\r\n",
                            " * 1-PFD-1-1  NaN COUNT, FIRST STEP: 2, 0\r\n",
                            " * 1-PSE-1-0  NaN COUNT, FIRST STEP: 1, 0\r\n"}) {
    EXPECT_NE(table.find(named), std::string::npos) << named << table;
  }
  // `collect` reading the file shows that no non-finite value reached the JSON.
  const ProcessResult collect = runTav({"collect", "run.json", "--out", "t.csv"}, frame.work.path);
  EXPECT_EQ(collect.exitStatus, 0) << collect.err;
}

TEST(DemandsRun, RefusesBadFloorsAndHeights) {
  FloorFrame frame;
  const struct {
    std::vector<std::string> options;
    const char* message;
  } cases[] = {
      {{"--floors", "1,6", "--storey-heights", "3"}, "--floors: node 6 is outside 1..5"},
      {{"--floors", "0,2", "--storey-heights", "3"}, "--floors: node 0 is outside 1..5"},
      {{"--floors", "3", "--storey-heights", "3"}, "--floors needs at least two floors"},
      {{"--floors", "1,x", "--storey-heights", "3"}, "'x' is not a node number"},
      {{"--floors", "1,2,1", "--storey-heights", "3"}, "node 1 stands for two floors"},
      {{"--floors", "1,2,3", "--storey-heights", "3,3,3"}, "gives 3 heights for the 2 storeys"},
      {{"--floors", "1,2", "--storey-heights", "0"}, "'0' is not a height above 0"},
      {{"--floors", "1,2", "--storey-heights", "-3"}, "'-3' is not a height above 0"},
      {{"--floors", "1,2", "--storey-heights", "1e-45"}, "'1e-45' is too small a height"},
      {{"--floors", "1,2", "--storey-heights", "3", "--label", "a\tb"},
       "--label holds the control character 9"},
      {{"--floors", "1,2", "--storey-heights", "3", "--label", std::string(257, 'x')},
       "--label is 257 bytes long, more than the 256"},
      {{"--floors", "1,2"}, "need --floors and --storey-heights"},
      {{"--floors", "1,2", "--storey-heights", "3", "--drift-limit", "0.02"},
       "--drift-limit is used by --drift and --drift-plot only"},
  };
  for (const auto& refused : cases) {
    // `--demands` is always given, so the floor options are checked; `--elements 1` makes the
    // selection valid.
    std::vector<std::string> arguments = {"--workdir", frame.dir(), "--elements",
                                          "1",         "--demands", "run.json"};
    arguments.insert(arguments.end(), refused.options.begin(), refused.options.end());
    const ProcessResult run = runTav(arguments, frame.work.path);
    EXPECT_EQ(run.exitStatus, 2) << refused.message;
    EXPECT_NE(run.err.find(refused.message), std::string::npos) << run.err;
    // A refusal comes before any output file is created.
    EXPECT_FALSE(std::filesystem::exists(frame.file("run.json"))) << refused.message;
  }
}

// The way the README runs a suite on one machine: a run per work directory on every core.
TEST(DemandsRun, ASuiteOnEveryCoreGivesTheTableOfOneRunAfterAnother) {
  TempDir suite;
  std::string list;
  for (int record = 1; record <= 4; ++record) {
    const std::string dir = (suite.path / ("rec-" + std::to_string(record))).string();
    // Builds a 201-step work directory for each of four records; its output is dropped.
    const std::string make = quoted(TAV_MAKE_WORKDIR) + " --steps 201 --record " +
                             std::to_string(record) + " " + quoted(dir) + " >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    list += dir + "\n";
  }
  writeFile(suite.path / "suite.txt", list);
  std::filesystem::create_directories(suite.path / "serial");
  std::filesystem::create_directories(suite.path / "parallel");
  const std::string options =
      " --floors 1,10,19,28,37 --storey-heights 3.5 --elements 1,37,85 >/dev/null";
  const std::string tav = quoted(TAV_BINARY);
  // Uses GNU parallel when it runs, else `xargs -P 2`; both run two jobs at a time.
  const bool haveParallel = std::system("parallel --version >/dev/null 2>&1") == 0;
  // In parallel, `{}` is the line of suite.txt and `{/}` its base name; the xargs form gets the
  // base name through `sh -c` and `basename`.
  const std::string spread =
      haveParallel
          ? "parallel -j2 " + tav + " --workdir {} --demands parallel/{/}.json --label {/}" +
                options + " :::: suite.txt"
          : "xargs -P 2 -I{} sh -c '" + tav + " --workdir {} --demands parallel/$(basename {})" +
                ".json --label $(basename {})" + options + "' < suite.txt";
  // The reference runs one after another; `|| exit 1` makes the loop fail at the first failed run.
  const std::string serial =
      "while read -r d; do " + tav + " --workdir \"$d\" --demands serial/$(basename \"$d\").json" +
      " --label $(basename \"$d\")" + options + " || exit 1; done < suite.txt";
  for (const std::string& command : {spread, serial}) {
    const std::string inSuite = "cd " + quoted(suite.path.string()) + " && " + command;
    ASSERT_EQ(std::system(inSuite.c_str()), 0) << command;
  }
  // The parallel files are given in a shuffled order, so the equal tables show that the collected
  // table does not depend on the order of its inputs.
  const std::string collect =
      "cd " + quoted(suite.path.string()) + " && " + tav +
      " collect serial/*.json --out serial.csv >/dev/null && " + tav +
      " collect parallel/rec-4.json parallel/rec-2.json parallel/rec-1.json"
      " parallel/rec-3.json --out parallel.csv --stats stats.csv >/dev/null";
  ASSERT_EQ(std::system(collect.c_str()), 0);
  const std::string table = readFile(suite.path / "parallel.csv");
  EXPECT_EQ(table, readFile(suite.path / "serial.csv"));
  EXPECT_EQ(table.rfind("label,1-PID-1-1,1-PID-1-2,1-PID-2-1,", 0), 0u) << table;
  EXPECT_NE(table.find("\r\nrec-4,"), std::string::npos) << table;
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 6);
  // The statistics row of 1-PID-1-1 names the unit rad and counts four runs.
  EXPECT_NE(readFile(suite.path / "stats.csv").find("\r\n1-PID-1-1,rad,4,"), std::string::npos);
}

}  // namespace
}  // namespace tav::testing
