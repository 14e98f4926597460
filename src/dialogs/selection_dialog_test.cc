// The selection dialog with a scripted user: what each pass offers and what it reads back.

#include "dialogs/selection_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/text_util.h"
#include "scripted_user.h"

namespace tav {
namespace {

using namespace tav::scripted;

// Nodes 1..nodeCount in the plane; each code row gives a node's two codes.
ModelData planeModel(int32_t nodeCount, std::vector<std::array<int32_t, 3>> codeRows,
                     int32_t valueRows, int32_t elementCount) {
  // The model has two codes per node, all zero unless a code row sets them, so every node is
  // offered for selection until a row leaves it no zero code; nodeCodeRowCount follows the rows
  // given while nodeValueRowCount is set apart, which lets a case make these counts disagree with
  // the nodes actually offered.
  ModelData model;
  model.nodeCount = nodeCount;
  model.nodeCodeRowCount = static_cast<int32_t>(codeRows.size());
  model.nodeValueRowCount = valueRows;
  model.elementCount = elementCount;
  model.dofPerNode = 2;
  model.nodeCodes.assign(static_cast<std::size_t>(nodeCount) * 2, 0);
  for (const auto& [node, first, second] : codeRows) {
    model.nodeCodes[static_cast<std::size_t>(node - 1) * 2] = first;
    model.nodeCodes[static_cast<std::size_t>(node - 1) * 2 + 1] = second;
  }
  // With DT 0.01 and TT 10 the dialog's time fields start at 0 and 10, which is what a pass reads
  // back once the callback has run.
  model.DT = 0.01f;
  model.TT = 10.0f;
  // The model's language is English, so isRomanian stays false unless a pass chooses another entry
  // of the language list.
  model.languageName = padded("English", kLanguageNameLength);
  return model;
}

// One pass of the dialog played by the user; the user and the result.
struct Pass {
  ScriptedUser user;
  int result = 0;
};

// Fails the test when the user met a refusal or left actions unplayed, so a case cannot pass by
// the dialog ending before its script does; the information texts the pass builds are dropped.
Pass playPass(std::vector<Action> actions, Selection& selection, const ModelData& model) {
  Pass pass;
  pass.user.actions.assign(actions.begin(), actions.end());
  InfoTexts texts;
  pass.result = runSelectionDialog(selection, model, texts, scriptedDesktop(pass.user));
  EXPECT_EQ(pass.user.problems, std::vector<std::string>{});
  EXPECT_TRUE(pass.user.actions.empty());
  return pass;
}

// Reads the list as in the first recorded dialog state and drops each entry's trailing blank
// padding, so entries compare with plain numbers.
std::vector<std::string> shownEntries(const Pass& pass, int listId) {
  std::vector<std::string> entries;
  for (const std::string& entry : findControl(pass.user.dialogStates.at(0), listId)->entries) {
    entries.emplace_back(trimTrailing(entry));
  }
  return entries;
}

TEST(SelectionDialog, ReadsBackWhatTheUserLeftInTheControls) {
  struct Case {
    std::string name;
    std::vector<Action> actions;
    int result;
    std::vector<int32_t> nodes;
    std::vector<int32_t> elements;
    float tStart;
    float tEnd;
    bool romanian;
  };
  const Action ok = pressButton(1);
  // Typing 1,5 into the end field gives an end before the start, and the callback reads it back
  // unchanged, with no check of the order. Esc after a language choice returns 2 yet keeps the
  // choice, since the callback wrote it before the dialog closed.
  const Case cases[] = {
      // Without a change the callback never runs: the times keep their earlier values.
      {"OK at once", {ok}, 1, {}, {}, 7.0f, 8.0f, false},
      {"entry clicked twice",
       {toggleShown(kNodeListId, "3"), toggleShown(kNodeListId, "5"), toggleShown(kNodeListId, "3"),
        ok},
       1,
       {5},
       {},
       0.0f,
       10.0f,
       false},
      {"entries picked out of order",
       {toggleShown(kElementListId, "9"), toggleShown(kElementListId, "2"),
        toggleShown(kElementListId, "5"), ok},
       1,
       {},
       {2, 5, 9},
       0.0f,
       10.0f,
       false},
      {"time fields typed, nothing selected",
       {editText(kStartTimeId, "2.5 s"), editText(kEndTimeId, "1,5"), ok},
       1,
       {},
       {},
       2.5f,
       1.0f,
       false},
      {"language chosen, then Esc",
       {chooseEntry(kLanguageListId, 2), pressEscape()},
       2,
       {},
       {},
       0.0f,
       10.0f,
       true},
      {"dialog fails to appear", {failDialog()}, -1, {}, {}, 7.0f, 8.0f, false},
  };
  for (const Case& c : cases) {
    ModelData model = planeModel(6, {}, 0, 12);
    Selection selection;
    // Every case expects these two nodes gone, even when the dialog fails to appear, because each
    // pass empties the lists first; the times 7 and 8 survive only in the cases where the callback
    // never runs.
    selection.selectedNodes = {1, 2};  // left from an earlier pass
    selection.tStart = 7.0f;
    selection.tEnd = 8.0f;
    const Pass pass = playPass(c.actions, selection, model);
    EXPECT_EQ(pass.result, c.result) << c.name;
    EXPECT_EQ(selection.selectedNodes, c.nodes) << c.name;
    EXPECT_EQ(selection.selectedElements, c.elements) << c.name;
    EXPECT_EQ(selection.tStart, c.tStart) << c.name;
    EXPECT_EQ(selection.tEnd, c.tEnd) << c.name;
    EXPECT_EQ(selection.isRomanian, c.romanian) << c.name;
  }
}

// An offered node has at least one zero code: in the first case node 2 has none while nodes 4 and
// 5 have one each, so five nodes are offered against 6 - 3 = 3 from the counts. Toggling each
// listed entry then reads every offered node back, in order.
TEST(SelectionDialog, ListsExactlyTheOfferedNodesAndReadsBackEverySelectedOne) {
  struct Case {
    std::string name;
    ModelData model;
    std::vector<int32_t> offered;
  };
  const Case cases[] = {
      // Code rows of offered nodes: more offered nodes than nodeCount - nodeCodeRowCount.
      {"code rows with a free component",
       planeModel(6, {{2, 1, 1}, {4, 0, 1}, {5, 1, 0}}, 0, 1),
       {1, 3, 4, 5, 6}},
      // Value rows: fewer offered nodes than nodeCount - nodeCodeRowCount + nodeValueRowCount.
      {"value rows", planeModel(3, {{2, 1, 1}}, 2, 1), {1, 3}},
      {"no node free", planeModel(2, {{1, 1, 1}, {2, 7, 7}}, 0, 1), {}},
  };
  for (const Case& c : cases) {
    ModelData model = c.model;
    std::vector<Action> actions;
    std::vector<std::string> texts;
    for (const int32_t node : c.offered) {
      texts.push_back(std::to_string(node));
      actions.push_back(toggleShown(kNodeListId, texts.back()));
    }
    actions.push_back(pressButton(1));
    Selection selection;
    const Pass pass = playPass(actions, selection, model);
    EXPECT_EQ(shownEntries(pass, kNodeListId), texts) << c.name;
    EXPECT_EQ(selection.selectedNodes, c.offered) << c.name;
  }
}

// Six-digit numbers must fit the list entries and come back whole; picked as 100000 then 99999,
// they are read back in ascending order.
TEST(SelectionDialog, NumbersAbove99999TravelThroughTheListsExactly) {
  ModelData model = planeModel(100000, {}, 0, 123456);
  Selection selection;
  const Pass pass = playPass({toggleEntry(kNodeListId, 100000), toggleEntry(kNodeListId, 99999),
                              toggleEntry(kElementListId, 123456), pressButton(1)},
                             selection, model);
  EXPECT_EQ(selection.selectedNodes, (std::vector<int32_t>{99999, 100000}));
  EXPECT_EQ(selection.selectedElements, (std::vector<int32_t>{123456}));
}

// Exercises the dialog facility on its own: values placed by the program, counts that limit
// entries, and which changes reach a callback.
TEST(DialogFacility, PlacedValuesAndUserActions) {
  DialogRecord dialog;
  ASSERT_TRUE(dialogInit(dialog, kSelectionTemplateId));
  std::vector<std::string> calls;
  dialogSetCallback(dialog, kElementListId, [&calls](DialogRecord&, int id, DialogEvent event) {
    calls.push_back(std::to_string(id) +
                    (event == DialogEvent::selectionChanged ? " selection" : ""));
  });
  // Values the run places never call back; entries above the count are refused.
  EXPECT_TRUE(dialogSetInt(dialog, kElementListId, 3, DialogProperty::entryCount));
  EXPECT_TRUE(dialogSetText(dialog, kElementListId, "c", 3));
  EXPECT_FALSE(dialogSetText(dialog, kElementListId, "d", 4));
  EXPECT_TRUE(dialogSetInt(dialog, kLanguageListId, 2, DialogProperty::entryCount));
  // A current entry beyond the two entries is not taken, so the list stays at entry 0.
  dialogSetInt(dialog, kLanguageListId, 3, DialogProperty::currentEntry);
  EXPECT_EQ(findControl(dialog, kLanguageListId)->currentEntry, 0);
  EXPECT_EQ(calls, std::vector<std::string>{});
  // Read with length 4, entry 3's text comes back padded with blanks to that length.
  EXPECT_EQ(dialogGetText(dialog, kElementListId, 4, 3), "c   ");

  ScriptedUser user;
  user.actions = {toggleEntry(kElementListId, 3), toggleEntry(kElementListId, 1),
                  pressButton(kCancelButtonId)};
  // Each toggle by the user calls back once. Afterwards dialogGetInt with an index gives the
  // selected entries in ascending order, 1 then 3, and 0 past the last one.
  EXPECT_EQ(dialogRunModal(dialog, scriptedDesktop(user)), kCancelButtonId);
  EXPECT_EQ(calls, (std::vector<std::string>{"1003 selection", "1003 selection"}));
  EXPECT_EQ(dialogGetInt(dialog, kElementListId, 1), 1);
  EXPECT_EQ(dialogGetInt(dialog, kElementListId, 2), 3);
  EXPECT_EQ(dialogGetInt(dialog, kElementListId, 3), 0);
  // Fewer entries drop the selection of those removed.
  dialogSetInt(dialog, kElementListId, 2, DialogProperty::entryCount);
  EXPECT_EQ(dialogGetInt(dialog, kElementListId, 2), 0);

  // The monitor's Cancel button is hidden: only Esc gives its result.
  ASSERT_TRUE(dialogInit(dialog, kProgressTemplateId));
  // The press on the hidden button is recorded as a problem and has no effect, so the Esc that
  // follows ends the run.
  user.actions = {pressButton(kCancelButtonId), pressEscape()};
  EXPECT_EQ(dialogRunModal(dialog, scriptedDesktop(user)), kCancelButtonId);
  ASSERT_EQ(user.problems.size(), 1u);
  EXPECT_EQ(user.problems[0].rfind("dialog 105 refused press button 2", 0), 0u);
}

}  // namespace
}  // namespace tav
