#pragma once
// Choosing the work directory: a file picked in the file-open dialog, or a directory typed at the
// console when the dialog is cancelled; and the check that the four input files are there.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/desktop.h"

namespace tav {

/// The work-directory dialog's file-name field, kept for the whole run: empty at first, then the
/// path picked last.
struct WorkDirDialog {
  std::string fileName;
};

/// A chosen work directory.
struct WorkDir {
  /// As chosen: the picked file's folder with its trailing separator, or the typed line without
  /// its trailing blanks.
  std::string asChosen;
  /// The same as a full path; the input files are looked for in it.
  std::string directory;
};

/// True once an interrupt (Ctrl+C, a termination request) came: the run ends at the next choice.
bool runInterrupted(const Desktop& desktop);

/// Shows the file-open dialog. `fileName` holds the initial name and, when the user confirms a
/// file, its full path; a path that does not fit the dialog's 260 characters counts as a failed
/// dialog. True when a file was confirmed.
bool runFileOpenDialog(const Desktop& desktop, std::string_view initialFolder,
                       std::vector<FileFilter> filters, std::string_view title, int filterIndex,
                       std::string_view defaultExtension, std::string& fileName);

/// The folder the work-directory dialog opens in: the current directory without its last three
/// characters, followed by "work" (a program in C:\app\exe looks in C:\app\work).
std::string initialWorkFolder(std::string_view currentDirectory);

/// Lets the user choose the work directory and makes it the current directory. Nothing when the
/// run ends here: the current directory cannot be obtained, or the console input has ended.
std::optional<WorkDir> chooseWorkDir(WorkDirDialog& dialog, const Desktop& desktop);

/// True when comdin.dat, U01.unf, U2.unf and el.unf are all in the directory as the batch command
/// finds them (locateWorkFiles through the console's file system): in any letter case, each a
/// file that can be read.
bool checkRequiredFiles(const std::string& directory, const Desktop& desktop);

}  // namespace tav
