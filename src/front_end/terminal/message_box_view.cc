/*
 * Lays out and drives the Retry/Cancel message box. openMessageBox fixes every rectangle once,
 * relative to the box's top left. handleMessageBoxKey tests clicks against those same rectangles,
 * and the drawer places the buttons by them too. The only state changed between keys is which
 * button has the focus.
 */
#include "front_end/terminal/message_box_view.h"

#include <algorithm>

namespace tav::terminal {

namespace {

constexpr int kRetryWidth = 9;    // "[ Retry ]"
constexpr int kCancelWidth = 10;  // "[ Cancel ]"
constexpr int kMarkWidth = 3;     // "(X)"

}  // namespace

MessageBoxView openMessageBox(std::string_view title, std::string_view text) {
  MessageBoxView box;
  box.title = std::string(title);
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    // On the last line end is npos, so substr takes the rest. A text ending in a line feed gives
    // an empty last line.
    box.lines.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  int longest = 0;
  for (const std::string& line : box.lines)
    longest = std::max(longest, static_cast<int>(line.size()));
  // Frame, margin, mark, gap, text, margin, frame.
  box.width = std::max({longest + kMarkWidth + 6, static_cast<int>(title.size()) + 10, 34});
  // Six rows beyond the text: frame, margin and mark rows above it, the buttons' row and the frame
  // below. Two lines give 8 rows, with the buttons on row 6.
  box.height = static_cast<int>(box.lines.size()) + 6;
  box.mark = {2, 2, 1, kMarkWidth};
  const int buttonsRow = box.height - 2;
  // The buttons and the two-cell gap are centred: a width of 39 gives (39 - 9 - 2 - 10) / 2 = 9,
  // which puts Cancel at 9 + 9 + 2 = 20.
  const int buttonsLeft = (box.width - kRetryWidth - 2 - kCancelWidth) / 2;
  box.retry = {buttonsRow, buttonsLeft, 1, kRetryWidth};
  box.cancel = {buttonsRow, buttonsLeft + kRetryWidth + 2, 1, kCancelWidth};
  // Three cells ending one cell in from the right frame, where the drawer writes "[x]".
  box.closeMark = {0, box.width - 4, 1, 3};
  return box;
}

std::optional<MessageBoxAnswer> handleMessageBoxKey(MessageBoxView& box, const Key& key) {
  switch (key.code) {
    case KeyCode::tab:
    case KeyCode::backTab:
    case KeyCode::left:
    case KeyCode::right:
      // With only two buttons, each focus key just flips which of them has the focus.
      box.cancelFocused = !box.cancelFocused;
      return std::nullopt;
    case KeyCode::character:
      if (key.ch != ' ') return std::nullopt;
      // Space presses the focused button exactly as Enter does.
      [[fallthrough]];
    case KeyCode::enter:
      return box.cancelFocused ? MessageBoxAnswer::cancel : MessageBoxAnswer::retry;
    case KeyCode::escape:
      return MessageBoxAnswer::cancel;
    case KeyCode::click:
      if (box.retry.contains(key.row, key.col)) return MessageBoxAnswer::retry;
      if (box.cancel.contains(key.row, key.col) || box.closeMark.contains(key.row, key.col)) {
        return MessageBoxAnswer::cancel;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace tav::terminal
