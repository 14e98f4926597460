/*
 * Draws the terminal front end's dialogs with curses and reads their keys and clicks. A
 * ScreenHandle owns one Screen. openScreen only reads the terminal description, and
 * enterDialogScreen starts curses on first use and switches back to it later. leaveDialogScreen
 * ends curses mode, and closeScreen frees everything. Each draw blanks the screen, centres a
 * framed window and stores its top left in the Screen. readKey subtracts that corner from mouse
 * positions, so the pure key handlers see dialog-relative cells.
 */
#include "front_end/terminal/screen.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#define NCURSES_NOMACROS
#include <curses.h>

#include "dialogs/list_selection.h"
#include "front_end/terminal/escape_keys.h"
#include "front_end/terminal/terminal_restore.h"
#include "front_end/terminal/terminfo.h"
#include "model/text_util.h"
#include "model/texts.h"

namespace tav::terminal {

// Esc must not wait long for the rest of a key's sequence.
constexpr int kEscapeDelayMs = 25;
// Saving the title on the terminal's title stack and taking it back (window and icon title).
constexpr std::string_view kPushTitle = "\033[22;0t";
constexpr std::string_view kPopTitle = "\033[23;0t";

// up tells whether curses currently owns the terminal. curses stays allocated between dialogs and
// is freed only by closeScreen.
struct Screen {
  SCREEN* curses = nullptr;
  TerminalDescription description;  // read before curses starts, for the title and the restore
  std::FILE* output = nullptr;
  std::FILE* input = nullptr;
  std::string terminalType;
  bool up = false;
  // Written by window() on every draw and read by readKey, so a click is placed relative to
  // whatever dialog was drawn last.
  int top = 0;  // the last dialog drawn, for clicks
  int left = 0;
  bool colours = false;
  bool titlePushed = false;  // the terminal's title was saved on its title stack
};

namespace {

// The text is cut first to width, then to the room left before the screen's right edge. Rows and
// columns off the screen draw nothing.
void put(int row, int col, std::string_view text, int width, attr_t attributes = A_NORMAL) {
  if (width <= 0 || row < 0 || row >= LINES) return;
  std::string shown(text.substr(0, static_cast<std::size_t>(width)));
  if (col < 0 || col >= COLS) return;
  shown.resize(std::min<std::size_t>(shown.size(), static_cast<std::size_t>(COLS - col)));
  wattr_on(stdscr, attributes, nullptr);
  mvwaddnstr(stdscr, row, col, shown.c_str(), static_cast<int>(shown.size()));
  wattr_off(stdscr, attributes, nullptr);
}

void fill(int row, int col, int width, attr_t attributes) {
  put(row, col, std::string(static_cast<std::size_t>(std::max(width, 0)), ' '), width, attributes);
}

// A frame of the box's outer cells, with a caption on its top line.
void frame(int top, int left, int height, int width, std::string_view caption) {
  // A frame needs at least two cells each way, one for each corner.
  if (height < 2 || width < 2) return;
  mvwaddch(stdscr, top, left, ACS_ULCORNER);
  mvwhline(stdscr, top, left + 1, ACS_HLINE, width - 2);
  mvwaddch(stdscr, top, left + width - 1, ACS_URCORNER);
  mvwvline(stdscr, top + 1, left, ACS_VLINE, height - 2);
  mvwvline(stdscr, top + 1, left + width - 1, ACS_VLINE, height - 2);
  mvwaddch(stdscr, top + height - 1, left, ACS_LLCORNER);
  mvwhline(stdscr, top + height - 1, left + 1, ACS_HLINE, width - 2);
  mvwaddch(stdscr, top + height - 1, left + width - 1, ACS_LRCORNER);
  if (!caption.empty()) {
    const std::string text = " " + std::string(caption) + " ";
    // The caption starts two cells in and is clipped so that it never covers the right corner.
    put(top, left + 2, text, width - 4);
  }
}

// A dialog window: blank inside, a frame with the title in the middle and a close mark.
void window(Screen& screen, int height, int width, std::string_view title) {
  werase(stdscr);
  // Centred, but never above or left of the screen's corner when the dialog is larger than the
  // screen.
  screen.top = std::max((LINES - height) / 2, 0);
  screen.left = std::max((COLS - width) / 2, 0);
  frame(screen.top, screen.left, height, width, "");
  const std::string caption = " " + std::string(title) + " ";
  // Example: width 40 and title "Save" give the caption " Save " of 6 cells, which starts at
  // column 17. width - 6 keeps the caption clear of the "[x]" mark.
  put(screen.top, screen.left + std::max((width - static_cast<int>(caption.size())) / 2, 1),
      caption, width - 6, A_BOLD);
  // The same cells as a layout's close mark at width - 4, which clicks are tested against.
  put(screen.top, screen.left + width - 4, "[x]", 3);
}

bool fits(int height, int width) {
  return LINES >= height && COLS >= width;
}

// Esc is offered only when the dialog can be cancelled; otherwise the text says that the run
// continues.
void tooSmall(int height, int width, bool cancellable) {
  werase(stdscr);
  const std::string line = "This dialog needs a terminal of at least " + std::to_string(width) +
                           " x " + std::to_string(height) + " characters; this one has " +
                           std::to_string(COLS) + " x " + std::to_string(LINES) +
                           (cancellable ? ". Enlarge it, or press Esc to cancel."
                                        : ". Enlarge it to see it; the run goes on.");
  // Wrapped at the screen's width, so that all of it shows.
  const auto columns = static_cast<std::size_t>(std::max(COLS, 1));
  // Pieces of COLS bytes, one per row. Rows beyond the screen are dropped by put.
  for (std::size_t at = 0, row = 0; at < line.size(); at += columns, ++row) {
    put(static_cast<int>(row), 0, std::string_view(line).substr(at, columns), COLS);
  }
  wrefresh(stdscr);
}

// The text's lines, each cut into pieces of `width` at blanks where it can.
std::vector<std::string> wrapped(std::string_view text, int width) {
  std::vector<std::string> lines;
  const auto room = static_cast<std::size_t>(std::max(width, 1));
  std::size_t start = 0;
  // The <= lets an empty text, or a text ending in a line break, still yield one empty line.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trimTrailing(text.substr(start, end - start));
    while (line.size() > room) {
      std::size_t cut = line.rfind(' ', room);
      // With no blank, or only a blank at the very start, the line is cut hard at room. For
      // example, width 10 turns "aaaa bbbbbbbbb" into "aaaa" and "bbbbbbbbb".
      if (cut == std::string_view::npos || cut == 0) cut = room;
      lines.emplace_back(line.substr(0, cut));
      line.remove_prefix(cut);
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    }
    lines.emplace_back(line);
    // CR LF counts as a single line break instead of two.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      ++end;
    }
    start = end + 1;
  }
  return lines;
}

