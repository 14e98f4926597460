/*
 * Tracks, for each selected series, the maximum, the minimum and the largest absolute value over
 * the steps, then prints them as fixed-column text. makePeakTable sizes one SeriesPeaks per
 * series. observePeaks then folds each step into those entries through forEachSeriesValue and
 * observe, and writePeakTable prints them at the end. startPeaks joins the three into an
 * OutputFeed around one shared PeakTable. The table must exist before the first step, steps arrive
 * in order, and writing comes last. One Layout, computed once from the step numbers' width, places
 * both headings and rows so the columns line up.
 */
#include "outputs/peaks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/number_format.h"
#include "model/texts.h"
#include "report/line_builder.h"
#include "report/step_tables.h"

namespace tav {

namespace {

// Columns: the number, the component, then three groups of value, step and time.
constexpr std::size_t kComponentColumn = 12;
// The maximum group starts here; the minimum and largest absolute groups follow, each groupWidth
// further right.
constexpr std::size_t kFirstGroupColumn = 18;
// The step field starts this many columns after a group's start.
constexpr std::size_t kValueWidth = 15;

// The first number is always taken because found is false; after that only a strictly beyond value
// replaces the stored one, so an equal later value keeps the earlier step and time.
void take(Extreme& extreme, float value, int32_t step, float time, bool beyond) {
  if (!extreme.found || beyond) extreme = Extreme{value, step, time, true};
}

void observe(SeriesPeaks& peaks, float value, int32_t step, float time) {
  if (std::isnan(value)) {
    // The post-increment tests the old count, so only the first value that is not a number records
    // its step; such values never reach the extremes, while infinite values are not filtered here.
    if (peaks.notNumbers++ == 0) peaks.firstNotNumberStep = step;
    return;
  }
  // The three checks are independent, so one value may update several extremes: after 2 and -5 the
  // maximum is 2, the minimum and largest absolute are -5; a later 5 becomes the maximum but
  // leaves largest absolute at -5, since 5 is not beyond 5.
  take(peaks.maximum, value, step, time, value > peaks.maximum.value);
  take(peaks.minimum, value, step, time, value < peaks.minimum.value);
  take(peaks.largestAbsolute, value, step, time,
       std::fabs(value) > std::fabs(peaks.largestAbsolute.value));
}

// Column geometry shared by writeHeadings and writeRow so headings sit over their values.
struct Layout {
  const LanguageTexts* texts;
  // Width of the step field, never narrower than the step heading.
  int stepWidth;
  // Value, step field, two spaces, time: with stepWidth 4 this is 15 + 4 + 2 + 15 = 36.
  std::size_t groupWidth;
  bool notNumbers;  ///< some series met values that are not a number: a column tells them
};

// Group 3 is the column past the three groups, used for the not-a-number count; with groupWidth 36
// the groups start at 18, 54 and 90, and that column at 126.
std::size_t groupColumn(const Layout& layout, int group) {
  return kFirstGroupColumn + static_cast<std::size_t>(group) * layout.groupWidth;
}

// Writes a blank line, the title line, then one heading line; components false leaves out the
// component heading for the element section.
void writeHeadings(OutputWriter& out, const Layout& layout, std::string_view title,
                   std::string_view itemWord, bool components) {
  appendLine(out, "");
  LineBuilder line;
  clearLine(line);
  placeAt(line, 1, title);
  appendLine(out, finishedLine(line));
  clearLine(line);
  placeAt(line, 1, itemWord);
  if (components) placeAt(line, kComponentColumn, layout.texts->componentWord);
  const std::string_view names[] = {layout.texts->maximumWord, layout.texts->minimumWord,
                                    layout.texts->largestAbsoluteWord};
  for (int group = 0; group < 3; ++group) {
    const std::size_t column = groupColumn(layout, group);
    placeAt(line, column, names[group]);
    placeAt(line, column + kValueWidth, layout.texts->stepColumn);
    // The time field starts two columns past the end of the step field, matching writeRow.
    placeAt(line, column + kValueWidth + static_cast<std::size_t>(layout.stepWidth) + 2,
            layout.texts->timeColumn);
  }
  // This column appears in every section once any series of any quantity met a value that is not a
  // number.
  if (layout.notNumbers) placeAt(line, groupColumn(layout, 3), layout.texts->notNumberColumn);
  appendLine(out, finishedLine(line));
}

// An extreme not yet found, as in a series that only met values that are not a number, leaves its
// group blank.
void writeRow(OutputWriter& out, const Layout& layout, int32_t item, int itemWidth,
              std::string_view component, const SeriesPeaks& peaks) {
  LineBuilder line;
  clearLine(line);
  placeAt(line, 1, formatInt(item, itemWidth));
  placeAt(line, kComponentColumn, component);
  const Extreme* extremes[] = {&peaks.maximum, &peaks.minimum, &peaks.largestAbsolute};
  for (int group = 0; group < 3; ++group) {
    const Extreme& extreme = *extremes[group];
    if (!extreme.found) continue;
    const std::size_t column = groupColumn(layout, group);
    placeAt(line, column, trimmedNumber(extreme.value, FieldKind::G14_7));
    placeAt(line, column + kValueWidth, formatInt(extreme.step, layout.stepWidth));
    placeAt(line, column + kValueWidth + static_cast<std::size_t>(layout.stepWidth) + 2,
            trimmedNumber(extreme.time, FieldKind::PG14_6));
  }
  if (peaks.notNumbers > 0) {
    // Written as the count, a comma, then the step of the first such value.
    placeAt(line, groupColumn(layout, 3),
            std::to_string(peaks.notNumbers) + ", " + std::to_string(peaks.firstNotNumberStep));
  }
  appendLine(out, finishedLine(line));
}

bool metNotNumbers(const PeakTable& table) {
  for (const std::vector<SeriesPeaks>& series : table.series) {
    for (const SeriesPeaks& peaks : series) {
      if (peaks.notNumbers > 0) return true;
    }
  }
  return false;
}

// Rows go node by node and component by component, reading series[n * K + c], the same order in
// which forEachSeriesValue numbers node series.
void writeNodeSection(OutputWriter& out, const Layout& layout, std::string_view title,
                      const std::vector<SeriesPeaks>& series, const ModelData& model,
                      const Selection& selection, int K) {
  writeHeadings(out, layout, title, layout.texts->nodeWord, true);
  const auto k = static_cast<std::size_t>(K);
  for (std::size_t n = 0; n < selection.selectedNodes.size(); ++n) {
    for (std::size_t c = 0; c < k; ++c) {
      // The item width comes from the digits of the model's node count, so all node numbers take
      // one width.
      writeRow(out, layout, selection.selectedNodes[n], digitWidth(model.nodeCount),
               kComponentNames[c], series[n * k + c]);
    }
  }
}

}  // namespace

// Each node quantity gets selected nodes times K series and sigma one per selected element; two
// nodes with K 3 give six series for each node quantity.
PeakTable makePeakTable(const ModelData& model, const Selection& selection) {
  PeakTable table;
  table.K = shownComponents(model.dofPerNode);
  const std::size_t nodeSeries = selection.selectedNodes.size() * static_cast<std::size_t>(table.K);
  for (Quantity quantity : {Quantity::displacement, Quantity::velocity, Quantity::acceleration}) {
    table.series[static_cast<std::size_t>(quantity)].resize(nodeSeries);
  }
  table.series[static_cast<std::size_t>(Quantity::sigma)].resize(selection.selectedElements.size());
  return table;
}

void observePeaks(PeakTable& table, const StepValues& values) {
  // A step that brought no values is not counted and moves neither the first nor the last step.
  if (!broughtValues(values)) return;
  if (table.steps == 0) {
    table.firstStep = values.step;
    table.firstTime = values.time;
  }
  ++table.steps;
  table.lastStep = values.step;
  table.lastTime = values.time;
  // The step's series indexes address the vectors sized by makePeakTable, so the step's nodes and
  // elements are expected in selection order.
  forEachSeriesValue(values, table.K, [&](Quantity quantity, std::size_t series, float value) {
    observe(table.series[static_cast<std::size_t>(quantity)][series], value, values.step,
            values.time);
  });
}

void writePeakTable(OutputWriter& out, const PeakTable& table, const ModelData& model,
                    const Selection& selection) {
  const LanguageTexts& texts = textsFor(selection.isRomanian);
  // With no reported step only one line is written.
  if (table.steps == 0) {
    appendLine(out, texts.peaksNoStep);
    return;
  }
  // The step field takes the wider of the first and last step numbers.
  const int stepWidth = std::max(digitWidth(table.firstStep), digitWidth(table.lastStep));
  const int stepColumnWidth = std::max(stepWidth, static_cast<int>(texts.stepColumn.size()));
  const Layout layout{&texts, stepColumnWidth,
                      kValueWidth + static_cast<std::size_t>(stepColumnWidth) + 2 + kValueWidth,
                      metNotNumbers(table)};
  // The title line reads the title, the first step, the word for "to", the last step, then the
  // same span in seconds in parentheses.
  appendLine(out, std::string(texts.peaksTitle) + std::to_string(table.firstStep) +
                      std::string(texts.peaksTo) + std::to_string(table.lastStep) + " (" +
                      trimmedNumber(table.firstTime, FieldKind::PG14_6) +
                      std::string(texts.peaksTo) +
                      trimmedNumber(table.lastTime, FieldKind::PG14_6) + " sec)");
  const HeadingUnits units = buildHeadingUnits(model);
  if (!selection.selectedNodes.empty()) {
    // series[0] to series[2] follow the Quantity order; displacement takes the model's first unit
    // name, velocity and acceleration the derived units.
    writeNodeSection(out, layout, headingWithUnit(texts.displacements, model.unitNames[0]),
                     table.series[0], model, selection, table.K);
    writeNodeSection(out, layout, headingWithUnit(texts.velocities, units.velocityUnit),
                     table.series[1], model, selection, table.K);
    writeNodeSection(out, layout, headingWithUnit(texts.accelerations, units.accelerationUnit),
                     table.series[2], model, selection, table.K);
  }
  if (!selection.selectedElements.empty()) {
    // Element rows have no component heading and pass an empty component.
    writeHeadings(out, layout, headingWithUnit(kSigmaWord, units.stressUnit), kElementWord, false);
    for (std::size_t e = 0; e < selection.selectedElements.size(); ++e) {
      writeRow(out, layout, selection.selectedElements[e], digitWidth(model.elementCount), "",
               table.series[3][e]);
    }
  }
}

}  // namespace tav

namespace tav {

// The watched steps, the shared gathering and the writer go unused; the writing lambda holds run
// by reference, so run must outlive the feed until the table is written.
OutputFeed startPeaks(const OutputRun& run, std::span<const int32_t>, SharedGathering&,
                      OutputWriter&) {
  return gatheredFeed(std::make_shared<PeakTable>(makePeakTable(run.model, run.selection)),
                      observePeaks, [&run](OutputWriter& out, const PeakTable& table) {
                        writePeakTable(out, table, run.model, run.selection);
                      });
}

}  // namespace tav
