#include "front_end/win32/dialog_template-win32.h"

#include <cstring>
#include <string>

namespace tav {

namespace {

// The predefined window classes of the dialog manager, named by their atoms.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kListBoxClass = 0x0083;
constexpr WORD kComboBoxClass = 0x0085;

// The template's words, written in order; items start on 4-byte boundaries.
struct TemplateWriter {
  std::vector<WORD> words;

  void word(WORD value) { words.push_back(value); }
  void dword(DWORD value) {
    word(LOWORD(value));
    word(HIWORD(value));
  }
  void text(std::string_view value) {
    const std::wstring wide = wideText(std::string(value));
    for (const wchar_t c : wide) word(static_cast<WORD>(c));
    word(0);
  }
  void alignToDword() {
    if (words.size() % 2 != 0) word(0);
  }
};

DWORD windowStyle(uint32_t style) {
  DWORD made = DS_SETFONT;
  if ((style & dialog_style::kModalFrame) != 0) made |= DS_MODALFRAME;
  if ((style & dialog_style::kPopup) != 0) made |= WS_POPUP;
  if ((style & dialog_style::kCaption) != 0) made |= WS_CAPTION;
  if ((style & dialog_style::kSystemMenu) != 0) made |= WS_SYSMENU;
  if ((style & dialog_style::kMinimizeBox) != 0) made |= WS_MINIMIZEBOX;
  if ((style & dialog_style::kCentred) != 0) made |= DS_CENTER;
  return made;
}

// The styles every kind of control shares with the template's flags.
DWORD commonStyle(uint32_t style) {
  DWORD made = WS_CHILD;
  if ((style & control_style::kHidden) == 0) made |= WS_VISIBLE;
  if ((style & control_style::kTabStop) != 0) made |= WS_TABSTOP;
  if ((style & control_style::kBorder) != 0) made |= WS_BORDER;
  if ((style & control_style::kVerticalScrollBar) != 0) made |= WS_VSCROLL;
  return made;
}

DWORD kindStyle(const ControlTemplate& control) {
  const uint32_t style = control.style;
  switch (control.kind) {
    case ControlKind::pushButton:
      return (style & control_style::kDefaultButton) != 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    case ControlKind::staticText:
      return ((style & control_style::kLeftAligned) != 0 ? SS_LEFT : 0) |
             ((style & control_style::kSunkenFrame) != 0 ? SS_SUNKEN : 0);
    case ControlKind::editField:
      return ES_LEFT | ((style & control_style::kScrollsHorizontally) != 0 ? ES_AUTOHSCROLL : 0);
    case ControlKind::listBox:
      // The entries stay in the record and are drawn from there (no data, owner-drawn): a list
      // of 100,000 numbers then fills at once instead of copying every text into the control.
      return LBS_NODATA | LBS_OWNERDRAWFIXED |
             ((style & control_style::kToggleSelection) != 0 ? LBS_MULTIPLESEL : 0) |
             ((style & control_style::kNotifiesSelection) != 0 ? LBS_NOTIFY : 0) |
             ((style & control_style::kNoIntegralHeight) != 0 ? LBS_NOINTEGRALHEIGHT : 0);
    case ControlKind::dropDownList:
      return CBS_DROPDOWNLIST;
    case ControlKind::groupBox:
      return BS_GROUPBOX;
    case ControlKind::progressBar:
      return 0;  // horizontal and segmented
  }
  return 0;
}

void controlClass(TemplateWriter& out, ControlKind kind) {
  WORD atom = kStaticClass;
  switch (kind) {
    case ControlKind::pushButton:
    case ControlKind::groupBox:
      atom = kButtonClass;
      break;
    case ControlKind::editField:
      atom = kEditClass;
      break;
    case ControlKind::listBox:
      atom = kListBoxClass;
      break;
    case ControlKind::dropDownList:
      atom = kComboBoxClass;
      break;
    case ControlKind::staticText:
      break;
    case ControlKind::progressBar:
      out.text("msctls_progress32");  // the common controls' class, by its name
      return;
  }
  out.word(0xFFFF);
  out.word(atom);
}

void controlItem(TemplateWriter& out, const ControlTemplate& control) {
  out.alignToDword();
  out.dword(commonStyle(control.style) | kindStyle(control));
  out.dword(0);  // extended style
  for (const int value : {control.rect.x, control.rect.y, control.rect.width, control.rect.height})
    out.word(static_cast<WORD>(static_cast<short>(value)));
  // Labels and frames have no id: the dialog manager's "no id", 0xFFFF.
  out.word(static_cast<WORD>(control.id == kNoControlId ? 0xFFFF : control.id));
  controlClass(out, control.kind);
  out.text(control.text);
  out.word(0);  // no creation data
}

}  // namespace

std::vector<DWORD> windowsDialogTemplate(const DialogTemplate& layout) {
  TemplateWriter out;
  out.dword(windowStyle(layout.style));
  out.dword(0);  // extended style
  out.word(static_cast<WORD>(layout.controls.size()));
  // Placed at 0, 0: the dialog manager centres it.
  for (const int value : {0, 0, layout.width, layout.height})
    out.word(static_cast<WORD>(static_cast<short>(value)));
  out.word(0);  // no menu
  out.word(0);  // the dialog manager's own window class
  out.text(layout.title);
  out.word(static_cast<WORD>(layout.fontPoints));
  out.text(layout.fontName);
  for (const ControlTemplate& control : layout.controls) controlItem(out, control);
  out.alignToDword();
  std::vector<DWORD> aligned(out.words.size() / 2);
  std::memcpy(aligned.data(), out.words.data(), out.words.size() * sizeof(WORD));
  return aligned;
}

}  // namespace tav