void drawText(const Screen& s, const CellRect& r, std::string_view text) {
  const std::vector<std::string> lines = wrapped(text, r.width);
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < r.height; ++i) {
    put(s.top + r.row + static_cast<int>(i), s.left + r.col, lines[i], r.width);
  }
}

void drawButton(const Screen& s, const CellRect& r, std::string_view caption, bool isDefault,
                bool focused) {
  const std::string text = "[ " + std::string(caption) + " ]";
  const int col = r.col + std::max((r.width - static_cast<int>(text.size())) / 2, 0);
  attr_t attributes = isDefault ? A_BOLD : A_NORMAL;
  if (focused) attributes |= A_REVERSE;
  put(s.top + r.row, s.left + col, text, std::max(r.width, static_cast<int>(text.size())),
      attributes);
}

// Returns the cursor's column when the field is focused.
int drawEdit(const Screen& s, const CellRect& r, const std::string& text, const EditLine& line,
             bool focused) {
  // A copy, so that scrolling the cursor into view here leaves the caller's EditLine untouched.
  EditLine shown = line;
  keepCursorVisible(shown, static_cast<std::size_t>(r.width));
  // The blanks that pad a text are not shown (typed ones before the cursor are).
  const std::string_view content =
      std::string_view(text).substr(0, std::max(textEnd(text), std::min(line.cursor, text.size())));
  const std::string_view visible = content.substr(std::min(shown.scroll, content.size()));
  fill(s.top + r.row, s.left + r.col, r.width, A_UNDERLINE);
  put(s.top + r.row, s.left + r.col, visible, r.width,
      focused && line.allSelected ? A_REVERSE : A_UNDERLINE);
  // The cursor's screen column is its offset within the scrolled text.
  return s.left + r.col + static_cast<int>(shown.cursor - shown.scroll);
}

