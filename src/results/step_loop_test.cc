#include "results/step_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

#include "model/model_reader.h"
#include "platform/model_file.h"
#include "report/step_tables.h"
#include "results/record_layout.h"
#include "results/result_files.h"
#include "work_dir_fixture.h"

namespace tav {
namespace {

ModelData modelWithStep(float dt) {
  ModelData model;
  model.DT = dt;
  model.TT = 1000.0f;
  model.dofPerNode = 3;
  return model;
}

// The rule as the loop states it: from the nearest step to tStart / DT while t <= tEnd + DT / 2.
StepWindow walkedWindow(float dt, float tStart, float tEnd) {
  StepWindow window;
  window.firstStep = static_cast<int32_t>(std::round(tStart / dt));
  int32_t step = window.firstStep;
  while (static_cast<float>(step) * dt <= dt * 0.5f + tEnd) ++step;
  window.lastStep = step - 1;
  return window;
}

TEST(StepWindow, FollowsTheRoundingOfTheWindowEnds) {
  struct Case {
    float dt, tStart, tEnd;
    int32_t first, last;
  };
  const Case cases[] = {
      {0.1f, 0.25f, 1.0f, 3, 10},  // 0.25 / 0.1 is 2.5 in single precision: away from zero
      {0.1f, 0.24f, 1.0f, 2, 10},  // the first step may lie before tStart
      {0.1f, 0.0f, 1.04f, 0, 10},  // 1.1 > 1.04 + 0.05
      {0.1f, 0.0f, 1.06f, 0, 11},  // 1.1 <= 1.11
      {0.01f, 0.0f, 10.0f, 0, 1000}, {0.01f, 0.05f, 0.05f, 5, 5},
      {0.1f, 1.0f, 0.5f, 10, 9},  // end more than half a step below the start: no step
  };
  for (const Case& c : cases) {
    Selection selection;
    selection.tStart = c.tStart;
    selection.tEnd = c.tEnd;
    auto window = stepWindow(modelWithStep(c.dt), selection);
    ASSERT_TRUE(window.ok());
    EXPECT_EQ(window->firstStep, c.first) << c.dt << " " << c.tStart;
    EXPECT_EQ(window->lastStep, c.last) << c.dt << " " << c.tEnd;
  }
}

TEST(StepWindow, AgreesWithTheStepByStepRule) {
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 3000; ++i) {
    const float dt = static_cast<float>(next() % 1000 + 1) * 1e-4f;
    const float tStart = static_cast<float>(next() % 2000) * 1e-3f;
    const float tEnd = tStart + static_cast<float>(next() % 3000) * 1e-3f - 0.2f;
    Selection selection;
    selection.tStart = tStart;
    selection.tEnd = tEnd;
    auto window = stepWindow(modelWithStep(dt), selection);
    ASSERT_TRUE(window.ok());
    const StepWindow expected = walkedWindow(dt, tStart, tEnd);
    ASSERT_EQ(window->firstStep, expected.firstStep) << dt << " " << tStart << " " << tEnd;
    if (expected.lastStep >= expected.firstStep || window->lastStep >= window->firstStep) {
      ASSERT_EQ(window->lastStep, expected.lastStep) << dt << " " << tStart << " " << tEnd;
    }
  }
}

TEST(StepWindow, StopsAtTheLargestStepNumberAndRefusesOnlyAStartBeyondIt) {
  struct Case {
    float dt, tStart, tEnd;
    bool refused;
    int32_t last;
    bool passes;
  };
  const float infinity = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {1e-10f, 0.0f, 1.0f, false, kLastAddressableStep, true},
      {1.0f, 0.0f, infinity, false, kLastAddressableStep, true},
      {0.1f, 0.0f, 1e9f, false, kLastAddressableStep, true},
      // Above 2^24 step times round: steps up to 2147483071 have the time 2147483008.
      {1.0f, 0.0f, 2147483000.0f, false, 2147483071, false},
      {1.0f, 3e9f, 3e9f, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dt) + " " + std::to_string(c.tEnd));
    Selection selection;
    selection.tStart = c.tStart;
    selection.tEnd = c.tEnd;
    auto window = stepWindow(modelWithStep(c.dt), selection);
    ASSERT_EQ(!window.ok(), c.refused);
    if (c.refused) continue;
    EXPECT_EQ(window->firstStep, 0);
    EXPECT_EQ(window->lastStep, c.last);
    EXPECT_EQ(window->passesLastStep, c.passes);
  }
}

