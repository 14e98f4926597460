#pragma once
// The bytes a terminal sends after Esc. A lone Esc (nothing more within the escape delay) is the
// Esc key; a sequence the terminal's description does not name is read whole, so none of its
// bytes is taken for a key of its own: the common cursor, paging and Shift+Tab sequences are
// decoded, any other sequence and Alt with a key do nothing.

#include <functional>

#include "front_end/terminal/keys.h"

namespace tav::terminal {

/// Reads the rest of a sequence that began with Esc through `next`, which gives the next byte,
/// or -1 when none came within the escape delay.
Key readEscapeSequence(const std::function<int()>& next);

}  // namespace tav::terminal