void drawScrollBar(const Screen& s, const CellRect& r, int32_t top, int32_t count) {
  // A bar appears only when the entries do not all fit in the rows.
  if (count <= r.height || r.height < 1) return;
  const int col = s.left + r.col + r.width - 1;
  const int32_t last = std::max(count - r.height, 1);
  // Maps top 1..last onto rows 0..height-1. For example, 100 entries in 10 rows give last 90, and
  // top 46 puts the thumb on row 45 * 9 / 90 = 4. The 64-bit product cannot overflow.
  const int thumb = static_cast<int>(static_cast<int64_t>(top - 1) * (r.height - 1) / last);
  for (int row = 0; row < r.height; ++row) {
    mvwaddch(stdscr, s.top + r.row + row, col, row == thumb ? ACS_BLOCK : ACS_CKBOARD);
  }
}

void drawList(const Screen& s, const CellRect& r, const CellRect& countRow,
              const DialogControl& control, const ListCursor& list, bool focused) {
  const auto count = static_cast<int32_t>(control.entries.size());
  const auto& selected = control.selectedEntries;
  for (int row = 0; row < r.height; ++row) {
    const int32_t entry = list.top + row;
    fill(s.top + r.row + row, s.left + r.col, r.width, A_NORMAL);
    if (entry > count) continue;
    // binary_search needs selectedEntries sorted ascending; it holds entry numbers from 1.
    const bool on = std::binary_search(selected.begin(), selected.end(), entry);
    const std::string text =
        std::string(on ? "[x] " : "[ ] ") +
        std::string(trimTrailing(control.entries[static_cast<std::size_t>(entry - 1)]));
    attr_t attributes = A_NORMAL;
    if (entry == list.cursor) attributes = focused ? A_REVERSE : A_BOLD;
    // width - 1 leaves the last column for the scroll bar.
    put(s.top + r.row + row, s.left + r.col, text, r.width - 1, attributes);
  }
  drawScrollBar(s, r, list.top, count);
  // How many are selected, under the list, in the room on its right.
  put(s.top + countRow.row, s.left + countRow.col,
      selectedCountText(selected.size(), countRow.width), countRow.width);
}

void drawDropDown(const Screen& s, const CellRect& r, const DialogControl& control, bool focused) {
  std::string text;
  // currentEntry counts from 1. Outside 1..size, an empty box is drawn.
  if (control.currentEntry >= 1 &&
      static_cast<std::size_t>(control.currentEntry) <= control.entries.size()) {
    text = std::string(
        trimTrailing(control.entries[static_cast<std::size_t>(control.currentEntry - 1)]));
  }
  // The text is padded to width - 2 and ends in " v", the drop-down mark.
  text = padded(text, static_cast<std::size_t>(std::max(r.width - 2, 0))) + " v";
  put(s.top + r.row, s.left + r.col, text, r.width, focused ? A_REVERSE : A_UNDERLINE);
}

void drawBar(const Screen& s, const CellRect& r, const DialogControl& control) {
  const int64_t span = std::max<int64_t>(control.rangeMax - control.rangeMin, 0);
  const int64_t done = std::clamp<int64_t>(control.position - control.rangeMin, 0, span);
  // A position beyond the upper end, or a range of nothing, shows a full bar.
  const int filled = span == 0 || control.position > control.rangeMax
                         ? r.width
                         : static_cast<int>(done * r.width / span);
  for (int col = 0; col < r.width; ++col) {
    mvwaddch(stdscr, s.top + r.row, s.left + r.col + col, col < filled ? ACS_BLOCK : ' ');
  }
  // The frame surrounds the bar one cell out on each side, so the layout must leave those cells
  // free.
  frame(s.top + r.row - 1, s.left + r.col - 1, 3, r.width + 2, "");
  // The steps written above the bar, how to stop the run below it, both as wide as the dialog
  // leaves room for beside a margin of the bar's.
  const int margin = std::min(r.col - 1, 2);
  // For example, r.col 5 gives a margin of 2 and a text width of r.width + 4.
  const int textWidth = r.width + 2 * (r.col - 1 - margin);
  put(s.top + r.row - 2, s.left + 1 + margin, control.text, textWidth);
  put(s.top + r.row + 2, s.left + 1 + margin, kProgressStopNote, textWidth);
}

