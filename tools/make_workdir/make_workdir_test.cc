/*
 * Checks the example generator piece by piece: the bilinear law, and the energy and frequency of
 * the shear chain. It also covers the portable sine and ground motion, the frame's element layout,
 * the packed record offsets, real formatting, the comdin.dat text read back through the model
 * reader, a short analysis run and option parsing. Records are read through wordAt and floatAt as
 * little-endian words. Most expected values are worked out from the default 4-floor, 2 by 2 bay
 * building.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comdin_text.h"
#include "dynamics.h"
#include "frame_model.h"
#include "model/model_reader.h"
#include "record_packing.h"
#include "simulation.h"
#include "workdir_options.h"

namespace tav {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Builds the 32-bit word from four little-endian bytes, so the result does not depend on the
// host's byte order.
uint32_t wordAt(const unsigned char* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

float floatAt(const unsigned char* at) {
  return std::bit_cast<float>(wordAt(at));
}

// Walks one load path and checks stress, branch and tangent at each point. From q = 9 at 0.2,
// unloading to 0.15 gives q = 4.5 and stress 1.5 + 4.5 = 6. Going on to -0.1 gives trial q = 4.5 -
// 90 * 0.25 = -18, clipped to -9, so stress is -1 - 9 = -10. Returning to -0.05 gives q = -4.5 and
// stress -5.
TEST(MakeWorkdirDynamics, BilinearLawYieldsHardensAndUnloadsElastically) {
  // Modulus 100, hardening 10 %, yield 10: the yield strain is 0.1.
  const BilinearLaw law{100.0, 0.1, 10.0};
  struct Case {
    double strain, stress;
    bool plastic;
  };
  const Case path[] = {{0.05, 5.0, false},
                       {0.2, 11.0, true},    // 10 + 0.1 * 100 * (0.2 - 0.1)
                       {0.15, 6.0, false},   // unloads with the full modulus
                       {-0.1, -10.0, true},  // yields again 20 below the top of the elastic range
                       {-0.05, -5.0, false}};
  BilinearState state = elasticState(law, 0.0);
  for (const Case& c : path) {
    const BilinearResponse r = updateBilinear(law, state, c.strain);
    EXPECT_NEAR(r.stress, c.stress, 1e-12) << "strain " << c.strain;
    EXPECT_EQ(r.plastic, c.plastic) << "strain " << c.strain;
    EXPECT_DOUBLE_EQ(r.tangent, c.plastic ? 10.0 : 100.0);
    state = r.state;
  }
}

// Springs with a yield of 1e30 stay elastic, so the undamped chain must hold its energy to 1e-9 of
// the start. The damped chain may never gain more than 1e-15 per step, and must fall below 1 % of
// its start after 20 sec.
TEST(MakeWorkdirDynamics, UndampedChainKeepsItsEnergyAndDampedChainLosesIt) {
  const std::vector<double> mass = {2.0, 1.5, 1.0};
  const std::vector<BilinearLaw> springs(3, BilinearLaw{400.0, 0.0, 1e30});
  for (const bool damped : {false, true}) {
    ShearChain chain = makeShearChain(mass, springs);
    if (damped) setRayleighDamping(chain, 0.05, 10.0, 40.0);
    startChain(chain, {0.01, 0.02, 0.03}, {0.0, 0.0, 0.0}, 0.0);
    const double start = chainEnergy(chain);
    double previous = start;
    for (int step = 0; step < 2000; ++step) {
      stepChain(chain, 0.01, 0.0);
      const double energy = chainEnergy(chain);
      if (damped) {
        EXPECT_LE(energy, previous + 1e-15) << "step " << step;
      } else {
        EXPECT_NEAR(energy, start, 1e-9 * start) << "step " << step;
      }
      previous = energy;
    }
    if (damped) {
      EXPECT_LT(previous, 0.01 * start);
    }
  }
}

TEST(MakeWorkdirDynamics, FrequenciesAndPeriodMatchClosedForms) {
  // Uniform chain of n levels: w1 = 2 sqrt(k/m) sin(pi / (2 (2n + 1))).
  const ShearChain uniform =
      makeShearChain(std::vector<double>(4, 3.0), std::vector<BilinearLaw>(4, {300.0, 0.0, 1e30}));
  // Here k/m = 100 and n = 4, so the closed form is 20 sin(pi / 18).
  EXPECT_NEAR(fundamentalFrequency(uniform), 2.0 * 10.0 * std::sin(kPi / 18.0), 1e-9);

  // One mass on one spring with a period of 1 sec: the average-acceleration method keeps the
  // amplitude and lengthens the period to 2 pi / w', tan(w' dt / 2) = w dt / 2.
  const double w = 2.0 * kPi, dt = 0.01;
  // A stiffness of w2 on unit mass gives a 1 sec period; 100 steps of 0.01 sec cover exactly one
  // period of the exact solution.
  ShearChain single = makeShearChain({1.0}, {BilinearLaw{w * w, 0.0, 1e30}});
  startChain(single, {0.01}, {0.0}, 0.0);
  for (int step = 0; step < 100; ++step) stepChain(single, dt, 0.0);
  EXPECT_NEAR(single.u[0], 0.01 * std::cos(2.0 / dt * std::atan(w * dt / 2.0)), 1e-12);
}

TEST(MakeWorkdirDynamics, PortableSineAndGroundMotion) {
  for (double x = -400.0; x <= 400.0; x += 0.37) {
    EXPECT_NEAR(portableSine(x), std::sin(x), 1e-13) << x;
  }
  // Every record of a suite keeps its peaks at the scale asked for, and is a motion of its own.
  const GroundMotion first = makeGroundMotion(3.5);
  for (const int record : {1, 2, 7}) {
    const GroundMotion motion = makeGroundMotion(3.5, record);
    double peak[3] = {0.0, 0.0, 0.0};
    double apart = 0.0;
    // Uses the same 3601-point grid, 0.005 sec apart up to 18 sec, that makeGroundMotion scales
    // on, so the peaks match to 1e-12.
    for (int k = 0; k <= 3600; ++k) {
      for (int d = 0; d < 3; ++d)
        peak[d] = std::fmax(peak[d], std::fabs(groundAcceleration(motion, d, 0.005 * k)));
      apart = std::fmax(apart, std::fabs(groundAcceleration(motion, 0, 0.005 * k) -
                                         groundAcceleration(first, 0, 0.005 * k)));
    }
    EXPECT_NEAR(peak[0], 3.5, 1e-12) << record;
    EXPECT_NEAR(peak[1], 0.85 * 3.5, 1e-12) << record;
    EXPECT_NEAR(peak[2], 0.5 * 3.5, 1e-12) << record;
    // Record 1 equals the default motion exactly; every other record must differ from it somewhere
    // by more than 1 m/sec2.
    EXPECT_EQ(apart > 1.0, record != 1) << record;
    for (const double t : {0.0, 18.0, 30.0}) EXPECT_EQ(groundAcceleration(motion, 0, t), 0.0);
  }
}

TEST(MakeWorkdirFrame, ElementsSitOnTheGridInGroupOrder) {
  // Runs from a single bay on one floor to uneven grids, so bays in X and Y cannot be mixed up
  // unnoticed.
  const BuildingSize sizes[] = {{1, 1, 1}, {4, 2, 2}, {3, 4, 1}, {2, 1, 3}};
  for (const BuildingSize& size : sizes) {
    const FrameModel m = buildFrameModel(size);
    const int bx = size.baysX, by = size.baysY, lines = (bx + 1) * (by + 1);
    const int columns = size.floors * lines;
    const int beams = size.floors * (bx * (by + 1) + (bx + 1) * by);
    ASSERT_EQ(m.nodeCount, (size.floors + 1) * lines);
    ASSERT_EQ(m.elementCount, columns + beams + 4 * size.floors);
    ASSERT_EQ(m.elements.size(), static_cast<std::size_t>(m.elementCount));
    EXPECT_EQ(m.groupLastElement, (std::array<int32_t, 5>{columns, columns + beams, m.elementCount,
                                                          m.elementCount, m.elementCount}));
    for (std::size_t i = 0; i < m.elements.size(); ++i) {
      const FrameElement& e = m.elements[i];
      const int number = static_cast<int>(i) + 1;
      EXPECT_EQ(e.group, number <= columns ? 1 : number <= columns + beams ? 2 : 3) << number;
      ASSERT_TRUE(e.line >= 0 && e.line < lines && e.level >= 1 && e.level <= size.floors)
          << number;
      const int ix = e.line % (bx + 1), iy = e.line / (bx + 1);
      // A beam's line is its start, so it needs a next line along its axis. Braces sit in the
      // first bay of the outer frames: an X brace drives from ix 1 on the first or last row, and a
      // Y brace from iy 1 on the first or last column.
      const bool placed = e.kind == ElementKind::braceX   ? ix == 1 && (iy == 0 || iy == by)
                          : e.kind == ElementKind::braceY ? iy == 1 && (ix == 0 || ix == bx)
                          : e.kind == ElementKind::beamX  ? ix < bx
                          : e.kind == ElementKind::beamY  ? iy < by
                                                          : true;
      EXPECT_TRUE(placed) << number;
    }
  }
}

TEST(MakeWorkdirRecords, FieldsSitAtTheirOffsetsAndTheTailIsZero) {
  for (const int k : {2, 3}) {
    const auto ku = static_cast<std::size_t>(k);
    // Filled with 0xAA first, so any byte the packer leaves untouched shows up as non-zero in the
    // tail check.
    std::vector<unsigned char> el(elementRecordBytes(k), 0xAA);
    ElementResultRecord f;
    f.leading[0] = 1.0f;
    f.leading[1] = 2.0f;
    f.leading[2] = 3.0f;
    f.aux1 = 4.0f;
    f.aux2 = 5.0f;
    f.IND = -7;
    f.aux3 = 6.0f;
    f.slopeValue = 2.1e8f;
    f.SIGMA = -1.5e4f;
    f.aux4 = 8.0f;
    packElementResult(el.data(), k, f);
    EXPECT_EQ(el.size(), 16 * ku + 112);
    // The last leading value sits just before the fixed fields at 4k; with k = 2 that is the
    // second value.
    EXPECT_EQ(floatAt(&el[4 * ku - 4]), k == 2 ? 2.0f : 3.0f);
    EXPECT_EQ(floatAt(&el[4 * ku]), 4.0f);
    EXPECT_EQ(floatAt(&el[4 * ku + 4]), 5.0f);
    // -7 as a two's-complement 32-bit word.
    EXPECT_EQ(wordAt(&el[4 * ku + 8]), 0xFFFFFFF9u);
    EXPECT_EQ(floatAt(&el[4 * ku + 12]), 6.0f);
    EXPECT_EQ(floatAt(&el[4 * ku + 16]), 2.1e8f);
    EXPECT_EQ(floatAt(&el[4 * ku + 20]), -1.5e4f);
    EXPECT_EQ(floatAt(&el[4 * ku + 24]), 8.0f);
    for (std::size_t i = 4 * ku + 28; i < el.size(); ++i) ASSERT_EQ(el[i], 0) << i;

    std::vector<unsigned char> motion(nodeMotionRecordBytes(k), 0xAA);
    packNodeMotion(motion.data(), k, NodeMotionRecord{{0.5f, -0.25f, 0.125f}, {1.5f, -2.5f, 3.5f}});
    EXPECT_EQ(motion.size(), 32 * ku);
    EXPECT_EQ(wordAt(&motion[0]), 0x3F000000u);  // 0.5f, little-endian
    EXPECT_EQ(floatAt(&motion[4 * ku]), 1.5f);
    EXPECT_EQ(floatAt(&motion[4 * ku + 4]), -2.5f);
    for (std::size_t i = 8 * ku; i < motion.size(); ++i) ASSERT_EQ(motion[i], 0) << i;
    EXPECT_EQ(nodeAccelerationRecordBytes(k), 16 * ku);
  }
}

TEST(MakeWorkdirComdin, RealsReadBackBitForBit) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {{0.01f, "0.01"},     {20.0f, "20.0"},         {3.0e7f, "3.0E7"},
                        {2.35e5f, "2.35E5"}, {1.627e-4f, "1.627E-4"}, {-9.81f, "-9.81"},
                        {0.0f, "0.0"},       {25000.0f, "25000.0"},   {49.99f, "49.99"}};
  for (const Case& c : cases) {
    const std::string text = formatReal(c.value);
    EXPECT_EQ(text, c.text);
    // Beyond the exact text, strtof must give back the same float bit for bit.
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), c.value) << text;
  }
}

TEST(MakeWorkdirComdin, ModelDescriptionReadsBackAsTheFrame) {
  const FrameModel frame = buildFrameModel({});
  AnalysisSettings settings;
  for (const bool crlf : {false, true}) {
    const std::string text = comdinText(frame, settings, {true, crlf});
    EXPECT_EQ(text.find("\r\n") != std::string::npos, crlf);
    auto model = parseModel(text, "comdin.dat", 3);
    ASSERT_TRUE(model.ok()) << model.error().message;
    // The default frame has 4 floors on a 3 by 3 grid of 9 lines, giving 45 nodes. Its 36 columns,
    // 48 beams and 16 braces give 100 elements, so the groups end at 36, 84 and 100.
    EXPECT_EQ(model->nodeCount, 45);
    EXPECT_EQ(model->nodeCodeRowCount, 9);
    EXPECT_EQ(model->elementCount, 100);
    EXPECT_EQ(model->dofPerNode, 3);
    EXPECT_EQ(model->DT, 0.01f);
    EXPECT_EQ(model->TT, 20.0f);
    // Only the 9 base nodes, numbered 1 to 9, are not offered.
    for (int n = 1; n <= 45; ++n) EXPECT_EQ(isNodeOffered(*model, n), n > 9) << n;
    for (std::size_t g = 0; g < 3; ++g) EXPECT_EQ(model->groupTable1[g], frame.groups[g].modulus);
    EXPECT_EQ(model->groupLastElement, (std::array<int32_t, 5>{36, 84, 100, 100, 100}));
    EXPECT_EQ(model->unitNames[2].substr(0, 3), "kN ");
    EXPECT_TRUE(languageIsRomanian(model->languageName));
  }
}

TEST(MakeWorkdirAnalysis, ElementsYieldAndReportTheirGroupsSlope) {
  const FrameModel frame = buildFrameModel({});
  AnalysisSettings settings;
  settings.steps = 1000;
  const std::size_t elLength = elementRecordBytes(kComponents);
  std::vector<int> yieldedRecords(3, 0);
  int64_t stepsSeen = 0;
  // Each callback must see the next step number counting from 0, and full-size blocks for 45 nodes
  // and 100 elements.
  const Status status = runAnalysis(frame, settings, [&](int64_t step, const StepBlocks& b) {
    EXPECT_EQ(step, stepsSeen++);
    EXPECT_EQ(b.nodeMotion.size(), 45 * nodeMotionRecordBytes(kComponents));
    EXPECT_EQ(b.nodeAcceleration.size(), 45 * nodeAccelerationRecordBytes(kComponents));
    EXPECT_EQ(b.elementResults.size(), 100 * elLength);
    for (std::size_t n = 0; n < 9; ++n) {  // the fixed base does not move
      for (std::size_t c = 0; c < 6; ++c) {
        // Node records are 96 bytes at k = 3; the first six floats of a base node stay 0.
        EXPECT_EQ(floatAt(&b.nodeMotion[n * 96 + 4 * c]), 0.0f);
      }
    }
    for (std::size_t e = 0; e < 100; ++e) {
      const unsigned char* r = &b.elementResults[e * elLength];
      const std::size_t g = e < 36 ? 0 : e < 84 ? 1 : 2;
      // At k = 3, offsets 20 and 28 are 4k + 8 and 4k + 16, the IND and slopeValue fields.
      const int32_t ind = static_cast<int32_t>(wordAt(r + 20));
      const float slope = floatAt(r + 28);
      EXPECT_TRUE(ind == 0 || ind == 1);
      // An element reports its group's modulus exactly when IND is 0.
      EXPECT_EQ(slope == frame.groups[g].modulus, ind == 0) << "step " << step << " element " << e;
      if (step == 0) {
        EXPECT_EQ(ind, 0);
      }
      yieldedRecords[g] += ind;
    }
    return Status{};
  });
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(stepsSeen, 1000);
  for (const int count : yieldedRecords) EXPECT_GT(count, 0);
}

TEST(MakeWorkdirOptions, SizesStepsAndRefusals) {
  auto parse = [](std::vector<std::string_view> args) { return parseWorkdirOptions(args); };
  auto plain = parse({"out"});
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->analysis.steps, 2001);
  EXPECT_EQ(nodeCountOf(plain->size), 45);

  auto sized = parse({"--floors", "6", "--bays-x=3", "--steps", "101", "--crlf", "out"});
  ASSERT_TRUE(sized.ok());
  EXPECT_EQ(sized->size.floors, 6);
  EXPECT_EQ(sized->size.baysX, 3);
  EXPECT_EQ(sized->analysis.steps, 101);
  EXPECT_TRUE(sized->comdin.crlf);

  auto suite = parse({"--record", "12", "--scale=0.5", "out"});
  ASSERT_TRUE(suite.ok());
  EXPECT_EQ(suite->analysis.record, 12);
  EXPECT_EQ(suite->analysis.peakGroundAcceleration, 0.5 * kPeakGroundAcceleration);
  EXPECT_EQ(plain->analysis.record, 1);
  EXPECT_EQ(plain->analysis.peakGroundAcceleration, kPeakGroundAcceleration);

  auto yielding = parse({"--yield-drift", "0.005", "--hardening", "0.02", "out"});
  ASSERT_TRUE(yielding.ok()) << yielding.error().message;
  EXPECT_EQ(yielding->analysis.yieldDrift, 0.005);
  EXPECT_EQ(yielding->analysis.hardening, 0.02);
  EXPECT_EQ(yielding->analysis.collapseDrift, 0.10);
  EXPECT_EQ(plain->analysis.yieldDrift, 0.0);

  EXPECT_TRUE(parse({"--help"})->help);
  EXPECT_NE(workdirUsage().find("  --floors N              storeys\n"
                                "                          default 4\n"),
            std::string::npos)
      << workdirUsage();

  auto target = parse({"--target-bytes", "2G", "out"});
  ASSERT_TRUE(target.ok());
  // A size target fixes the steps at 5000 and grows the building until the result files reach 2^31
  // bytes, but by no more than a quarter beyond that.
  EXPECT_EQ(target->analysis.steps, 5000);
  EXPECT_GE(resultBytes(target->size, 5000), uint64_t{1} << 31);
  EXPECT_LT(resultBytes(target->size, 5000), (uint64_t{5} << 31) / 4);  // not overgrown

  // Each refusal must be a usage error with exit status 2. The cases cover a missing or extra
  // directory, bad numbers, unknown and repeated options, an oversized building, and yield
  // settings that are inconsistent or given without --yield-drift.
  const std::vector<std::vector<std::string_view>> refused = {
      {},
      {"a", "b"},
      {"--floors", "0", "out"},
      {"--bays-y", "x", "out"},
      {"--colour", "red", "out"},
      {"--language", "french", "out"},
      {"--record", "0", "out"},
      {"--record", "2.5", "out"},
      {"--scale", "0", "out"},
      {"--scale", "-1", "out"},
      {"--scale", "25", "out"},
      {"out", "--steps"},
      {"--floors", "2", "--floors=3", "out"},
      {"--floors", "1000", "--bays-x", "1000", "--bays-y", "1000", "out"},
      {"--yield-drift", "0", "out"},
      {"--yield-drift", "1", "out"},
      {"--yield-drift", "0.01", "--hardening", "1", "out"},
      {"--yield-drift", "0.01", "--collapse-drift", "0.01", "out"},
      {"--hardening", "0.1", "out"},
      {"--collapse-drift", "0.2", "out"}};
  for (const auto& args : refused) {
    const auto r = parse(args);
    ASSERT_FALSE(r.ok()) << (args.empty() ? "" : args.back());
    EXPECT_EQ(r.error().exitStatus, 2);
  }
}

}  // namespace
}  // namespace tav
