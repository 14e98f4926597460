/*
 * Chooses the run's work directory through the desktop: first a file dialog, then a typed
 * directory if the dialog gives none, until one exists or the run stops. The chosen folder is kept
 * as given (asChosen) and made full against the directory current when the choice began, and the
 * desktop's current directory is then set to it. runInterrupted is the interrupt test after each
 * dialog, and checkRequiredFiles tells whether every required input file can be located.
 */
#include "driver/work_dir_choice.h"

#include <filesystem>

#include "driver/report_run.h"
#include "model/text_util.h"
#include "model/texts.h"
#include "model/utf8_path.h"
#include "platform/file_system.h"

namespace tav {

namespace {

// The folder of a full path, with its trailing separator.
std::string folderOf(const std::string& path) {
  // remove_filename keeps the separator: "/w/data.dat" gives "/w/".
  return utf8PathText(utf8Path(path).remove_filename());
}

// A directory given relative to the directory that was current when it was chosen.
std::string fullDirectory(const std::string& current, const std::string& directory) {
  // With std::filesystem's operator/, an absolute directory replaces current, so a full dialog
  // path stays whole.
  return utf8PathText(utf8Path(current) / utf8Path(directory));
}

}  // namespace

bool runInterrupted(const Desktop& desktop) {
  // A console with no interruption hook is never interrupted; any nonzero value counts as an
  // interrupt.
  return desktop.console.interruption && desktop.console.interruption() != 0;
}

bool runFileOpenDialog(const Desktop& desktop, std::string_view initialFolder,
                       std::vector<FileFilter> filters, std::string_view title, int filterIndex,
                       std::string_view defaultExtension, std::string& fileName) {
  FileRequest request;
  request.initialFolder = std::string(initialFolder);
  request.filters = std::move(filters);
  request.title = std::string(title);
  request.filterIndex = filterIndex;
  request.defaultExtension = std::string(defaultExtension);
  // The previous name seeds the dialog. fileName changes only when the choice is accepted,
  // non-empty and shorter than request.fileNameLength.
  request.fileName = fileName;
  const FileChoice choice = desktop.showFileDialog(request);
  if (!choice.accepted || choice.path.empty() || choice.path.size() >= request.fileNameLength) {
    return false;
  }
  fileName = choice.path;
  return true;
}

std::string initialWorkFolder(std::string_view currentDirectory) {
  // Drops the last three characters of the current directory and appends kWorkFolderName; a
  // directory of three characters or fewer leaves kWorkFolderName alone.
  const std::size_t kept = currentDirectory.size() > 3 ? currentDirectory.size() - 3 : 0;
  std::string folder(currentDirectory.substr(0, kept));
  folder += kWorkFolderName;
  return folder;
}

std::optional<WorkDir> chooseWorkDir(WorkDirDialog& dialog, const Desktop& desktop) {
  const std::optional<std::string> current = desktop.currentDirectory();
  // With no current directory the choice ends with nothing, as on Cancel.
  if (!current) return std::nullopt;
  const std::string initialFolder = initialWorkFolder(*current);
  while (true) {
    if (runFileOpenDialog(desktop, initialFolder,
                          {{std::string(kAllFilesName), std::string(kAllFilesPattern)}},
                          kWorkDirDialogTitle, 1, "", dialog.fileName)) {
      WorkDir chosen{folderOf(dialog.fileName), ""};
      // The full path is made from the current directory captured before setCurrentDirectory
      // changes it.
      chosen.directory = fullDirectory(*current, chosen.asChosen);
      desktop.setCurrentDirectory(chosen.asChosen);
      return chosen;
    }
    // Ctrl+C in the dialog ends the run, not only the dialog.
    if (runInterrupted(desktop)) return std::nullopt;
    desktop.writeText(kWorkDirPrompt);
    const std::optional<std::string> line = desktop.readLine();
    if (!line || runInterrupted(desktop)) {
      desktop.console.writeLine("");  // ends the prompt's line
      return std::nullopt;
    }
    // The typed line is cut to kPathLength characters before its trailing blanks are trimmed.
    WorkDir typed{std::string(trimTrailing(std::string_view(*line).substr(0, kPathLength))), ""};
    if (desktop.directoryExists(typed.asChosen)) {
      typed.directory = fullDirectory(*current, typed.asChosen);
      desktop.setCurrentDirectory(typed.asChosen);
      return typed;
    }
    // After this message the loop opens the dialog again.
    desktop.console.writeLine(kDirectoryMissing);
  }
}

bool checkRequiredFiles(const std::string& directory, const Desktop& desktop) {
  // The batch command's rule: each file found in any letter case, and a file that can be read.
  auto files = locateWorkFiles(std::string(trimTrailing(directory)), *desktop.console.fileSystem);
  if (!files) return false;
  for (const RequiredFile& required : kRequiredFiles) {
    // A required file whose path is empty was not located.
    if (((*files).*required.path).empty()) return false;
  }
  return true;
}

}  // namespace tav