void drawControl(const Screen& s, const DialogControl& control, const CellRect& r,
                 const CellRect& countRow, const ControlView& view, bool focused, int& cursorCol) {
  const uint32_t style = control.layout->style;
  // A hidden control draws nothing and leaves cursorCol as it was.
  if ((style & control_style::kHidden) != 0) return;
  switch (control.layout->kind) {
    case ControlKind::pushButton:
      drawButton(s, r, control.text, (style & control_style::kDefaultButton) != 0, focused);
      break;
    case ControlKind::staticText:
      drawText(s, r, control.text);
      break;
    case ControlKind::groupBox:
      frame(s.top + r.row, s.left + r.col, r.height, r.width, control.text);
      break;
    case ControlKind::editField: {
      const int col = drawEdit(s, r, control.text, view.edit, focused);
      if (focused) cursorCol = col;
      break;
    }
    case ControlKind::listBox:
      drawList(s, r, countRow, control, view.list, focused);
      break;
    case ControlKind::dropDownList:
      drawDropDown(s, r, control, focused);
      break;
    case ControlKind::progressBar:
      drawBar(s, r, control);
      break;
  }
}

void showCursorAt(int row, int col) {
  // A negative column means no edit field has the focus, so the cursor is hidden.
  if (col < 0) {
    curs_set(0);
    return;
  }
  curs_set(1);
  wmove(stdscr, row, col);
}

}  // namespace

std::string openScreen(ScreenHandle& handle, const char* terminalType, std::FILE* output,
                       std::FILE* input) {
  // Wide characters for the paths' letters; numbers are never read or written through the
  // locale, so only the character type is taken from the environment.
  std::setlocale(LC_CTYPE, "");
  auto screen = std::make_unique<Screen>();
  screen->output = output;
  screen->input = input;
  // On failure the Screen is freed with the unique_ptr and handle is left as it was.
  std::string problem = loadDescription(terminalType, fileno(output), screen->description);
  if (!problem.empty()) return problem;
  screen->terminalType = terminalType != nullptr ? terminalType : "";
  handle.screen = screen.release();
  return "";
}

void closeScreen(ScreenHandle& handle) {
  if (handle.screen == nullptr) return;
  // Ends curses mode first if a dialog is still up, before the curses screen itself is freed.
  leaveDialogScreen(handle);
  if (handle.screen->curses != nullptr) delscreen(handle.screen->curses);
  delete handle.screen;
  handle.screen = nullptr;
}

std::string restoreText(const ScreenHandle& handle) {
  if (handle.screen == nullptr) return "";
  const TerminalDescription& d = handle.screen->description;
  // The mouse's reports off (XM with 0), the cursor shown, plain text, the keypad local.
  return capabilityText(d, "XM") + capabilityText(d, "rmcup") + capabilityText(d, "cnorm") +
         capabilityText(d, "sgr0") + capabilityText(d, "rmkx");
}

void setTerminalTitle(const ScreenHandle& handle, std::string_view title) {
  if (handle.screen == nullptr) return;
  const TerminalDescription& d = handle.screen->description;
  // tsl counts only when the hs flag says the terminal has a status line; otherwise TS is tried.
  std::string start = capabilityFlag(d, "hs") ? capabilityText(d, "tsl") : "";
  if (start.empty()) start = capabilityText(d, "TS");
  const std::string end = capabilityText(d, "fsl");
  if (start.empty() || end.empty()) return;
  std::string text = start + std::string(title) + end;
  // Terminals that take their title by an operating-system command (xterm's "ESC ]") keep a
  // stack of titles: the one from before the run is saved there and given back at its end.
  const bool push = !handle.screen->titlePushed && start.rfind("\033]", 0) == 0;
  if (push) text = std::string(kPushTitle) + text;
  std::fwrite(text.data(), 1, text.size(), handle.screen->output);
  std::fflush(handle.screen->output);
  if (push) {
    handle.screen->titlePushed = true;
    // Registers the pop with the restore code, so that a signal that ends the run still sends it.
    setTitleRestore(kPopTitle);  // a signal that ends the run takes the title back too
  }
}

void restoreTerminalTitle(const ScreenHandle& handle) {
  // Clearing titlePushed and the registered restore first keeps the pop from being sent twice.
  if (handle.screen == nullptr || !handle.screen->titlePushed) return;
  handle.screen->titlePushed = false;
  setTitleRestore({});
  std::fwrite(kPopTitle.data(), 1, kPopTitle.size(), handle.screen->output);
  std::fflush(handle.screen->output);
}