TEST(StepLoop, ThreadsPayOnlyForLongReportsWhateverTheirSize) {
  const int64_t mostSteps = int64_t{1} << 32;
  const int64_t fewBytes = 420;                  // two nodes of the report
  const int64_t manyBytes = int64_t{160} << 24;  // 2^24 nodes
  EXPECT_FALSE(worthThreads(1, fewBytes));
  EXPECT_TRUE(worthThreads(mostSteps, fewBytes));
  EXPECT_FALSE(worthThreads(0, manyBytes));
  // 2^32 steps of 2^24 nodes: about 2^66 bytes, past what 64 bits hold.
  EXPECT_TRUE(worthThreads(mostSteps, manyBytes));
}

TEST(StepLoop, RefusesTimeStepsAndComponentCountsItCannotWalk) {
  const std::string path = "/w/comdin.dat";
  for (float dt : {0.0f, -0.01f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
    Status status = checkModelForSteps(modelWithStep(dt), path);
    ASSERT_FALSE(status.ok()) << dt;
    EXPECT_NE(status.error.message.find("is not a positive number, unit 3, file /w/comdin.dat"),
              std::string::npos)
        << status.error.message;
  }
  ModelData model = modelWithStep(0.01f);
  EXPECT_TRUE(checkModelForSteps(model, path).ok());
  model.dofPerNode = 6;
  EXPECT_EQ(checkModelForSteps(model, path).error.message,
            "the number of components per node K = 6 is neither 2 nor 3, unit 3, file " + path);
}

TEST(ElementGroup, IsTheFirstGroupWhoseLastElementIsNotBelow) {
  ModelData model;
  model.groupLastElement = {10, 20, 30, 40, 50};
  const std::pair<int32_t, int> cases[] = {{1, 1}, {10, 1}, {11, 2}, {25, 3}, {50, 5}, {51, 0}};
  for (const auto& [element, group] : cases) EXPECT_EQ(elementGroup(model, element), group);
}

TEST(SlopeNumber, IsOneAtTheReferenceValueOtherwiseIndPlusOne) {
  ModelData model;
  model.groupTable1[1] = 2.0e8f;
  ElementResultRecord record;
  record.IND = 1;
  record.slopeValue = 4.0e6f;
  EXPECT_EQ(slopeNumber(model, 2, record), 2);
  record.slopeValue = 2.0e8f;
  EXPECT_EQ(slopeNumber(model, 2, record), 1);
  model.groupTable1[0] = 0.0f;
  record.slopeValue = -0.0f;  // +0 equals -0
  EXPECT_EQ(slopeNumber(model, 1, record), 1);
  model.groupTable1[0] = std::nanf("");
  record.slopeValue = std::nanf("");  // a NaN equals nothing
  record.IND = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(slopeNumber(model, 1, record), std::numeric_limits<int32_t>::max());
}

TEST(RecordLayout, PlacesRecordsAndFieldsAtTheirOffsets) {
  EXPECT_EQ(recordLength(ResultFile::motion, 3), 96u);
  EXPECT_EQ(recordLength(ResultFile::acceleration, 2), 32u);
  EXPECT_EQ(recordLength(ResultFile::element, 3), 160u);
  EXPECT_EQ(recordLength(ResultFile::element, 2), 144u);
  // Node 5 at step 12 of a 120-node model is record 1445, at byte 138624.
  EXPECT_EQ(recordOffset(96, 12, 120, 5), 138624u);
  EXPECT_EQ(recordOffset(160, 0, 40, 1), 0u);
  // Past record 2^31 and 4 GiB the offset stays exact.
  EXPECT_EQ(recordOffset(160, 3000, 1000000, 7), (3000ull * 1000000ull + 6ull) * 160ull);

  unsigned char bytes[96] = {};
  const float velocityY = 2.5f;
  std::memcpy(bytes + 12 + 4, &velocityY, 4);
  EXPECT_EQ(decodeNodeMotion(bytes, 3).velocity[1], 2.5f);
  EXPECT_EQ(decodeNodeMotion(bytes, 2).velocity[1], 0.0f);
  std::memcpy(bytes + 8 + 4, &velocityY, 4);  // K = 2: velocity starts at byte 8
  EXPECT_EQ(decodeNodeMotion(bytes, 2).velocity[1], 2.5f);
}

}  // namespace
}  // namespace tav

