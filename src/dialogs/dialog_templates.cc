/*
 * Holds the two dialog templates as constant tables and answers two questions about them: which
 * template has a given id, and where a list's selected count goes. Each template in kTemplates
 * points at its control array through a span, so the controls stay in one static place and a
 * returned pointer stays valid. listCountArea reads only the geometry and kinds of a template's
 * controls. It finds a right edge from the neighbours and frames of the list, and a left edge from
 * the list's label.
 */
#include "dialogs/dialog_templates.h"

#include <algorithm>

#include "model/texts.h"

namespace tav {

namespace {

using namespace control_style;

// Time texts may be longer than the field, so it scrolls horizontally.
constexpr uint32_t kTimeFieldStyle = kScrollsHorizontally | kBorder | kTabStop;
// Each click toggles one entry, so several nodes or elements can be selected without a modifier
// key.
constexpr uint32_t kNumberListStyle = kToggleSelection | kNotifiesSelection | kNoIntegralHeight |
                                      kVerticalScrollBar | kBorder | kTabStop;

// The array order is the tab order.
constexpr ControlTemplate kSelectionControls[] = {
    {kOkButtonId,
     ControlKind::pushButton,
     kOkButton,
     {157, 188, 45, 15},
     kDefaultButton | kTabStop},
    {kCancelButtonId, ControlKind::pushButton, kCancelButton, {7, 189, 40, 14}, kTabStop},
    {kInfoTextId, ControlKind::staticText, "", {13, 19, 183, 20}, kLeftAligned | kSunkenFrame},
    {kNoControlId, ControlKind::staticText, kStartTimeLabel, {20, 56, 17, 17}, 0},
    {kNoControlId, ControlKind::staticText, kEndTimeLabel, {127, 56, 17, 17}, 0},
    {kStartTimeId, ControlKind::editField, "", {41, 58, 47, 12}, kTimeFieldStyle},
    {kEndTimeId, ControlKind::editField, "", {148, 58, 48, 12}, kTimeFieldStyle},
    {kElementListId, ControlKind::listBox, "", {148, 126, 36, 40}, kNumberListStyle},
    {kNoControlId, ControlKind::groupBox, kSelectionGroupLabel, {7, 3, 195, 173}, 0},
    {kNoControlId, ControlKind::staticText, kElementsLabel, {105, 126, 39, 9}, 0},
    {kNodeListId, ControlKind::listBox, "", {41, 126, 35, 40}, kNumberListStyle},
    {kNoControlId, ControlKind::staticText, kNodesLabel, {11, 126, 26, 9}, 0},
    {kNoControlId, ControlKind::staticText, kLanguageLabel, {12, 82, 35, 18}, 0},
    // The height includes the dropped-down part.
    {kLanguageListId,
     ControlKind::dropDownList,
     "",
     {51, 85, 48, 38},
     kVerticalScrollBar | kTabStop},
};

constexpr ControlTemplate kProgressControls[] = {
    // Display only: the run goes on whatever is pressed, so no button shows.
    {kOkButtonId,
     ControlKind::pushButton,
     kOkButton,
     {170, 55, 50, 14},
     kDefaultButton | kHidden | kTabStop},
    {kCancelButtonId, ControlKind::pushButton, kCancelButton, {7, 55, 50, 14}, kHidden | kTabStop},
    {kProgressBarId, ControlKind::progressBar, "", {28, 25, 170, 14}, kBorder},
};

// Both dialogs share this frame; the progress monitor adds a minimise box.
constexpr uint32_t kDialogFrame = dialog_style::kModalFrame | dialog_style::kPopup |
                                  dialog_style::kCaption | dialog_style::kSystemMenu |
                                  dialog_style::kCentred;

// findDialogTemplate searches in this order, so with a repeated id the first entry wins.
constexpr DialogTemplate kTemplates[] = {
    {kSelectionTemplateId, kSelectionDialogTitle, 209, 210, "MS Sans Serif", 8, kDialogFrame,
     kSelectionControls},
    {kProgressTemplateId, kProgressDialogTitle, 227, 76, "MS Shell Dlg", 8,
     kDialogFrame | dialog_style::kMinimizeBox, kProgressControls},
};

}  // namespace

// Worked for the node list {41,126,35,40}: top is 167. The group box holds it, so right drops from
// 207 to 200. The element list (bottom 176) brings it to 146, and the "Elements" label brings it
// to 103. The label at x 11 gives left 11, so the result is {11,167,92,9}.
DialogRect listCountArea(const DialogTemplate& dialog, const ControlTemplate& list) {
  constexpr int kGap = 2;   // dialog units between the count and what stands beside it
  constexpr int kLine = 9;  // one line of the dialog's font
  const DialogRect& at = list.rect;
  const int top = at.y + at.height + 1;
  int right = dialog.width - kGap;
  for (const ControlTemplate& other : dialog.controls) {
    const DialogRect& r = other.rect;
    // The list itself must not bound its own count.
    if (&other == &list) continue;
    // Only a frame that encloses both the list and its count line limits the right edge; any other
    // frame is skipped.
    if (other.kind == ControlKind::groupBox) {
      const bool holds =
          r.x <= at.x && r.x + r.width >= at.x + at.width && r.y <= at.y && r.y + r.height >= top;
      if (holds) right = std::min(right, r.x + r.width - kGap);
      continue;
    }
    // A neighbouring list's own count line, one line under it, counts as part of it, so two counts
    // never run into each other.
    const int bottom = r.y + r.height + (other.kind == ControlKind::listBox ? 1 + kLine : 0);
    // A control limits the count only if it starts right of the list's left edge and overlaps the
    // band from the list's top to the end of the count line.
    if (r.x > at.x && r.y < top + kLine && bottom > at.y) right = std::min(right, r.x - kGap);
  }
  // The count starts under the list's label: the nearest text without id on the list's top line,
  // left of it.
  int left = at.x;
  // A value of -1 means no label was found, and the count then starts at the list's own left edge.
  int labelX = -1;
  for (const ControlTemplate& label : dialog.controls) {
    if (label.kind == ControlKind::staticText && label.id == kNoControlId && label.rect.y == at.y &&
        label.rect.x + label.rect.width <= at.x && label.rect.x > labelX) {
      labelX = label.rect.x;
    }
  }
  if (labelX >= 0) left = labelX;
  // The count is never narrower than the list itself, even when a neighbour sits closer.
  return {left, top, std::max(right, at.x + at.width) - left, kLine};
}

const DialogTemplate* findDialogTemplate(int templateId) {
  for (const DialogTemplate& dialog : kTemplates) {
    if (dialog.id == templateId) return &dialog;
  }
  return nullptr;
}

}  // namespace tav
