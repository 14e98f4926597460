/*
 * Builds the selection dialog, fills it from the model and the info texts, and runs it modally.
 * The same callback is bound to the two time fields, both lists and the language list. Any change
 * the user makes re-reads every value into the Selection, and into TypedTimes when one is given.
 * List entries hold their numbers as text, and readSelectedNumbers parses them back. It does not
 * use entry positions, because the node list omits nodes that are not offered.
 */
#include "dialogs/selection_dialog.h"

#include <vector>

#include "model/number_format.h"
#include "model/texts.h"
#include "model/typed_numbers.h"

namespace tav {

namespace {

// These are the controls whose user changes refresh the Selection; the buttons only close the
// dialog.
constexpr int kCallbackControls[] = {kStartTimeId, kEndTimeId, kNodeListId, kElementListId,
                                     kLanguageListId};

// An entry shows its number without blanks, so that any 32-bit number is read back whole.
std::string entryText(int32_t number) {
  return formatInt(number, digitWidth(number));
}

void fillList(DialogRecord& dialog, int listId, const std::vector<int32_t>& numbers) {
  // The entry count is set first, because dialogSetText refuses an entry number above it.
  dialogSetInt(dialog, listId, static_cast<int32_t>(numbers.size()), DialogProperty::entryCount);
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    dialogSetText(dialog, listId, entryText(numbers[k]), static_cast<int32_t>(k + 1));
  }
}

// Exactly the offered nodes, in ascending order: no offered node is left out and no entry is
// empty.
std::vector<int32_t> offeredNodes(const ModelData& model) {
  std::vector<int32_t> nodes;
  for (int32_t n = 1; n <= model.nodeCount; ++n) {
    if (isNodeOffered(model, n)) nodes.push_back(n);
  }
  return nodes;
}

std::vector<int32_t> allElements(const ModelData& model) {
  std::vector<int32_t> elements;
  for (int32_t e = 1; e <= model.elementCount; ++e) elements.push_back(e);
  return elements;
}

// The numbers shown by every selected entry of a list, in ascending entry order.
void readSelectedNumbers(const DialogRecord& dialog, int listId, std::vector<int32_t>& numbers) {
  numbers.clear();
  // Counts selected entries from 1 until dialogGetInt returns 0, which means fewer than i are
  // selected.
  for (int32_t i = 1;; ++i) {
    const int32_t entry = dialogGetInt(dialog, listId, i);
    if (entry == 0) break;
    // The number comes from the entry's text: in the node list, entry 3 may show a higher node
    // number.
    numbers.push_back(integerFromText(dialogGetText(dialog, listId, kEntryTextLength, entry)));
  }
}

void fillDialog(DialogRecord& dialog, const ModelData& model, const Selection& selection,
                const InfoTexts& texts) {
  // This depends on selection.isRomanian, which clearSelection has just set, so fillDialog must
  // follow the clear.
  dialogSetText(dialog, kInfoTextId, infoTextFor(texts, selection.isRomanian));
  dialogSetText(dialog, kStartTimeId, kInitialStartTime);
  dialogSetText(dialog, kEndTimeId, texts.ttText);
  fillList(dialog, kNodeListId, offeredNodes(model));
  fillList(dialog, kElementListId, allElements(model));
  dialogSetInt(dialog, kLanguageListId, 2, DialogProperty::entryCount);
  dialogSetText(dialog, kLanguageListId, kEnglishEntry, 1);
  dialogSetText(dialog, kLanguageListId, kRomanianEntry, 2);
  // Entry 1 is English and entry 2 is Romanian, matching the two entries set just above.
  dialogSetInt(dialog, kLanguageListId, selection.isRomanian ? 2 : 1, DialogProperty::currentEntry);
}

}  // namespace

int runSelectionDialog(Selection& selection, const ModelData& model, InfoTexts& texts,
                       const Desktop& desktop, TypedTimes* typed) {
  clearSelection(selection);
  // The info texts are rebuilt from the model on every run, before the dialog is filled with them.
  texts = buildInfoTexts(model);
  DialogRecord dialog;
  dialogInit(dialog, kSelectionTemplateId);
  for (const int controlId : kCallbackControls) {
    dialogSetCallback(dialog, controlId,
                      [&selection, typed](DialogRecord& changed, int, DialogEvent) {
                        selectionCallback(changed, selection, typed);
                      });
  }
  fillDialog(dialog, model, selection, texts);
  // The typed times are seeded with the opening texts, since the callback runs only on a user's
  // change.
  if (typed != nullptr) {
    *typed = {dialogGetText(dialog, kStartTimeId, kTimeTextLength),
              dialogGetText(dialog, kEndTimeId, kTimeTextLength)};
  }
  const int result = dialogRunModal(dialog, desktop);
  // The record is released whatever the result, including -1 when the dialog could not be shown.
  dialogRelease(dialog);
  return result;
}

void selectionCallback(const DialogRecord& dialog, Selection& selection, TypedTimes* typed) {
  const std::string start = dialogGetText(dialog, kStartTimeId, kTimeTextLength);
  const std::string end = dialogGetText(dialog, kEndTimeId, kTimeTextLength);
  // A text with no number at its start reads as 0.
  selection.tStart = timeFromText(start);
  selection.tEnd = timeFromText(end);
  if (typed != nullptr) *typed = {start, end};
  readSelectedNumbers(dialog, kNodeListId, selection.selectedNodes);
  readSelectedNumbers(dialog, kElementListId, selection.selectedElements);
  // The language is taken from the current entry's text, not from its entry number.
  selection.isRomanian = languageIsRomanian(
      dialogGetText(dialog, kLanguageListId, kLanguageNameLength, kCurrentEntry));
}

}  // namespace tav