namespace tav {
namespace {

// Runs the loop over a small work directory into a report held in memory: the report's step
// blocks are the text whose partial steps show most of what the loop read.
struct LoopRun {
  std::string text;
  Status status;
  std::vector<int32_t> progress;
};

// `interrupt` answers the loop's question before each step; it sees the progress so far.
LoopRun runLoop(const std::filesystem::path& dir, const Selection& selection,
                const StepLoopTuning& tuning, std::optional<StepWindow> given = {},
                const std::function<int(const LoopRun&)>& interrupt = {}) {
  auto model = readModel(nativeFileSystem(), (dir / "comdin.dat").string(), 3);
  auto window = given ? Expected<StepWindow>(*given) : stepWindow(*model, selection);
  auto files = openResultFiles(nativeFileSystem(), (dir / "U01.unf").string(),
                               (dir / "U2.unf").string(), (dir / "el.unf").string());
  OutputWriter report;
  report.buffer.resize(4096);
  LoopRun run;
  StepProgress progress;
  progress.step = [&run](int32_t step) { run.progress.push_back(step); };
  if (interrupt) progress.interrupted = [&run, &interrupt] { return interrupt(run); };
  const StepTables tables = prepareStepTables(*model, selection.isRomanian);
  StepOutputs outputs;
  outputs.texts.push_back({&report, [&](const StepValues& values, OutputWriter& text) {
                             writeStepBlock(text, tables, selection, values);
                           }});
  run.status = runSteps(StepRun{*model, selection, *window, *files, outputs, progress, tuning});
  closeResultFiles(*files);
  run.text.assign(report.buffer.data(), report.used);
  return run;
}

// Three nodes and three elements over steps 0..30; element 3 has no group.
void writeLoopWorkDir(const std::filesystem::path& dir) {
  testing::FixtureModel model;
  model.nodeCount = 3;
  model.elementCount = 3;
  model.DT = "0.1";
  model.TT = "3.0";
  model.groupLimits = "5*0.0 5*2";  // element 3 has no group
  testing::FixtureResults results;
  results.steps = 31;
  for (int32_t step = 0; step < results.steps; ++step) {
    const auto t = static_cast<float>(step);
    results.motion[{step, 2}] = {{t * 0.5f, 1.0f, -2.0f}, {3.0f, t * 0.25f, 0.0f}};
    results.acceleration[{step, 3}] = {{1.0f, t * 1e3f, 0.5f}};
    ElementResultRecord record;
    record.SIGMA = t * -7.5f;
    results.element[{step, 1}] = record;
  }
  testing::writeWorkDir(dir, model, results);
}

Selection loopSelection() {
  Selection selection;
  selection.selectedNodes = {2, 3};
  selection.selectedElements = {1, 2};
  selection.tEnd = 3.0f;
  return selection;
}

// The ways to run the loop whose reports must equal the one-thread run with positioned reads:
// threads sharing chunks of several sizes, mapped windows alone and with threads, and files that
// stay as they are, whose small steps are read many at once, each chunk's reads ending with it.
constexpr StepLoopTuning kOtherTunings[] = {{2, 1},
                                            {3, 4},
                                            {2, 3},
                                            {1, 0, ResultReading::mapped},
                                            {2, 3, ResultReading::mapped},
                                            {1, 0, ResultReading::blocks, true},
                                            {2, 3, ResultReading::blocks, true},
                                            {3, 4, ResultReading::mapped, true}};

TEST(StepLoop, WritesTheSameReportOnSeveralThreadsAndFromMappedFiles) {
  testing::TempDir work;
  writeLoopWorkDir(work.path);
  const Selection selection = loopSelection();
  const LoopRun alone = runLoop(work.path, selection, {1, 0});
  ASSERT_TRUE(alone.status.ok());
  EXPECT_EQ(alone.progress.size(), 31u);
  for (const StepLoopTuning tuning : kOtherTunings) {
    const LoopRun shared = runLoop(work.path, selection, tuning);
    EXPECT_TRUE(shared.status.ok());
    EXPECT_EQ(shared.text, alone.text);
    EXPECT_EQ(shared.progress, alone.progress);
  }
}

// A failure part-way keeps exactly the text before it, whatever the threads.
TEST(StepLoop, KeepsTheSameTextBeforeAMissingRecordOnEveryWayToRun) {
  testing::TempDir work;
  writeLoopWorkDir(work.path);
  const Selection selection = loopSelection();
  const std::string motion = testing::readFile(work.path / "U01.unf");
  testing::writeFile(work.path / "U01.unf", motion.substr(0, (17 * 3 + 1) * 96 + 50));
  const LoopRun cut = runLoop(work.path, selection, {1, 0});
  EXPECT_NE(cut.status.error.message.find("end-of-file during read, unit 1"), std::string::npos);
  EXPECT_EQ(cut.progress.size(), 17u);
  for (const StepLoopTuning tuning : kOtherTunings) {
    const LoopRun cutOther = runLoop(work.path, selection, tuning);
    EXPECT_EQ(cutOther.status.error.message, cut.status.error.message);
    EXPECT_EQ(cutOther.text, cut.text);
    EXPECT_EQ(cutOther.progress, cut.progress);
  }
}

// An element without a group ends the first step, after its earlier rows.
TEST(StepLoop, StopsAtAnElementWithoutGroupAfterTheSameRowsOnSeveralThreads) {
  testing::TempDir work;
  writeLoopWorkDir(work.path);
  Selection selection = loopSelection();
  selection.selectedElements = {1, 3};
  const LoopRun undefinedShared = runLoop(work.path, selection, {2, 2});
  EXPECT_EQ(undefinedShared.status.error.exitStatus, kUndefinedElementStatus);
  EXPECT_EQ(undefinedShared.text, runLoop(work.path, selection, {1, 0}).text);
  EXPECT_TRUE(undefinedShared.progress.empty());
}

// A window that passes the largest step number ends with an error after its last step, not
// with a report that looks complete.
TEST(StepLoop, EndsWithAnErrorAfterTheLastAddressableStep) {
  testing::TempDir work;
  writeLoopWorkDir(work.path);
  Selection selection = loopSelection();
  selection.selectedElements = {1};
  const StepWindow passing{29, 30, true};
  for (const StepLoopTuning tuning : {StepLoopTuning{1, 0}, StepLoopTuning{2, 1}}) {
    const LoopRun cutShort = runLoop(work.path, selection, tuning, passing);
    EXPECT_EQ(cutShort.status.error.message.rfind("the time window goes on past step 30,", 0), 0u)
        << cutShort.status.error.message;
    EXPECT_NE(cutShort.text.find("Step 30 "), std::string::npos);
  }
}

// An interrupt stops the loop at a step boundary (a chunk's, when threads share the work): the
// report holds whole steps, exactly as far as the message says.
TEST(StepLoop, StopsAtAStepBoundaryWhenInterrupted) {
  testing::TempDir work;
  writeLoopWorkDir(work.path);
  const Selection selection = loopSelection();
  const LoopRun full = runLoop(work.path, selection, {1, 0});
  struct Case {
    StepLoopTuning tuning;
    std::size_t stepsBeforeInterrupt;
    int status;
    int32_t lastHeld;  // -1: none
  };
  constexpr auto kMapped = ResultReading::mapped;
  const Case cases[] = {
      {{1, 0}, 10, 130, 9},
      {{2, 3}, 10, 143, 11},  // chunks of three steps: it stops after steps 9..11
      {{1, 0, kMapped}, 0, 130, -1},
      {{2, 3, kMapped}, 0, 143, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stepsBeforeInterrupt);
    const LoopRun run = runLoop(work.path, selection, c.tuning, {}, [&c](const LoopRun& sofar) {
      return sofar.progress.size() >= c.stepsBeforeInterrupt ? c.status : 0;
    });
    EXPECT_EQ(run.status.error.exitStatus, c.status);
    const std::string held =
        c.lastHeld < 0 ? "no step" : "steps 0 to " + std::to_string(c.lastHeld);
    EXPECT_EQ(run.status.error.message,
              "tav: the run was interrupted; the report holds " + held + " of the window 0 to 30");
    const std::size_t end = full.text.find("\r\nStep " + std::to_string(c.lastHeld + 1) + " ");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(run.text, full.text.substr(0, end));
    EXPECT_EQ(run.progress.size(), static_cast<std::size_t>(c.lastHeld + 1));
  }
}

}  // namespace
}  // namespace tav
