#pragma once
// What only an interactive run needs of its platform besides the console: message boxes, the
// file-open dialog, the console prompt and key wait, the current directory, and the dialogs of
// the dialog facility. A front end fills it once at start-up; tests fill it with a scripted user.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tav {

struct DialogRecord;  // dialog_facility.h

/// The button that closed a Retry/Cancel message box.
enum class MessageBoxAnswer { retry, cancel };

/// One filter of a file-open dialog: the name shown and its pattern, e.g. "Rez Files", "*.rez".
struct FileFilter {
  std::string name;
  std::string pattern;
};

/// Longest path, including its terminating NUL, that a file dialog hands back.
inline constexpr std::size_t kPathLength = 260;

/// What a file-open dialog is asked to show. It has no owner window; only the folder of the
/// file must exist (the file itself need not).
struct FileRequest {
  std::string initialFolder;  ///< empty: the platform chooses
  std::vector<FileFilter> filters;
  std::string title;
  int filterIndex = 1;  ///< 1 for the first filter
  std::string defaultExtension;
  std::string fileName;                      ///< the name the dialog opens with
  std::size_t fileNameLength = kPathLength;  ///< room for the picked path and its NUL
  bool pathMustExist = true;
};

/// What a file-open dialog gave back: the full path of the confirmed file, or nothing when the
/// user cancelled or the dialog failed.
struct FileChoice {
  bool accepted = false;
  std::string path;
};

/// The operations of an interactive run, each a plain callable.
struct Desktop {
  /// The run's console lines and interrupts, as for every run.
  Platform console;
  /// Shows a message box with an error icon and the buttons Retry and Cancel.
  std::function<MessageBoxAnswer(std::string_view title, std::string_view text)> messageBox;

  /// Writes console text without a line end, so that an answer can follow on the same line.
  std::function<void(std::string_view text)> writeText;
  /// Reads one console line without its line end; nothing when the input has ended.
  std::function<std::optional<std::string>()> readLine;
  /// Sets the title of the console window.
  std::function<void(std::string_view title)> setTitle;
  /// Waits for a key stroke; returns at once when no key can come (input closed, not a terminal).
  std::function<void()> waitForKey;

  /// Shows the file-open dialog.
  std::function<FileChoice(const FileRequest& request)> showFileDialog;

  /// The process's current directory as a full path; nothing when it cannot be obtained.
  std::function<std::optional<std::string>()> currentDirectory;
  /// Makes a directory the process's current directory; false when it cannot.
  std::function<bool(const std::string& path)> setCurrentDirectory;
  /// True when a directory exists at path.
  std::function<bool(const std::string& path)> directoryExists;

  /// Shows a dialog and lets the user act on it until one of its buttons closes it; false when
  /// the dialog could not be shown. The front end turns keys and clicks into the dialog
  /// facility's user actions.
  std::function<bool(DialogRecord& dialog)> runModal;
  /// Shows a dialog and returns at once; false when it could not be shown.
  std::function<bool(const DialogRecord& dialog)> showModeless;
  /// Draws a control whose value changed while its dialog is shown.
  std::function<void(const DialogRecord& dialog, int controlId)> updateControl;
  /// Removes a shown dialog from the screen.
  std::function<void(const DialogRecord& dialog)> closeDialog;
};

}  // namespace tav
