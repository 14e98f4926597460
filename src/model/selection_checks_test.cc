/*
 * Tests checkSelection's refusals, corrections and notes, and echoSelection's console lines.
 * RecordingConsole collects what either function writes. modelWithDuration builds a model with the
 * given TT, 120 nodes and 7 elements.
 */
#include "model/selection_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav {
namespace {

// A console that records its lines.
struct RecordingConsole {
  std::vector<std::string> lines;

  // The sink holds a pointer to the console, so the console must outlive every call made through
  // it.
  LineSink sink() {
    return [this](std::string_view line) { lines.emplace_back(line); };
  }
};

// The counts fix the echo widths: 120 nodes give 3 places and 7 elements give 1.
ModelData modelWithDuration(float tt) {
  ModelData model;
  model.TT = tt;
  model.DT = 0.01f;
  model.nodeCount = 120;
  model.elementCount = 7;
  return model;
}

TEST(CheckSelection, RefusesAnEmptySelectionOrALateStart) {
  const ModelData model = modelWithDuration(10.0f);
  struct Case {
    std::vector<int32_t> nodes;
    float tStart;
    std::string refusal;
    std::size_t notes;  // the negative-start note comes before a late-start refusal only
  };
  // The case with an empty selection and a start of -5 expects no notes: the empty check refuses
  // before the start is clamped.
  const Case cases[] = {
      {{}, -5.0f, "TAV: ERROR|No NODE or ELEMENT have been selected", 0},
      {{}, 0.0f, "TAV: ERROR|No NODE or ELEMENT have been selected", 0},
      {{5}, 10.0f, "RUV: Message| tStart must be less than TT (End Time)!", 0},
      {{5}, 11.0f, "RUV: Message| tStart must be less than TT (End Time)!", 0},
  };
  for (const Case& c : cases) {
    RecordingConsole console;
    Selection selection;
    selection.selectedNodes = c.nodes;
    selection.tStart = c.tStart;
    const std::optional<SelectionRefusal> refusal =
        checkSelection(selection, model, console.sink());
    ASSERT_TRUE(refusal.has_value()) << c.refusal;
    EXPECT_EQ(std::string(refusal->title) + "|" + std::string(refusal->text), c.refusal);
    EXPECT_EQ(console.lines.size(), c.notes);
  }
}

TEST(CheckSelection, CorrectsANegativeStartAndAnEndBeyondTT) {
  const ModelData model = modelWithDuration(10.0f);
  RecordingConsole console;
  Selection selection;
  selection.selectedElements = {3};
  selection.tStart = -1.5f;
  selection.tEnd = 12.0f;
  EXPECT_FALSE(checkSelection(selection, model, console.sink()).has_value());
  EXPECT_EQ(selection.tStart, 0.0f);
  EXPECT_EQ(selection.tEnd, 10.0f);
  // The notes show the formats: PE10_3 for tEnd and PE16_6 for TT, with the exact blanks between
  // each note's pieces.
  EXPECT_EQ(console.lines,
            (std::vector<std::string>{
                " * tStart can not be <0.", "  It has been set: tStart = 0.0 (Minimum Time).",
                " * tEnd = 1.200E+01 can not be > TT =    1.000000E+01(Response Time).",
                " It has been set: tEnd = 1.000E+01 (TT)."}));
}

TEST(CheckSelection, AcceptsAnEndAtTTOrBeforeTheStartWithoutNotes) {
  const ModelData model = modelWithDuration(10.0f);
  // An end of 2 before a start of 5 passes here, because checkSelection does not compare the start
  // with the end.
  for (float tEnd : {10.0f, 2.0f}) {
    RecordingConsole console;
    Selection selection;
    selection.selectedNodes = {5};
    selection.tStart = 5.0f;
    selection.tEnd = tEnd;
    EXPECT_FALSE(checkSelection(selection, model, console.sink()).has_value());
    EXPECT_EQ(selection.tEnd, tEnd);
    EXPECT_TRUE(console.lines.empty());
  }
}

TEST(EchoSelection, ListsNumbersInTheWidthOfTheModelsCounts) {
  ModelData model = modelWithDuration(10.0f);
  const InfoTexts texts = buildInfoTexts(model);
  Selection selection;
  selection.selectedNodes = {5, 12, 120};
  RecordingConsole console;
  echoSelection(selection, model, texts, console.sink());
  // The first two lines are the information text split at its CR LF. "None" carries no trailing
  // blank, while the number line ends with one.
  EXPECT_EQ(console.lines,
            (std::vector<std::string>{
                " Motion History is calculated with:", " Time Step DT = 0.01 up to time TT = 10.",
                "", " Selected Nodes:", "  5  12 120 ", " Selected Elements:", "None"}));
  selection = Selection{};
  selection.isRomanian = true;
  // With 7 elements the numbers take one place each, so {3, 7} gives "3 7 ".
  selection.selectedElements = {3, 7};
  RecordingConsole romanian;
  echoSelection(selection, model, texts, romanian.sink());
  // Skips the two information lines and the blank line, leaving the Romanian lists and their
  // "none" word.
  EXPECT_EQ(std::vector<std::string>(romanian.lines.begin() + 3, romanian.lines.end()),
            (std::vector<std::string>{" Noduri selectate:", "Nici unul",
                                      " Elemente selectate:", "3 7 "}));
  EXPECT_EQ(romanian.lines[0], " Istoria miscarii este calculata cu:");
}

}  // namespace
}  // namespace tav
