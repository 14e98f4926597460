/*
 * Keeps the state of dialogs built from templates and lets both the program and the user change
 * it. dialogInit makes one DialogControl per control of the template, the dialogSet and dialogGet
 * functions read and change texts, list entries and progress values, and the dialogUser functions,
 * which the front end calls while a dialog is shown, apply the user's actions and fire the control
 * callbacks. dialogRunModal and dialogShowModeless bind a record to a Desktop and mark it shown;
 * changes reach the screen only while it is, and dialogClose and dialogRelease undo the binding.
 * List entries count from 1, with 0 meaning none, and a button press only records a result and a
 * close request, leaving the closing to the front end.
 */
#include "dialogs/dialog_facility.h"

#include <algorithm>
#include <utility>

#include "model/text_util.h"

namespace tav {

namespace {

bool isList(const DialogControl& control) {
  return control.layout->kind == ControlKind::listBox ||
         control.layout->kind == ControlKind::dropDownList;
}

bool isKind(const DialogControl* control, ControlKind kind) {
  return control != nullptr && control->layout->kind == kind;
}

// Entry 1 is entries[0]; 0, negative numbers and numbers past the end are not entries.
bool hasEntry(const DialogControl& control, int32_t entry) {
  return entry >= 1 && static_cast<std::size_t>(entry) <= control.entries.size();
}

// Values set while the dialog is shown reach the screen at once.
void redraw(const DialogRecord& dialog, int controlId) {
  if (dialog.shown && dialog.desktop != nullptr && dialog.desktop->updateControl) {
    dialog.desktop->updateControl(dialog, controlId);
  }
}

// The callback gets the control's id from its layout, not the control itself.
void notify(DialogRecord& dialog, DialogControl& control, DialogEvent event) {
  // A copy: the callback may change the record it is bound to.
  const DialogCallback callback = control.callback;
  if (callback) callback(dialog, control.layout->id, event);
}

// Negative counts become 0, and new entries are empty texts. Shrinking drops selections and a
// current entry that no longer exist: 5 entries, selection {2, 5} and current 4, set to 3, leave
// selection {2} and current 0.
void setEntryCount(DialogControl& control, int32_t count) {
  const auto size = static_cast<std::size_t>(std::max(count, 0));
  control.entries.resize(size);
  std::erase_if(control.selectedEntries, [&](int32_t entry) { return !hasEntry(control, entry); });
  if (!hasEntry(control, control.currentEntry)) control.currentEntry = 0;
}

// Returns whether the property applies to the control's kind. An invalid current entry still
// succeeds, storing 0. Range ends are clamped to 0..kProgressRangeLimit but not checked against
// each other, and the position is stored as given.
bool setProperty(DialogControl& control, int32_t value, DialogProperty property) {
  const bool list = isList(control);
  const bool bar = control.layout->kind == ControlKind::progressBar;
  switch (property) {
    case DialogProperty::entryCount:
      if (list) setEntryCount(control, value);
      return list;
    case DialogProperty::currentEntry:
      if (control.layout->kind != ControlKind::dropDownList) return false;
      control.currentEntry = hasEntry(control, value) ? value : 0;
      return true;
    case DialogProperty::rangeMin:
      if (bar) control.rangeMin = std::clamp(value, 0, kProgressRangeLimit);
      return bar;
    case DialogProperty::rangeMax:
      if (bar) control.rangeMax = std::clamp(value, 0, kProgressRangeLimit);
      return bar;
    case DialogProperty::position:
      if (bar) control.position = value;
      return bar;
  }
  return false;
}

}  // namespace

// Releasing first closes and empties a reused record, so an unknown template leaves it empty and
// returns false. Each control points at its ControlTemplate in the template, which must therefore
// outlive the record.
bool dialogInit(DialogRecord& dialog, int templateId) {
  dialogRelease(dialog);
  const DialogTemplate* layout = findDialogTemplate(templateId);
  if (layout == nullptr) return false;
  dialog.layout = layout;
  for (const ControlTemplate& control : layout->controls) {
    DialogControl made;
    made.layout = &control;
    made.text = std::string(control.text);
    dialog.controls.push_back(std::move(made));
  }
  return true;
}

// An unknown id is ignored without a sign.
void dialogSetCallback(DialogRecord& dialog, int controlId, DialogCallback callback) {
  if (DialogControl* control = findControl(dialog, controlId))
    control->callback = std::move(callback);
}

// kNoEntry sets the control's own text on any kind; a numbered entry works only on a list that has
// it. The control is redrawn only on success.
bool dialogSetText(DialogRecord& dialog, int controlId, std::string_view text, int32_t entry) {
  DialogControl* control = findControl(dialog, controlId);
  if (control == nullptr) return false;
  if (entry == kNoEntry) {
    control->text = std::string(text);
  } else if (isList(*control) && hasEntry(*control, entry)) {
    control->entries[static_cast<std::size_t>(entry - 1)] = std::string(text);
  } else {
    return false;
  }
  redraw(dialog, controlId);
  return true;
}

bool dialogSetInt(DialogRecord& dialog, int controlId, int32_t value, DialogProperty property) {
  DialogControl* control = findControl(dialog, controlId);
  if (control == nullptr || !setProperty(*control, value, property)) return false;
  redraw(dialog, controlId);
  return true;
}

// Every path, including an unknown control or a missing entry, returns the text padded to length.
// kCurrentEntry resolves to currentEntry, so a list with none gives padded empty text.
std::string dialogGetText(const DialogRecord& dialog, int controlId, std::size_t length,
                          int32_t entry) {
  const DialogControl* control = findControl(dialog, controlId);
  if (control == nullptr) return padded("", length);
  if (entry == kNoEntry) return padded(control->text, length);
  if (entry == kCurrentEntry) entry = control->currentEntry;
  if (!hasEntry(*control, entry)) return padded("", length);
  return padded(control->entries[static_cast<std::size_t>(entry - 1)], length);
}

// Returns the i-th selected entry, counting from 1, or 0 when the control or that selection does
// not exist.
int32_t dialogGetInt(const DialogRecord& dialog, int controlId, int32_t i) {
  const DialogControl* control = findControl(dialog, controlId);
  if (control == nullptr || i < 1 ||
      static_cast<std::size_t>(i) > control->selectedEntries.size()) {
    return 0;
  }
  return control->selectedEntries[static_cast<std::size_t>(i - 1)];
}

// Returns -1 without a template, without runModal, or when the dialog could not appear; otherwise
// the result a button press or a cancel stored. The Desktop is referenced only for the length of
// this call.
int dialogRunModal(DialogRecord& dialog, const Desktop& desktop) {
  if (dialog.layout == nullptr || !desktop.runModal) return -1;
  dialog.desktop = &desktop;
  dialog.shown = true;
  dialog.closeRequested = false;
  const bool appeared = desktop.runModal(dialog);
  dialog.shown = false;
  dialog.desktop = nullptr;
  return appeared ? dialog.result : -1;
}

// A modeless dialog stays bound to the Desktop after this returns, so that Desktop must outlive it
// until dialogClose.
void dialogShowModeless(DialogRecord& dialog, const Desktop& desktop) {
  if (dialog.layout == nullptr || !desktop.showModeless) return;
  dialog.desktop = &desktop;
  dialog.shown = true;
  dialog.closeRequested = false;
  if (!desktop.showModeless(dialog)) {
    dialog.shown = false;
    dialog.desktop = nullptr;
  }
}

// Closing a dialog that is not shown does nothing.
void dialogClose(DialogRecord& dialog) {
  if (!dialog.shown) return;
  if (dialog.desktop != nullptr && dialog.desktop->closeDialog) dialog.desktop->closeDialog(dialog);
  dialog.shown = false;
  dialog.desktop = nullptr;
}

// Resets every field, callbacks and result included.
void dialogRelease(DialogRecord& dialog) {
  dialogClose(dialog);
  dialog = DialogRecord{};
}

// kNoControlId never matches; when ids repeat, the first control wins.
const DialogControl* findControl(const DialogRecord& dialog, int controlId) {
  if (controlId == kNoControlId) return nullptr;
  for (const DialogControl& control : dialog.controls) {
    if (control.layout->id == controlId) return &control;
  }
  return nullptr;
}

// The non-const overload reuses the const search.
DialogControl* findControl(DialogRecord& dialog, int controlId) {
  return const_cast<DialogControl*>(findControl(std::as_const(dialog), controlId));
}

// Every user action is refused unless the dialog is shown and the control has the right kind. The
// callback runs after the change, so it sees the new text.
bool dialogUserEditText(DialogRecord& dialog, int controlId, std::string_view text) {
  DialogControl* control = findControl(dialog, controlId);
  if (!dialog.shown || !isKind(control, ControlKind::editField)) return false;
  control->text = std::string(text);
  notify(dialog, *control, DialogEvent::textChanged);
  return true;
}

bool dialogUserToggleEntry(DialogRecord& dialog, int controlId, int32_t entry) {
  DialogControl* control = findControl(dialog, controlId);
  if (!dialog.shown || !isKind(control, ControlKind::listBox) || !hasEntry(*control, entry)) {
    return false;
  }
  auto& selected = control->selectedEntries;
  // lower_bound keeps the selection ascending as it toggles: entry 3 on {1, 4} gives {1, 3, 4},
  // and toggling 3 again gives back {1, 4}.
  const auto at = std::lower_bound(selected.begin(), selected.end(), entry);
  if (at != selected.end() && *at == entry) {
    selected.erase(at);
  } else {
    selected.insert(at, entry);
  }
  notify(dialog, *control, DialogEvent::selectionChanged);
  return true;
}

bool dialogUserSetSelection(DialogRecord& dialog, int controlId, std::vector<int32_t> entries) {
  DialogControl* control = findControl(dialog, controlId);
  if (!dialog.shown || !isKind(control, ControlKind::listBox)) return false;
  // Entries the list lacks are dropped and the rest keep the order given. An unchanged selection
  // returns true without a callback.
  std::erase_if(entries, [&](int32_t entry) { return !hasEntry(*control, entry); });
  if (entries == control->selectedEntries) return true;
  control->selectedEntries = std::move(entries);
  notify(dialog, *control, DialogEvent::selectionChanged);
  return true;
}

bool dialogUserChooseEntry(DialogRecord& dialog, int controlId, int32_t entry) {
  DialogControl* control = findControl(dialog, controlId);
  if (!dialog.shown || !isKind(control, ControlKind::dropDownList) || !hasEntry(*control, entry)) {
    return false;
  }
  control->currentEntry = entry;
  notify(dialog, *control, DialogEvent::selectionChanged);
  return true;
}

// Hidden buttons cannot be pressed. A press neither closes the dialog nor calls a callback; it
// only sets the result and the close request.
bool dialogUserPressButton(DialogRecord& dialog, int buttonId) {
  const DialogControl* control = findControl(dialog, buttonId);
  if (!dialog.shown || !isKind(control, ControlKind::pushButton) ||
      (control->layout->style & control_style::kHidden) != 0) {
    return false;
  }
  dialog.result = buttonId;
  dialog.closeRequested = true;
  return true;
}

// Cancel stores kCancelButtonId whether or not the dialog has such a button.
bool dialogUserCancel(DialogRecord& dialog) {
  if (!dialog.shown) return false;
  dialog.result = kCancelButtonId;
  dialog.closeRequested = true;
  return true;
}

}  // namespace tav