void enterDialogScreen(ScreenHandle& handle) {
  Screen& s = *handle.screen;
  // Calling this again while up does nothing, so repeated calls are harmless.
  if (s.up) return;
  // Flushes console output already written to the stream, so it reaches the terminal before curses
  // takes over.
  std::fflush(s.output);
  if (s.curses == nullptr) {
    // An empty type passes nullptr, so curses takes the type from TERM.
    s.curses =
        newterm(s.terminalType.empty() ? nullptr : s.terminalType.c_str(), s.output, s.input);
    set_escdelay(kEscapeDelayMs);
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    // Only left-button presses are reported, along with the Shift state; other mouse events come
    // back as KeyCode::other from readKey.
    mousemask(BUTTON1_PRESSED | BUTTON_SHIFT, nullptr);
    // An interval of 0 reports each press at once instead of waiting to combine clicks.
    mouseinterval(0);
    s.colours = has_colors();
  } else {
    set_term(s.curses);
    // Forces a full repaint, since the console's text replaced the dialog while curses was off.
    clearok(curscr, TRUE);
  }
  s.up = true;
  werase(stdscr);
}

namespace {

// Without an alternate screen the dialog was drawn over the console: each row is blanked (a
// clear of the whole screen would put the dialog into the scroll-back on some terminals), and
// the console's text is written again from the top, each line's rest blanked too.
void blankOverConsole(const Screen& s, std::string_view consoleText) {
  std::string home = capabilityText(s.description, "home");
  if (home.empty()) home = "\033[H";
  std::string rowEnd = capabilityText(s.description, "el");
  if (rowEnd.empty()) rowEnd = "\033[K";
  std::string out = home;
  // Each row is blanked on its own, with a line feed between rows but not after the last one.
  for (int row = 0; row < LINES; ++row) out += rowEnd + (row + 1 < LINES ? "\n" : "");
  out += home;
  // Each line's rest is cleared before its line feed, so no dialog text remains beside it.
  for (const char c : consoleText) out += c == '\n' ? rowEnd + "\n" : std::string(1, c);
  out += rowEnd;
  std::fwrite(out.data(), 1, out.size(), s.output);
  std::fflush(s.output);
}

}  // namespace

void leaveDialogScreen(ScreenHandle& handle, std::string_view consoleText) {
  Screen& s = *handle.screen;
  if (!s.up) return;
  // With no alternate screen, curses drew over the console's own rows, which must be rewritten
  // afterwards.
  const bool overConsole = !hasAlternateScreen(handle);
  if (!overConsole) {
    werase(stdscr);
    wrefresh(stdscr);
  }
  curs_set(1);
  endwin();
  s.up = false;
  if (overConsole) blankOverConsole(s, consoleText);
}

bool dialogScreenIsUp(const ScreenHandle& handle) {
  return handle.screen != nullptr && handle.screen->up;
}

bool hasAlternateScreen(const ScreenHandle& handle) {
  return handle.screen != nullptr && !capabilityText(handle.screen->description, "smcup").empty();
}

int screenRows(const ScreenHandle&) {
  return LINES;
}

int screenColumns(const ScreenHandle&) {
  return COLS;
}

