// Reads a control back from a dialog another program shows, for the scripts that drive the
// Windows dialogs under Wine: read_dialog_text TITLE ID [END FONT POINTS]
// Prints the control's text as UTF-8, or for a list the numbers of its selected entries. With
// END, prints instead how many lines the static control shows its text in, up to the end of the
// line that holds the first END (what follows END on its line can push it onto a further line),
// at its width in the dialog's font (FONT at POINTS: a font handle does not cross to another
// process). For a list, with TEXT FONT POINTS, prints "whole" when TEXT fits an entry's width
// beside the scroll bar (after the entry's margin of 2 pixels), else "cut".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring wide(const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring made(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, made.data(), length);
  made.resize(made.size() - 1);
  return made;
}

std::string utf8(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string made(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), made.data(), length,
                      nullptr, nullptr);
  return made;
}

// A screen context with the font the dialog manager makes for a dialog's face and size.
struct FontContext {
  HDC dc = GetDC(nullptr);
  HFONT font = nullptr;
  HGDIOBJ previous = nullptr;

  FontContext(const std::wstring& face, int points) {
    font = CreateFontW(-MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL,
                       FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str());
    previous = SelectObject(dc, font);
  }
  ~FontContext() {
    SelectObject(dc, previous);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
  }
  FontContext(const FontContext&) = delete;
  FontContext& operator=(const FontContext&) = delete;
};

// The lines the text takes when the control draws it word-wrapped at its width.
int shownLines(HWND control, const std::wstring& text, const std::wstring& face, int points) {
  const FontContext context(face, points);
  TEXTMETRICW metrics{};
  GetTextMetricsW(context.dc, &metrics);
  RECT area{};
  GetClientRect(control, &area);
  area.bottom = area.top;
  DrawTextW(context.dc, text.c_str(), static_cast<int>(text.size()), &area,
            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  return metrics.tmHeight > 0 ? static_cast<int>((area.bottom - area.top) / metrics.tmHeight) : -1;
}

// Whether the text fits a list entry's width (the client area, beside the scroll bar).
bool fitsEntry(HWND list, const std::wstring& text, const std::wstring& face, int points) {
  const FontContext context(face, points);
  SIZE size{};
  GetTextExtentPoint32W(context.dc, text.c_str(), static_cast<int>(text.size()), &size);
  RECT area{};
  GetClientRect(list, &area);
  return size.cx + 2 <= area.right - area.left;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: read_dialog_text TITLE ID [END|TEXT FONT POINTS]\n", stderr);
    return 2;
  }
  HWND dialog = FindWindowW(nullptr, wide(argv[1]).c_str());
  HWND control = dialog != nullptr ? GetDlgItem(dialog, std::atoi(argv[2])) : nullptr;
  if (control == nullptr) {
    std::fprintf(stderr, "read_dialog_text: no control %s in a window '%s'\n", argv[2], argv[1]);
    return 1;
  }
  wchar_t kind[16] = {};
  GetClassNameW(control, kind, 16);
  if (lstrcmpiW(kind, L"ListBox") == 0 && argc >= 6) {
    std::puts(fitsEntry(control, wide(argv[3]), wide(argv[4]), std::atoi(argv[5])) ? "whole"
                                                                                   : "cut");
    return 0;
  }
  if (lstrcmpiW(kind, L"ListBox") == 0) {
    // A list's selected entries by number, as the batch command's options name them: 1, 2, ...
    const LRESULT count = SendMessageW(control, LB_GETCOUNT, 0, 0);
    std::string selected;
    for (LRESULT item = 0; item < count; ++item) {
      if (SendMessageW(control, LB_GETSEL, static_cast<WPARAM>(item), 0) <= 0) continue;
      selected += (selected.empty() ? "" : ",") + std::to_string(item + 1);
    }
    std::puts(selected.c_str());
    return 0;
  }
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  if (argc < 6) {
    const std::string out = utf8(text);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fputs("\n", stdout);
    return 0;
  }
  const std::size_t end = text.find(wide(argv[3]));
  if (end == std::wstring::npos) {
    std::fprintf(stderr, "read_dialog_text: '%s' is not in the text\n", argv[3]);
    return 1;
  }
  const std::size_t lineEnd = text.find(L"\r\n", end);
  const int lines = shownLines(control, text.substr(0, lineEnd), wide(argv[4]), std::atoi(argv[5]));
  std::puts(std::to_string(lines).c_str());
  return 0;
}
