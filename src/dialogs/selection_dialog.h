#pragma once
// The selection dialog: nodes, elements, the time window and the language of the report, chosen
// in the dialog of template 101 and read back into the Selection as the user changes them.

#include <cstddef>

#include "dialogs/desktop.h"
#include "dialogs/dialog_facility.h"
#include "model/info_texts.h"
#include "model/model_data.h"
#include "model/selection.h"
#include "model/selection_checks.h"

namespace tav {

/// Length in which a list entry's number is read back: room for every 32-bit number.
inline constexpr std::size_t kEntryTextLength = 11;

/// Length in which a time field's text is read back.
inline constexpr std::size_t kTimeTextLength = 40;

/// One pass of the dialog: empties the selection's lists, builds the information texts into
/// `texts`, fills the dialog (in the selection's language) and shows it. Returns 1 for OK, 2 for
/// Cancel (also Esc and the close box) and -1 when the dialog could not be shown.
int runSelectionDialog(Selection& selection, const ModelData& model, InfoTexts& texts,
                       const Desktop& desktop, TypedTimes* typed = nullptr);

/// Reads all five controls of the dialog back into the selection (lists, times and language),
/// whichever of them changed, and the time fields' texts into `typed` when given, for the checks
/// that read them whole. Before the first change `typed` holds the fields' first texts.
void selectionCallback(const DialogRecord& dialog, Selection& selection,
                       TypedTimes* typed = nullptr);

}  // namespace tav
