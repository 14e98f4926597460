/*
 * Plays a ScriptedUser's queue of actions against the callbacks a run calls on its Desktop, and
 * records what the run shows into the same user. Each place the run waits (a modal dialog, the
 * prompt, a message box, the key wait, the file dialog) takes the front action through
 * nextOrInterrupt. That call accepts only the action kinds that fit the wait, and treats a front
 * Ctrl+C as fitting anywhere. An action that is missing or does not fit becomes a text in
 * `problems` and stays queued, and the wait then ends as if cancelled. Dialogs are kept as
 * snapshots, and the current directory exists only in the user record.
 */
#include "scripted_user.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "model/text_util.h"
#include "platform/file_system.h"

namespace tav::scripted {

namespace {

std::string kindName(ActionKind kind) {
  switch (kind) {
    case ActionKind::pickFile:
      return "pick file";
    case ActionKind::cancelFile:
      return "cancel file dialog";
    case ActionKind::typeLine:
      return "type line";
    case ActionKind::endInput:
      return "end input";
    case ActionKind::editText:
      return "edit text";
    case ActionKind::toggleEntry:
      return "toggle entry";
    case ActionKind::toggleShown:
      return "toggle entry showing";
    case ActionKind::chooseEntry:
      return "choose entry";
    case ActionKind::pressButton:
      return "press button";
    case ActionKind::pressEscape:
      return "press Esc";
    case ActionKind::failDialog:
      return "fail dialog";
    case ActionKind::answer:
      return "answer message box";
    case ActionKind::pressKey:
      return "press key";
    case ActionKind::interrupt:
      return "press Ctrl+C";
  }
  // Reached only for a value outside the listed kinds, so a problem text still names something.
  return "?";
}

void note(ScriptedUser& user, std::string event) {
  user.events.push_back(std::move(event));
}

// The next action when it fits what the run shows; otherwise a problem, and the action is left.
std::optional<Action> nextAction(ScriptedUser& user, std::initializer_list<ActionKind> fitting,
                                 const std::string& shown) {
  // The caller reads nullopt as a cancel or an end of input. An unfitting action is not popped, so
  // it stays first for the next wait.
  if (user.actions.empty()) {
    user.problems.push_back("no action left for " + shown);
    return std::nullopt;
  }
  const Action action = user.actions.front();
  if (std::find(fitting.begin(), fitting.end(), action.kind) == fitting.end()) {
    user.problems.push_back(kindName(action.kind) + " does not fit " + shown);
    return std::nullopt;
  }
  user.actions.pop_front();
  return action;
}

// The next action, where Ctrl+C fits wherever the user waits: it notes the interrupt.
std::optional<Action> nextOrInterrupt(ScriptedUser& user, std::initializer_list<ActionKind> fitting,
                                      const std::string& shown) {
  // Checked before the fitting kinds, so Ctrl+C ends any wait. The status 130 is what the
  // desktop's interruption reports from then on.
  if (!user.actions.empty() && user.actions.front().kind == ActionKind::interrupt) {
    user.actions.pop_front();
    user.interruptStatus = 130;
    note(user, "Ctrl+C in " + shown);
    return std::nullopt;
  }
  return nextAction(user, fitting, shown);
}

// A path as the simulated current directory resolves it.
std::filesystem::path resolved(const ScriptedUser& user, const std::string& path) {
  // An empty path stays empty instead of becoming the current directory. For example, with the
  // current directory "/app/exe", "../data/r.rez" becomes "/app/data/r.rez" after lexical
  // normalisation.
  if (path.empty()) return {};
  std::filesystem::path full(path);
  if (full.is_relative() && user.currentDirectory) full = *user.currentDirectory / full;
  return full.lexically_normal();
}

DialogRecord snapshot(const DialogRecord& dialog) {
  DialogRecord copy = dialog;
  // The recorded copy keeps no callbacks and no desktop pointer into the live run, so it can be
  // compared after the run is gone.
  for (DialogControl& control : copy.controls) control.callback = nullptr;
  copy.desktop = nullptr;
  return copy;
}

std::string dialogName(const DialogRecord& dialog) {
  // A dialog without a layout is named "dialog 0".
  return "dialog " + std::to_string(dialog.layout != nullptr ? dialog.layout->id : 0);
}

bool toggleEntryShowing(DialogRecord& dialog, int listId, const std::string& text) {
  const DialogControl* list = findControl(dialog, listId);
  if (list == nullptr) return false;
  // Compares each entry with its trailing blanks trimmed and clicks the first match. Lists count
  // entries from 1, hence k + 1. It is false when the list or the text is not found.
  for (std::size_t k = 0; k < list->entries.size(); ++k) {
    if (trimTrailing(list->entries[k]) == text) {
      return dialogUserToggleEntry(dialog, listId, static_cast<int32_t>(k + 1));
    }
  }
  return false;
}

bool act(DialogRecord& dialog, const Action& action) {
  switch (action.kind) {
    case ActionKind::editText:
      return dialogUserEditText(dialog, action.controlId, action.text);
    case ActionKind::toggleEntry:
      return dialogUserToggleEntry(dialog, action.controlId, action.entry);
    case ActionKind::toggleShown:
      return toggleEntryShowing(dialog, action.controlId, action.text);
    case ActionKind::chooseEntry:
      return dialogUserChooseEntry(dialog, action.controlId, action.entry);
    case ActionKind::pressButton:
      return dialogUserPressButton(dialog, action.controlId);
    case ActionKind::pressEscape:
      return dialogUserCancel(dialog);
    // runModal passes only dialog kinds, so this branch is met only by other callers.
    default:
      return false;
  }
}

bool runModal(ScriptedUser& user, DialogRecord& dialog) {
  const std::string name = dialogName(dialog);
  // Checked before any snapshot, so a dialog that fails to appear leaves no state and returns
  // false to the run.
  if (!user.actions.empty() && user.actions.front().kind == ActionKind::failDialog) {
    user.actions.pop_front();
    note(user, name + " failed to appear");
    return false;
  }
  // Each dialog shown modally adds two records: as shown here, and as closed after the loop.
  user.dialogStates.push_back(snapshot(dialog));
  note(user, name + " shown");
  while (!dialog.closeRequested) {
    const auto action =
        nextOrInterrupt(user,
                        {ActionKind::editText, ActionKind::toggleEntry, ActionKind::toggleShown,
                         ActionKind::chooseEntry, ActionKind::pressButton, ActionKind::pressEscape},
                        name);
    // An interrupt or a missing or unfitting action cancels the dialog and leaves the loop, so the
    // loop never waits for actions that will not come.
    if (!action) {
      dialogUserCancel(dialog);
      break;
    }
    // A refused action was already popped: it is recorded as a problem and the loop goes on with
    // the next one.
    if (!act(dialog, *action)) {
      user.problems.push_back(name + " refused " + kindName(action->kind) + " " +
                              std::to_string(action->controlId) + " " + action->text);
    }
  }
  user.dialogStates.push_back(snapshot(dialog));
  note(user, name + " closed with " + std::to_string(dialog.result));
  return true;
}

FileChoice answerFileDialog(ScriptedUser& user, const FileRequest& request) {
  user.fileRequests.push_back(request);
  note(user, "file dialog: " + request.title);
  const auto action = nextOrInterrupt(user, {ActionKind::pickFile, ActionKind::cancelFile},
                                      "file dialog " + request.title);
  // Cancel, Ctrl+C and a missing action all give the empty FileChoice.
  if (!action || action->kind == ActionKind::cancelFile) return {};
  // Only the folder must exist, as the dialog is asked.
  if (!isDirectory(resolved(user, action->text).parent_path().string())) {
    user.problems.push_back("the dialog cannot accept " + action->text + ": no such folder");
    return {};
  }
  note(user, "picked " + action->text);
  return {true, action->text};
}

void writeLine(ScriptedUser& user, std::string_view line) {
  // Text from writeText that had no line end goes first, so a prompt and what follows it form one
  // console line.
  user.console.push_back(user.pendingText + std::string(line));
  user.pendingText.clear();
  note(user, "console: " + user.console.back());
}

std::optional<std::string> readLine(ScriptedUser& user) {
  const auto action =
      nextOrInterrupt(user, {ActionKind::typeLine, ActionKind::endInput}, "the prompt");
  // Input ends on endInput, on Ctrl+C or when no action fits.
  if (!action || action->kind == ActionKind::endInput) {
    note(user, "input ended");
    return std::nullopt;
  }
  // Joined to any pending prompt text by writeLine.
  writeLine(user, action->text);  // the typed answer shows on the prompt's line
  return action->text;
}

void updateControl(ScriptedUser& user, const DialogRecord& dialog, int controlId) {
  const DialogControl* control = findControl(dialog, controlId);
  // Controls that are not found, and controls that are not a progress bar, are only noted.
  if (control == nullptr || control->layout->kind != ControlKind::progressBar) {
    note(user, dialogName(dialog) + " control " + std::to_string(controlId) + " updated");
    return;
  }
  user.barText = control->text;
  // A new text alone does not move the bar.
  const BarState state{control->rangeMin, control->rangeMax, control->position};
  // A repeat of the last range and position is recorded again only when the bar's text is empty.
  if (!user.barStates.empty() && user.barStates.back().rangeMin == state.rangeMin &&
      user.barStates.back().rangeMax == state.rangeMax &&
      user.barStates.back().position == state.position && !control->text.empty()) {
    return;
  }
  user.barStates.push_back(state);
  note(user, "bar " + std::to_string(control->rangeMin) + ".." + std::to_string(control->rangeMax) +
                 " at " + std::to_string(control->position));
}

}  // namespace

namespace {

// The defaults fill the fields that a given kind does not use.
Action makeAction(ActionKind kind, std::string text = "", int controlId = 0, int32_t entry = 0,
                  MessageBoxAnswer button = MessageBoxAnswer::cancel) {
  Action action;
  action.kind = kind;
  action.text = std::move(text);
  action.controlId = controlId;
  action.entry = entry;
  action.answer = button;
  return action;
}

}  // namespace

Action pickFile(std::string path) {
  return makeAction(ActionKind::pickFile, std::move(path));
}
Action cancelFile() {
  return makeAction(ActionKind::cancelFile);
}
Action typeLine(std::string line) {
  return makeAction(ActionKind::typeLine, std::move(line));
}
Action endInput() {
  return makeAction(ActionKind::endInput);
}
Action editText(int controlId, std::string text) {
  return makeAction(ActionKind::editText, std::move(text), controlId);
}
Action toggleEntry(int listId, int32_t entry) {
  return makeAction(ActionKind::toggleEntry, "", listId, entry);
}
Action toggleShown(int listId, std::string entryText) {
  return makeAction(ActionKind::toggleShown, std::move(entryText), listId);
}
Action chooseEntry(int listId, int32_t entry) {
  return makeAction(ActionKind::chooseEntry, "", listId, entry);
}
Action pressButton(int buttonId) {
  return makeAction(ActionKind::pressButton, "", buttonId);
}
Action pressEscape() {
  return makeAction(ActionKind::pressEscape);
}
Action failDialog() {
  return makeAction(ActionKind::failDialog);
}
Action answer(MessageBoxAnswer button) {
  return makeAction(ActionKind::answer, "", 0, 0, button);
}
Action pressKey() {
  return makeAction(ActionKind::pressKey);
}
Action interrupt() {
  return makeAction(ActionKind::interrupt);
}

// Every callback captures `user` by reference, so the user must outlive the returned desktop.
Desktop scriptedDesktop(ScriptedUser& user) {
  Desktop desktop;
  desktop.console.writeLine = [&user](std::string_view line) { writeLine(user, line); };
  // This stays 0 until a scripted Ctrl+C sets 130.
  desktop.console.interruption = [&user] { return user.interruptStatus; };
  desktop.messageBox = [&user](std::string_view title, std::string_view text) {
    user.messageBoxes.push_back({std::string(title), std::string(text)});
    note(user, "message box: " + std::string(title) + ": " + std::string(text));
    const auto action =
        nextOrInterrupt(user, {ActionKind::answer}, "message box " + std::string(title));
    // A box with no fitting action, or one interrupted, answers cancel.
    return action ? action->answer : MessageBoxAnswer::cancel;
  };
  desktop.writeText = [&user](std::string_view text) { user.pendingText += text; };
  desktop.readLine = [&user] { return readLine(user); };
  desktop.console.errorLine = [&user](std::string_view line) {
    user.errors.emplace_back(line);
    note(user, "error: " + std::string(line));
  };
  desktop.setTitle = [&user](std::string_view title) {
    user.title = std::string(title);
    note(user, "title: " + std::string(title));
  };
  desktop.waitForKey = [&user] {
    ++user.keyWaits;
    note(user, "key wait");
    // The result is not needed: a fitting pressKey is only consumed.
    nextOrInterrupt(user, {ActionKind::pressKey}, "the key wait");
  };
  desktop.showFileDialog = [&user](const FileRequest& request) {
    return answerFileDialog(user, request);
  };
  desktop.currentDirectory = [&user] { return user.currentDirectory; };
  desktop.setCurrentDirectory = [&user](const std::string& path) {
    // The request is recorded even when it fails. On a missing folder the current directory stays
    // as it was and false is returned.
    user.directoriesMadeCurrent.push_back(path);
    note(user, "current directory: " + path);
    const std::filesystem::path full = resolved(user, path);
    if (!isDirectory(full.string())) return false;
    // The resolved, normalised path is stored, so later relative paths resolve from it.
    user.currentDirectory = full.string();
    return true;
  };
  desktop.directoryExists = [&user](const std::string& path) {
    return isDirectory(resolved(user, path).string());
  };
  desktop.runModal = [&user](DialogRecord& dialog) { return runModal(user, dialog); };
  desktop.showModeless = [&user](const DialogRecord& dialog) {
    // Modeless dialogs are recorded when shown, and again by closeDialog; no actions are played on
    // them.
    user.dialogStates.push_back(snapshot(dialog));
    note(user, dialogName(dialog) + " shown");
    return true;
  };
  desktop.updateControl = [&user](const DialogRecord& dialog, int controlId) {
    updateControl(user, dialog, controlId);
  };
  desktop.closeDialog = [&user](const DialogRecord& dialog) {
    user.dialogStates.push_back(snapshot(dialog));
    note(user, dialogName(dialog) + " closed");
  };
  return desktop;
}

}  // namespace tav::scripted
