/*
 * Loads a terminfo description with setupterm and keeps its ncurses record, then answers
 * capability queries by briefly making that record cur_term and switching back. Loading fails when
 * the type is unknown or lacks cursor addressing (cup).
 */
#include "front_end/terminal/terminfo.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace tav::terminal {

namespace {

TERMINAL* termOf(const TerminalDescription& description) {
  return static_cast<TERMINAL*>(description.term);
}

}  // namespace

std::string loadDescription(const char* type, int fd, TerminalDescription& description) {
  int error = 0;
  if (setupterm(type, fd, &error) != OK) {
    return "the terminal type (TERM) is not set or not known here";
  }
  description.term = cur_term;
  if (capabilityText(description, "cup").empty()) return "the terminal cannot place the cursor";
  return "";
}

std::string capabilityText(const TerminalDescription& description, const char* name) {
  if (description.term == nullptr) return "";
  TERMINAL* const active = cur_term;
  set_curterm(termOf(description));
  std::string text;
  const char* value = tigetstr(name);
  // tigetstr gives null for an absent capability and (char*)-1 for a name that is not a string
  // capability; both leave the text empty.
  if (value != nullptr && value != reinterpret_cast<char*>(-1)) {
    const char* filled = tiparm(value, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    text = filled != nullptr ? filled : value;
  }
  if (active != nullptr) set_curterm(active);
  return text;
}

bool capabilityFlag(const TerminalDescription& description, const char* name) {
  if (description.term == nullptr) return false;
  TERMINAL* const active = cur_term;
  set_curterm(termOf(description));
  // tigetflag returns -1 for a name that is not boolean, which counts as off.
  const bool on = tigetflag(name) > 0;
  if (active != nullptr) set_curterm(active);
  return on;
}

}  // namespace tav::terminal
