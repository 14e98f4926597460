#pragma once
// The dialog facility: a dialog as a plain record of controls and their values, built from a
// template, filled and read by the run, drawn by a front end. The front end turns the user's keys
// and clicks into the user actions at the end of this file; only those run the callbacks.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/desktop.h"
#include "dialogs/dialog_templates.h"

namespace tav {

struct DialogRecord;

/// What a user did to a control.
enum class DialogEvent { textChanged, selectionChanged };

/// The integer properties of a control.
enum class DialogProperty { entryCount, currentEntry, rangeMin, rangeMax, position };

/// Entry arguments of dialogSetText and dialogGetText besides an entry number 1, 2, ...
inline constexpr int32_t kNoEntry = 0;        ///< the control's own text
inline constexpr int32_t kCurrentEntry = -1;  ///< the current entry of a drop-down list

/// Largest range end of a progress bar: the bar keeps its range ends in 16 bits.
inline constexpr int32_t kProgressRangeLimit = 65535;

/// Called on a user's change of the control it is bound to, with the control's id.
using DialogCallback = std::function<void(DialogRecord& dialog, int controlId, DialogEvent event)>;

/// One control and its values.
struct DialogControl {
  const ControlTemplate* layout = nullptr;
  std::string text;
  std::vector<std::string> entries;      ///< list, drop-down list: entry k at index k - 1
  std::vector<int32_t> selectedEntries;  ///< list: the selected entry numbers, ascending
  int32_t currentEntry = 0;              ///< drop-down list: 0 when none is current
  int32_t rangeMin = 0;                  ///< progress bar
  int32_t rangeMax = 100;
  int32_t position = 0;  ///< a position beyond rangeMax shows a full bar
  DialogCallback callback;
};

/// One dialog: its template, controls, result (the id of the button that closed it) and, while
/// it is shown, the desktop that shows it.
struct DialogRecord {
  const DialogTemplate* layout = nullptr;
  std::vector<DialogControl> controls;
  int result = 1;
  bool shown = false;
  bool closeRequested = false;  ///< a button closed the modal dialog
  const Desktop* desktop = nullptr;
};

/// Builds the controls of a template: texts empty (captions from the template), lists without
/// entries, progress bars at 0..100, position 0. False for an unknown template.
bool dialogInit(DialogRecord& dialog, int templateId);

/// Binds a callback to the control's change of text (edit field) or of selection (lists).
void dialogSetCallback(DialogRecord& dialog, int controlId, DialogCallback callback);

/// Sets the control's text, or with entry k >= 1 the text of entry k (refused above entryCount).
bool dialogSetText(DialogRecord& dialog, int controlId, std::string_view text,
                   int32_t entry = kNoEntry);

/// Sets an integer property: entryCount (new entries empty and unselected), currentEntry (none
/// when out of range), or the progress bar's rangeMin, rangeMax (kept within 0..65535), position.
bool dialogSetInt(DialogRecord& dialog, int controlId, int32_t value, DialogProperty property);

/// The control's text, entry k's text, or with kCurrentEntry the current entry's text;
/// blank-padded or cut to `length`.
std::string dialogGetText(const DialogRecord& dialog, int controlId, std::size_t length,
                          int32_t entry = kNoEntry);

/// The entry number of the i-th selected entry of a list in ascending order; 0 when fewer than i
/// entries are selected.
int32_t dialogGetInt(const DialogRecord& dialog, int controlId, int32_t i);

/// Shows the dialog until a button closes it; returns that button's id, or -1 when the dialog
/// could not be shown.
int dialogRunModal(DialogRecord& dialog, const Desktop& desktop);

/// Shows the dialog and returns at once; values set afterwards reach the screen at once.
void dialogShowModeless(DialogRecord& dialog, const Desktop& desktop);

/// Removes a shown dialog from the screen.
void dialogClose(DialogRecord& dialog);

/// Frees the controls; the record may be initialised again.
void dialogRelease(DialogRecord& dialog);

/// The control with this id; nullptr when there is none.
const DialogControl* findControl(const DialogRecord& dialog, int controlId);
DialogControl* findControl(DialogRecord& dialog, int controlId);

// User actions, for front ends. Each acts only on a shown dialog and returns false when refused.

/// The user replaced the text of an edit field.
bool dialogUserEditText(DialogRecord& dialog, int controlId, std::string_view text);
/// The user clicked entry k of a list, selecting it or taking its selection back.
bool dialogUserToggleEntry(DialogRecord& dialog, int controlId, int32_t entry);
/// The user set a list's whole selection at once (a range or every entry): `entries` ascending,
/// each within the list; the callback runs once.
bool dialogUserSetSelection(DialogRecord& dialog, int controlId, std::vector<int32_t> entries);
/// The user picked entry k of a drop-down list.
bool dialogUserChooseEntry(DialogRecord& dialog, int controlId, int32_t entry);
/// The user pressed a visible push button: its id becomes the result and the dialog closes.
bool dialogUserPressButton(DialogRecord& dialog, int buttonId);
/// Esc or the title bar's close box: the same as the button with id 2.
bool dialogUserCancel(DialogRecord& dialog);

}  // namespace tav