namespace {

// The next byte within the escape delay, or -1.
int nextEscapeByte() {
  wtimeout(stdscr, kEscapeDelayMs);
  const int c = wgetch(stdscr);
  wtimeout(stdscr, -1);
  // Values above 0xff are curses key codes, not bytes of an escape sequence.
  return c == ERR || c > 0xff ? -1 : c;
}

// A key the description names under a name of its own (such as the Linux console's second
// Shift+Tab, "ESC [ Z"): decoded from the sequence bound to it.
Key boundKey(int code) {
  // keybound returns a copy that the caller must free.
  char* bound = keybound(code, 0);
  if (bound == nullptr) return pressed(KeyCode::other);
  const std::string sequence = bound;
  std::free(bound);
  if (sequence.size() < 2 || sequence[0] != '\033') return pressed(KeyCode::other);
  std::size_t at = 1;
  // at starts at 1 to skip the ESC, matching readKey, which passes only the bytes after the ESC it
  // has already read.
  return readEscapeSequence([&sequence, &at] {
    return at < sequence.size() ? static_cast<unsigned char>(sequence[at++]) : -1;
  });
}

std::optional<Key> keyOfCode(int c) {
  switch (c) {
    case KEY_RESIZE:
      return std::nullopt;
    case '\n':
    case '\r':
    case KEY_ENTER:
      return pressed(KeyCode::enter);
    case '\t':
      return pressed(KeyCode::tab);
    case KEY_BTAB:
      return pressed(KeyCode::backTab);
    case 1:  // Ctrl+A
      return pressed(KeyCode::selectAll);
    case KEY_UP:
      return pressed(KeyCode::up);
    case KEY_DOWN:
      return pressed(KeyCode::down);
    case KEY_SR:
      return shifted(KeyCode::up);
    case KEY_SF:
      return shifted(KeyCode::down);
    case KEY_LEFT:
      return pressed(KeyCode::left);
    case KEY_RIGHT:
      return pressed(KeyCode::right);
    case KEY_PPAGE:
      return pressed(KeyCode::pageUp);
    case KEY_NPAGE:
      return pressed(KeyCode::pageDown);
    case KEY_SPREVIOUS:
      return shifted(KeyCode::pageUp);
    case KEY_SNEXT:
      return shifted(KeyCode::pageDown);
    case KEY_HOME:
      return pressed(KeyCode::home);
    case KEY_END:
      return pressed(KeyCode::end);
    case KEY_BACKSPACE:
    case 127:
    case 8:
      return pressed(KeyCode::backspace);
    case KEY_DC:
      return pressed(KeyCode::deleteKey);
    default:
      break;
  }
  // Printable bytes up to 0xff become typed characters. 0x7f is left out because it is Backspace
  // on many terminals.
  if (c >= 0x20 && c < 0x100 && c != 0x7f) return typed(static_cast<char>(c));
  return boundKey(c);
}

}  // namespace

std::optional<Key> readKey(ScreenHandle& handle) {
  const Screen& s = *handle.screen;
  const int c = wgetch(stdscr);
  // Mapped to Esc, so a dialog waiting on ended input is cancelled instead of waiting forever.
  if (c == ERR) return pressed(KeyCode::escape);  // the input has ended
  if (c == 27) return readEscapeSequence(nextEscapeByte);
  if (c != KEY_MOUSE) return keyOfCode(c);
  MEVENT event{};
  if (getmouse(&event) != OK || (event.bstate & BUTTON1_PRESSED) == 0) {
    return pressed(KeyCode::other);
  }
  // Relative to the top left of the last dialog drawn, the frame that the layouts' rectangles use.
  Key click = clickAt(event.y - s.top, event.x - s.left);
  click.shift = (event.bstate & BUTTON_SHIFT) != 0;
  return click;
}

void discardTypedKeys() {
  // Drops keys typed before the dialog appeared, so that they do not act on it.
  tcflush(STDIN_FILENO, TCIFLUSH);
}

bool followResize(ScreenHandle&) {
  winsize size{};
  // A failed query, or a size of 0 rows, is treated as no resize.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return false;
  // An unchanged size returns false, so the caller need not redraw.
  if (size.ws_row == LINES && size.ws_col == COLS) return false;
  resize_term(size.ws_row, size.ws_col);
  return true;
}

bool drawDialog(ScreenHandle& handle, const DialogRecord& dialog, const DialogView& view) {
  Screen& s = *handle.screen;
  const DialogLayout& layout = view.layout;
  if (!fits(layout.height, layout.width)) {
    // A dialog with no focused control (focus -1) gets the note that the run goes on, rather than
    // an offer of Esc.
    tooSmall(layout.height, layout.width, view.focus >= 0);
    return false;
  }
  window(s, layout.height, layout.width, dialog.layout->title);
  int cursorCol = -1;
  // Frames first: the lists' counts stand on the frame's bottom line.
  for (const bool frames : {true, false}) {
    for (std::size_t i = 0; i < dialog.controls.size(); ++i) {
      if ((dialog.controls[i].layout->kind == ControlKind::groupBox) != frames) continue;
      drawControl(s, dialog.controls[i], layout.controls[i], layout.counts[i], view.controls[i],
                  static_cast<int>(i) == view.focus, cursorCol);
    }
  }
  const int focusRow =
      view.focus >= 0 ? s.top + layout.controls[static_cast<std::size_t>(view.focus)].row : 0;
  showCursorAt(focusRow, cursorCol);
  wrefresh(stdscr);
  return true;
}

