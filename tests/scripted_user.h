#pragma once
// A scripted front end for tests: a user made of a list of actions drives a whole run in one
// process, and everything the run shows is recorded. The current directory is only simulated:
// the test process never changes its own.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/desktop.h"
#include "dialogs/dialog_facility.h"

namespace tav::scripted {

enum class ActionKind {
  pickFile,     ///< file dialog: confirm `text` as the full path
  cancelFile,   ///< file dialog: Cancel
  typeLine,     ///< console prompt: type `text` and Enter
  endInput,     ///< console prompt: the input ends
  editText,     ///< dialog: replace the text of edit field `controlId` by `text`
  toggleEntry,  ///< dialog: click entry `entry` of list `controlId`
  toggleShown,  ///< dialog: click the entry of list `controlId` that shows `text`
  chooseEntry,  ///< dialog: pick entry `entry` of drop-down list `controlId`
  pressButton,  ///< dialog: press push button `controlId`
  pressEscape,  ///< dialog: Esc
  failDialog,   ///< dialog: it cannot be shown
  answer,       ///< message box: press `answer`
  pressKey,     ///< key wait: press a key
  interrupt,  ///< any dialog, the prompt or the key wait: Ctrl+C, which ends it as a front end does
};

/// One thing the user does.
struct Action {
  ActionKind kind = ActionKind::pressKey;
  std::string text;
  int controlId = 0;
  int32_t entry = 0;
  MessageBoxAnswer answer = MessageBoxAnswer::cancel;
};

Action pickFile(std::string path);
Action cancelFile();
Action typeLine(std::string line);
Action endInput();
Action editText(int controlId, std::string text);
Action toggleEntry(int listId, int32_t entry);
Action toggleShown(int listId, std::string entryText);
Action chooseEntry(int listId, int32_t entry);
Action pressButton(int buttonId);
Action pressEscape();
Action failDialog();
Action answer(MessageBoxAnswer button);
Action pressKey();
Action interrupt();

struct MessageBoxShown {
  std::string title;
  std::string text;
};

/// A progress bar as drawn after an update.
struct BarState {
  int32_t rangeMin = 0;
  int32_t rangeMax = 0;
  int32_t position = 0;
};

/// The user's actions and what the run showed, in order.
struct ScriptedUser {
  std::deque<Action> actions;
  /// The simulated current directory; nothing makes it unobtainable.
  std::optional<std::string> currentDirectory = std::string("/app/exe");

  std::vector<std::string> events;   ///< everything below, in order, as one text each
  std::vector<std::string> console;  ///< console lines as seen, typed answers included
  std::vector<std::string> errors;   ///< standard error lines
  std::optional<std::string> title;  ///< the console title, when the run set it
  std::vector<FileRequest> fileRequests;
  std::vector<MessageBoxShown> messageBoxes;
  std::vector<DialogRecord> dialogStates;  ///< each dialog when shown and when closed
  std::vector<BarState> barStates;
  std::string barText;  ///< the bar's text as last drawn
  std::vector<std::string> directoriesMadeCurrent;
  int keyWaits = 0;
  /// The interrupt's status once the user pressed Ctrl+C; the desktop's interruption returns it.
  int interruptStatus = 0;
  /// Actions that were missing, refused or not fitting what the run showed.
  std::vector<std::string> problems;

  std::string pendingText;  ///< console text written without a line end
};

/// The desktop record that plays the user's actions and records into `user`.
Desktop scriptedDesktop(ScriptedUser& user);

}  // namespace tav::scripted
