#pragma once
// The two dialog templates as data: the selection dialog (101) and the progress monitor (105),
// with every control's id, kind, text, place and style. Positions and sizes are dialog units.

#include <cstdint>
#include <span>
#include <string_view>

namespace tav {

inline constexpr int kSelectionTemplateId = 101;
inline constexpr int kProgressTemplateId = 105;

// Control ids. Labels and frames have no id of their own.
inline constexpr int kNoControlId = -1;
inline constexpr int kOkButtonId = 1;
inline constexpr int kCancelButtonId = 2;
inline constexpr int kInfoTextId = 1000;
inline constexpr int kStartTimeId = 1001;
inline constexpr int kEndTimeId = 1002;
inline constexpr int kElementListId = 1003;
inline constexpr int kNodeListId = 1004;
inline constexpr int kProgressBarId = 1007;
inline constexpr int kLanguageListId = 1008;

enum class ControlKind {
  pushButton,
  staticText,
  editField,
  listBox,
  dropDownList,
  groupBox,
  progressBar
};

/// A place and size in dialog units.
struct DialogRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

/// Style flags of a control. Lists and drop-down lists never sort their entries, edit fields
/// hold one line, progress bars are horizontal and segmented.
namespace control_style {
inline constexpr uint32_t kDefaultButton = 1u << 0;  ///< pressed by Enter
inline constexpr uint32_t kTabStop = 1u << 1;
inline constexpr uint32_t kHidden = 1u << 2;  ///< present but not visible
inline constexpr uint32_t kLeftAligned = 1u << 3;
inline constexpr uint32_t kSunkenFrame = 1u << 4;
inline constexpr uint32_t kScrollsHorizontally = 1u << 5;  ///< text may be longer than the field
inline constexpr uint32_t kBorder = 1u << 6;
inline constexpr uint32_t kToggleSelection = 1u << 7;  ///< each click toggles one entry
inline constexpr uint32_t kNotifiesSelection = 1u << 8;
inline constexpr uint32_t kNoIntegralHeight = 1u << 9;
inline constexpr uint32_t kVerticalScrollBar = 1u << 10;
}  // namespace control_style

/// Style flags of a dialog window.
namespace dialog_style {
inline constexpr uint32_t kModalFrame = 1u << 0;
inline constexpr uint32_t kPopup = 1u << 1;
inline constexpr uint32_t kCaption = 1u << 2;
inline constexpr uint32_t kSystemMenu = 1u << 3;
inline constexpr uint32_t kMinimizeBox = 1u << 4;
inline constexpr uint32_t kCentred = 1u << 5;
}  // namespace dialog_style

/// One control of a template. The text of a label, frame or button is its caption; the other
/// controls get their texts at run time.
struct ControlTemplate {
  int id = kNoControlId;
  ControlKind kind = ControlKind::staticText;
  std::string_view text;
  DialogRect rect;
  uint32_t style = 0;
};

/// A dialog: title, size, font, style and its controls in tab order.
struct DialogTemplate {
  int id = 0;
  std::string_view title;
  int width = 0;
  int height = 0;
  std::string_view fontName;
  int fontPoints = 0;
  uint32_t style = 0;
  std::span<const ControlTemplate> controls;
};

/// The template with this id; nullptr when there is none.
const DialogTemplate* findDialogTemplate(int templateId);

/// Where a list's selected count stands: one line under the list and its label, from the label's
/// left edge to the next control on the list's right (a list with its count) or the frame that
/// holds it. A list may widen up to the same right edge, so that the largest number of the model
/// shows whole.
DialogRect listCountArea(const DialogTemplate& dialog, const ControlTemplate& list);

}  // namespace tav