void drawMessageBox(ScreenHandle& handle, const MessageBoxView& box) {
  Screen& s = *handle.screen;
  window(s, box.height, box.width, box.title);
  put(s.top + box.mark.row, s.left + box.mark.col, "(X)", box.mark.width, A_BOLD);
  for (std::size_t i = 0; i < box.lines.size(); ++i) {
    // Each line starts one cell after the mark and is clipped to width - 8.
    put(s.top + 2 + static_cast<int>(i), s.left + box.mark.col + box.mark.width + 1, box.lines[i],
        box.width - 8);
  }
  drawButton(s, box.retry, "Retry", true, !box.cancelFocused);
  drawButton(s, box.cancel, "Cancel", false, box.cancelFocused);
  curs_set(0);
  wrefresh(stdscr);
}

bool drawFileDialog(ScreenHandle& handle, const FileDialogView& view) {
  Screen& s = *handle.screen;
  const FileDialogLayout& at = view.layout;
  if (!fits(at.height, at.width)) {
    tooSmall(at.height, at.width, true);
    return false;
  }
  window(s, at.height, at.width, view.request.title);
  // The folder's path, its end kept when it is too long.
  std::string folder = "Folder: " + view.folder;
  // Example: a width of 20 with "Folder: /job/work/runs" (22 characters) keeps the last 9
  // characters, giving "Folder: ...work/runs".
  if (static_cast<int>(folder.size()) > at.folder.width) {
    folder = "Folder: ..." +
             folder.substr(folder.size() - static_cast<std::size_t>(at.folder.width - 11));
  }
  put(s.top + at.folder.row, s.left + at.folder.col, folder, at.folder.width);
  frame(s.top + at.list.row - 1, s.left + at.list.col - 1, at.list.height + 2, at.list.width + 2,
        "");
  const bool listFocused = view.focus == FileFocus::list;
  const auto count = static_cast<int32_t>(view.entries.size());
  for (int row = 0; row < at.list.height; ++row) {
    const int32_t entry = view.list.top + row;
    // Past the last entry, the remaining rows are left blank as window() erased them.
    if (entry > count) break;
    attr_t attributes =
        view.entries[static_cast<std::size_t>(entry - 1)].isFolder ? A_BOLD : A_NORMAL;
    // Unlike drawList, the cursor row is marked only while the list has the focus.
    if (entry == view.list.cursor && listFocused) attributes = A_REVERSE;
    put(s.top + at.list.row + row, s.left + at.list.col,
        view.entryTexts[static_cast<std::size_t>(entry - 1)], at.list.width - 1, attributes);
  }
  CellRect bar = at.list;
  drawScrollBar(s, bar, view.list.top, count);
  put(s.top + at.name.row, s.left + 2, "File name:", 14);
  const int cursorCol =
      drawEdit(s, at.name, view.name, view.nameEdit, view.focus == FileFocus::name);
  put(s.top + at.filter.row, s.left + 2, "Files of type:", 14);
  std::string filter;
  // filter counts from 1. Outside the range of filters, the box shows only its mark.
  if (view.filter >= 1 && static_cast<std::size_t>(view.filter) <= view.request.filters.size()) {
    const FileFilter& chosen = view.request.filters[static_cast<std::size_t>(view.filter - 1)];
    filter = chosen.name + " (" + chosen.pattern + ")";
  }
  filter = padded(filter, static_cast<std::size_t>(std::max(at.filter.width - 2, 0))) + " v";
  put(s.top + at.filter.row, s.left + at.filter.col, filter, at.filter.width,
      view.focus == FileFocus::filter ? A_REVERSE : A_UNDERLINE);
  put(s.top + at.problem.row, s.left + at.problem.col, view.problem, at.problem.width, A_BOLD);
  drawButton(s, at.ok, "OK", true, view.focus == FileFocus::ok);
  drawButton(s, at.cancel, "Cancel", false, view.focus == FileFocus::cancel);
  // The name field's row and cursor column are used only while it has the focus; otherwise the
  // cursor is hidden.
  showCursorAt(s.top + at.name.row, view.focus == FileFocus::name ? cursorCol : -1);
  wrefresh(stdscr);
  return true;
}

}  // namespace tav::terminal
