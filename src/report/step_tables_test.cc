/*
 * Tests of the step table writers. Each test builds a model with chosen unit names and prepares
 * its tables with prepareStepTables. It then runs one writer into an OutputWriter and compares the
 * lines that writer appended, split at their CR LF by linesOf.
 */
#include "report/step_tables.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

ModelData modelWithUnits(const std::string& length, const std::string& area,
                         const std::string& force) {
  ModelData model;
  model.nodeCount = 120;
  model.elementCount = 40;
  model.dofPerNode = 3;
  model.unitNames = {length, area, force};
  // Unit names are padded with blanks to kUnitNameLength, as the model holds them, so the
  // headings' trimming of trailing blanks is exercised.
  for (auto& name : model.unitNames) name.resize(kUnitNameLength, ' ');
  return model;
}

// The lines one writer appends, without their CR LF.
template <class Write>
std::vector<std::string> linesOf(Write write) {
  OutputWriter report;
  report.buffer.resize(64);
  write(report);
  std::vector<std::string> lines;
  std::string text(report.buffer.data(), report.used);
  // Each appended line is cut at its CR LF, so a blank line shows up as an empty string.
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(StepTables, LongStressUnitsAreOverwrittenByTheLaterHeadings) {
  struct Case {
    std::string area, force, heading;
  };
  // With short units IND starts at column 28 ("ELEMENT  SIGMA (kN/m2)" is 22 characters, then five
  // blanks). Empty units still print the "/" between force and area.
  const Case cases[] = {
      {"m2", "kN", "ELEMENT  SIGMA (kN/m2)     IND  SLOPE"},
      // u = 11: IND overwrites columns 28 to 30 of the heading.
      {"mm2", "kNewton", "ELEMENT  SIGMA (kNewton/mm2IND  SLOPE"},
      // u = 16: SLOPE overwrites columns 33 to 37 as well; the rest of the unit stays.
      {"mm2", "kiloNewton12", "ELEMENT  SIGMA (kiloNewton1INDm2SLOPE"},
      {"", "", "ELEMENT  SIGMA (/)         IND  SLOPE"},
  };
  for (const Case& c : cases) {
    const StepTables tables = prepareStepTables(modelWithUnits("m", c.area, c.force), false);
    EXPECT_EQ(linesOf([&](OutputWriter& r) { writeElementHeading(r, tables); }),
              (std::vector<std::string>{"", c.heading}));
  }
}

TEST(StepTables, UnitsKeepLeadingBlanksAndVelocitiesStayAtColumn52) {
  const StepTables tables = prepareStepTables(modelWithUnits("  mm", "m2", "kN"), false);
  const auto lines = linesOf([&](OutputWriter& r) { writeMotionHeading(r, tables); });
  // Leading blanks of a unit are kept, and the second heading starts at the same column whatever
  // the unit's length.
  EXPECT_EQ(lines[0], "      DISPLACEMENTS (  mm)                         VELOCITIES (  mm/sec)");
  const StepTables blank = prepareStepTables(modelWithUnits("", "m2", "kN"), false);
  // Element 1 of these lines is the heading text; with an empty length unit only "/sec2" remains
  // inside the parentheses.
  EXPECT_EQ(linesOf([&](OutputWriter& r) { writeAccelerationHeading(r, blank); })[1],
            "      ACCELERATIONS (/sec2)");
  EXPECT_EQ(linesOf([&](OutputWriter& r) { writeMotionHeading(r, blank); })[0],
            "      DISPLACEMENTS ()                             VELOCITIES (/sec)");
}

TEST(StepTables, IndicatorsOutsideOneDigitPrintAsAnAsterisk) {
  const StepTables tables = prepareStepTables(modelWithUnits("m", "m2", "kN"), false);
  const auto lines = linesOf([&](OutputWriter& r) {
    // Element numbers are right-aligned to the two digits of the 40 elements. An IND or SLOPE of
    // 12, -1 or 10 has more than one digit and prints "*", while 9 prints as it is.
    writeElementRow(r, tables, 7, 0.0f, 12, 1);
    writeElementRow(r, tables, 31, -2.5f, -1, 10);
    writeElementRow(r, tables, 40, 1e-20f, 9, 9);
  });
  EXPECT_EQ(lines, (std::vector<std::string>{" 7       0.                *    1",
                                             "31       -2.5              *    *",
                                             "40       0.1E-19           9    9"}));
}

TEST(StepTables, StepHeaderWritesTheStepInItsOwnWidth) {
  // With the Romanian texts, step 0 at time 0 prints "Pasul 0" and "0.", between two blank lines.
  const StepTables tables = prepareStepTables(modelWithUnits("m", "m2", "kN"), true);
  EXPECT_EQ(linesOf([&](OutputWriter& r) { writeStepHeader(r, tables, 0, 0.0f); }),
            (std::vector<std::string>{"", "Pasul 0  MOMENTUL 0. (sec)", ""}));
  EXPECT_EQ(linesOf([&](OutputWriter& r) { writeStepHeader(r, tables, 123456, 1234.56f); })[1],
            "Pasul 123456  MOMENTUL 1234.56 (sec)");
}

}  // namespace
}  // namespace tav
