/*
 * Lays out the report's tables for each step. prepareStepTables works out once, from the model,
 * the widths of node and element numbers, the columns, moved right when those numbers are wide,
 * and the fixed heading lines, and keeps them in a StepTables. writeStepBlock then writes each
 * step: a header line, then the motion, acceleration and element tables as far as the step's
 * values reach. Rows skip the LineBuilder and are written straight into the writer's reserved
 * bytes. A StepTables must be prepared before any write call, and it points at the language texts
 * rather than copying them.
 */
#include "report/step_tables.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/number_format.h"
#include "model/text_util.h"
#include "report/line_builder.h"

namespace tav {

namespace {

// Longest unit text in a heading; longer unit texts are cut to this many bytes.
constexpr std::size_t kUnitTextLength = 40;
// Columns of the value texts: X, Y, Z of the first quantity, then X, Y, Z of the second.
constexpr std::size_t kValueColumns[] = {7, 22, 37, 52, 67, 82};
constexpr std::size_t kSigmaColumn = 10;
constexpr std::size_t kIndColumn = 28;
constexpr std::size_t kSlopeColumn = 33;

// Numbers up to the width that ends before the first value column keep the fixed layout; wider
// ones (a million nodes, a billion elements) would lose digits under the first value, so the
// columns of such a table move right to leave one blank after the number.
std::size_t columnShift(int numberWidth, std::size_t firstValueColumn) {
  const auto width = static_cast<std::size_t>(numberWidth);
  // Example: a node width of 7 against first value column 7 gives 7 + 2 - 7 = 2, so values start
  // at column 9 and column 8 stays blank; a width of 6 gives no shift.
  return width >= firstValueColumn ? width + 2 - firstValueColumn : 0;
}

std::string cutUnit(std::string text) {
  if (text.size() > kUnitTextLength) text.resize(kUnitTextLength);
  return text;
}

// Copies the finished text because finishedLine's view points into the builder, which the headings
// outlive.
std::string lineOf(const LineBuilder& line) {
  return std::string(finishedLine(line));
}

void placeInteger(LineBuilder& line, std::size_t column, int32_t value, int width) {
  char digits[16];
  const std::size_t count = formatIntTo(digits, value, width);
  placeAt(line, column, {digits, count});
}

void placeReal(LineBuilder& line, std::size_t column, float value, FieldKind kind) {
  char text[kNumberTextLength];
  const std::size_t count = trimmedNumberTo(text, value, kind);
  placeAt(line, column, {text, count});
}

// shownComponents picks one of three names and steps through three columns per quantity, so its
// count must not exceed 3; with one quantity only the first three value columns are labelled.
std::string componentLine(const StepTables& tables, bool twoQuantities) {
  static constexpr std::string_view kNames[] = {"X", "Y", "Z"};
  LineBuilder line;
  placeAt(line, 1, tables.texts->nodeWord);
  const int components = shownComponents(tables.K);
  for (int quantity = 0; quantity < (twoQuantities ? 2 : 1); ++quantity) {
    for (int k = 0; k < components; ++k) {
      placeAt(line, tables.valueColumns[static_cast<std::size_t>(quantity * 3 + k)], kNames[k]);
    }
  }
  return lineOf(line);
}

// A row written straight into the report's buffer, its texts placed from left to right: the
// blanks before a text are written with it, and the row ends with CR LF after its last text.
struct Row {
  OutputWriter& report;
  // Bytes the row may fill, not counting the two kept for CR LF.
  std::size_t capacity;
  char* start;
  // One past the last character placed, counted from start.
  std::size_t end = 0;
};

Row beginRow(OutputWriter& report, std::size_t capacity) {
  // Two bytes more than the capacity, so CR LF fit even when a text fills the row to its end.
  return Row{report, capacity, reserveBytes(report, capacity + 2)};
}

// Blanks from the row's end up to the column. Gaps between the texts of a row are at most 16
// characters, so one fixed-size copy covers them; the capacity leaves room for its overshoot.
char* placeFor(Row& row, std::size_t column) {
  // A column at or before the row's end gets no blanks; its text overwrites what is there.
  const std::size_t at = column - 1;
  if (at > row.end) {
    static constexpr char kBlanks[] = "                ";
    if (at - row.end <= 16) {
      // Blanks copied past the column are overwritten by the text placed there, and any left
      // beyond its end lie after row.end and are dropped by endRow.
      std::memcpy(row.start + row.end, kBlanks, 16);
    } else {
      std::memset(row.start + row.end, ' ', at - row.end);
    }
  }
  return row.start + at;
}

void putReal(Row& row, std::size_t column, float value) {
  const std::size_t length = trimmedNumberTo(placeFor(row, column), value, FieldKind::G14_7);
  // The max keeps the end at the furthest character when a shorter text overwrites a longer one.
  row.end = std::max(row.end, column - 1 + length);
}

void putInteger(Row& row, std::size_t column, int32_t value, int width) {
  const std::size_t length = formatIntTo(placeFor(row, column), value, width);
  row.end = std::max(row.end, column - 1 + length);
}

void endRow(Row& row) {
  row.start[row.end] = '\r';
  row.start[row.end + 1] = '\n';
  // Of the capacity + 2 bytes reserved, capacity - end come off the writer's used count and end +
  // 2 stay: with capacity 96 and end 40, 56 go back and 42 remain.
  row.report.used -= row.capacity - row.end;
}

// Room for a number text placed at the last column.
std::size_t rowCapacity(std::size_t lastColumn) {
  // The last text starts at offset lastColumn - 1 and is taken to fill at most kNumberTextLength
  // bytes.
  return lastColumn - 1 + kNumberTextLength;
}

// The rows, inlined into the step block that writes them by the thousand.
void motionRow(OutputWriter& report, const StepTables& tables, int32_t node,
               const NodeMotionRecord& record) {
  // Room is sized for the last velocity column even when fewer components are shown. Displacements
  // fill value columns 0 to 2 and velocities fill 3 to 5.
  Row row = beginRow(report, rowCapacity(tables.valueColumns[5]));
  putInteger(row, 1, node, tables.nodeWidth);
  const auto components = static_cast<std::size_t>(shownComponents(tables.K));
  for (std::size_t k = 0; k < components; ++k) {
    putReal(row, tables.valueColumns[k], record.displacement[k]);
  }
  for (std::size_t k = 0; k < components; ++k) {
    putReal(row, tables.valueColumns[3 + k], record.velocity[k]);
  }
  endRow(row);
}

void accelerationRow(OutputWriter& report, const StepTables& tables, int32_t node,
                     const NodeAccelerationRecord& record) {
  // Accelerations use only the first three value columns, so the room ends after the third.
  Row row = beginRow(report, rowCapacity(tables.valueColumns[2]));
  putInteger(row, 1, node, tables.nodeWidth);
  const auto components = static_cast<std::size_t>(shownComponents(tables.K));
  for (std::size_t k = 0; k < components; ++k) {
    putReal(row, tables.valueColumns[k], record.acceleration[k]);
  }
  endRow(row);
}

void elementRow(OutputWriter& report, const StepTables& tables, int32_t element, float sigma,
                int32_t ind, int32_t slope) {
  // The slope is the last text of the row; IND and slope are written with a width of 1.
  Row row = beginRow(report, rowCapacity(tables.slopeColumn));
  putInteger(row, 1, element, tables.elementWidth);
  putReal(row, tables.sigmaColumn, sigma);
  putInteger(row, tables.indColumn, ind, 1);
  putInteger(row, tables.slopeColumn, slope, 1);
  endRow(row);
}

}  // namespace

std::string headingWithUnit(std::string_view word, std::string_view unit) {
  // Trailing blanks of the unit are dropped: a word "W" with a unit "m   " gives "W (m)".
  return std::string(word) + " (" + std::string(trimTrailing(unit)) + ")";
}

HeadingUnits buildHeadingUnits(const ModelData& model) {
  const std::string length(trimTrailing(model.unitNames[0]));
  HeadingUnits units;
  // Unit 2 over unit 1: unit names "m", "mm2" and "N" give "N/mm2", "m/sec" and "m/sec2".
  units.stressUnit = cutUnit(std::string(trimTrailing(model.unitNames[2])) + "/" +
                             std::string(trimTrailing(model.unitNames[1])));
  units.velocityUnit = cutUnit(length + "/sec");
  units.accelerationUnit = cutUnit(length + "/sec2");
  return units;
}

StepTables prepareStepTables(const ModelData& model, bool isRomanian) {
  const HeadingUnits units = buildHeadingUnits(model);
  StepTables tables;
  tables.texts = &textsFor(isRomanian);
  tables.K = model.dofPerNode;
  tables.nodeWidth = digitWidth(model.nodeCount);
  tables.elementWidth = digitWidth(model.elementCount);
  // The node shift moves all six value columns together, so velocities stay 15 columns right of
  // their displacements.
  const std::size_t nodeShift = columnShift(tables.nodeWidth, kValueColumns[0]);
  for (std::size_t i = 0; i < tables.valueColumns.size(); ++i) {
    tables.valueColumns[i] = kValueColumns[i] + nodeShift;
  }
  // The element shift moves sigma, IND and slope alike: an element width of 10 against column 10
  // gives a shift of 2, so these columns become 12, 30 and 35.
  const std::size_t elementShift = columnShift(tables.elementWidth, kSigmaColumn);
  tables.sigmaColumn = kSigmaColumn + elementShift;
  tables.indColumn = kIndColumn + elementShift;
  tables.slopeColumn = kSlopeColumn + elementShift;

  LineBuilder line;
  placeAt(line, tables.valueColumns[0],
          headingWithUnit(tables.texts->displacements, model.unitNames[0]));
  placeAt(line, tables.valueColumns[3],
          headingWithUnit(tables.texts->velocities, units.velocityUnit));
  tables.motionHeading = lineOf(line);
  tables.componentHeading = componentLine(tables, true);

  // The same builder is reused; clearing it keeps the previous heading from showing through.
  clearLine(line);
  placeAt(line, tables.valueColumns[0],
          headingWithUnit(tables.texts->accelerations, units.accelerationUnit));
  tables.accelerationHeading = lineOf(line);
  tables.accelerationComponents = componentLine(tables, false);

  clearLine(line);
  placeAt(line, 1, kElementWord);
  placeAt(line, tables.sigmaColumn, headingWithUnit(kSigmaWord, units.stressUnit));
  placeAt(line, tables.indColumn, "IND");
  placeAt(line, tables.slopeColumn, tables.texts->slopeWord);
  tables.elementHeading = lineOf(line);
  return tables;
}

void writeStepHeader(OutputWriter& report, const StepTables& tables, int32_t step, float time) {
  LineBuilder line;
  placeAt(line, 1, tables.texts->stepWord);
  // Each piece starts right after the previous one, so the texts join only with the spaces they
  // carry themselves; digitWidth(step) keeps the step number unpadded.
  placeInteger(line, line.length + 1, step, digitWidth(step));
  placeAt(line, line.length + 1, tables.texts->momentWord);
  placeReal(line, line.length + 1, time, FieldKind::PG14_6);
  placeAt(line, line.length + 1, " (sec)");
  // The step line stands between two blank lines.
  appendLine(report, "");
  appendLine(report, finishedLine(line));
  appendLine(report, "");
}

void writeMotionHeading(OutputWriter& report, const StepTables& tables) {
  appendLine(report, tables.motionHeading);
  appendLine(report, tables.componentHeading);
  appendLine(report, "");
}

void writeAccelerationHeading(OutputWriter& report, const StepTables& tables) {
  appendLine(report, "");
  appendLine(report, tables.accelerationHeading);
  appendLine(report, tables.accelerationComponents);
}

void writeElementHeading(OutputWriter& report, const StepTables& tables) {
  appendLine(report, "");
  appendLine(report, tables.elementHeading);
}

void writeMotionRow(OutputWriter& report, const StepTables& tables, int32_t node,
                    const NodeMotionRecord& record) {
  // The public row calls reach the same inlined rows that writeStepBlock writes in its loops.
  motionRow(report, tables, node, record);
}

void writeAccelerationRow(OutputWriter& report, const StepTables& tables, int32_t node,
                          const NodeAccelerationRecord& record) {
  accelerationRow(report, tables, node, record);
}

void writeElementRow(OutputWriter& report, const StepTables& tables, int32_t element, float sigma,
                     int32_t ind, int32_t slope) {
  elementRow(report, tables, element, sigma, ind, slope);
}

void writeStepBlock(OutputWriter& report, const StepTables& tables, const Selection& selection,
                    const StepValues& values) {
  writeStepHeader(report, tables, values.step, values.time);
  const std::vector<int32_t>& nodes = selection.selectedNodes;
  if (!nodes.empty()) {
    writeMotionHeading(report, tables);
    // motion[i] belongs to selectedNodes[i], so the value lists must not be longer than the
    // selections they are paired with; the same holds for accelerations and elements.
    for (std::size_t i = 0; i < values.motion.size(); ++i) {
      motionRow(report, tables, nodes[i], values.motion[i]);
    }
    // Returning here also skips the element table, even when elements are selected.
    if (values.reached < StepReach::acceleration) return;
    writeAccelerationHeading(report, tables);
    for (std::size_t i = 0; i < values.acceleration.size(); ++i) {
      accelerationRow(report, tables, nodes[i], values.acceleration[i]);
    }
  }
  const std::vector<int32_t>& elements = selection.selectedElements;
  // With no nodes selected the block goes straight to this check; the element table needs both a
  // selection and a step that reached elements.
  if (elements.empty() || values.reached < StepReach::elements) return;
  writeElementHeading(report, tables);
  for (std::size_t i = 0; i < values.elements.size(); ++i) {
    const ElementValues& row = values.elements[i];
    elementRow(report, tables, elements[i], row.SIGMA, row.IND, row.SLOPE);
  }
}

}  // namespace tav
