#pragma once
// The file-open dialog as the terminal shows it: the folder shown, its folders and the files that
// match the chosen filter, the file-name field, and what the keys do to them. The folder is read
// through FolderAccess, so the keys are tested without a file system.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/desktop.h"
#include "front_end/terminal/edit_line.h"
#include "front_end/terminal/keys.h"
#include "front_end/terminal/list_cursor.h"

namespace tav::terminal {

/// One name in a folder.
struct FolderEntry {
  std::string name;
  bool isFolder = false;
};

/// How the dialog reads folders.
struct FolderAccess {
  /// The names in a folder; nothing when it cannot be read.
  std::function<std::optional<std::vector<FolderEntry>>(const std::string& folder)> list;
  /// True when a folder exists at the path.
  std::function<bool(const std::string& path)> isFolder;
};

enum class FileFocus { name, list, filter, ok, cancel };

/// Where the parts of the dialog lie, relative to its top left corner.
struct FileDialogLayout {
  int height = 0;
  int width = 0;
  CellRect folder;  ///< the line naming the folder shown
  CellRect list;    ///< the entries, inside the list's frame
  CellRect name;    ///< the file-name field
  CellRect filter;
  CellRect ok;
  CellRect cancel;
  CellRect problem;  ///< a line saying why Enter did not accept
  CellRect closeMark;
};

/// Smallest screen the dialog fits.
inline constexpr int kFileDialogMinRows = 12;
inline constexpr int kFileDialogMinColumns = 44;

/// Lays out the dialog for a screen of `rows` x `columns` cells.
FileDialogLayout layoutFileDialog(int rows, int columns);

struct FileDialogView {
  FileRequest request;
  FileDialogLayout layout;
  std::string folder;  ///< the folder shown, a full path
  int filter = 1;      ///< the chosen filter, from 1
  std::vector<FolderEntry> entries;
  std::vector<std::string> entryTexts;  ///< as shown: folders end with a slash
  ListCursor list;
  std::string name;
  EditLine nameEdit;
  FileFocus focus = FileFocus::name;
  std::string problem;
  std::optional<FileChoice> result;  ///< set when the dialog ends
};

/// The dialog as it opens: the request's initial folder (taken relative to the current
/// directory; the current directory when it is not a folder), its filter, the name field holding
/// the initial name with the focus.
FileDialogView openFileDialog(const FileRequest& request, const std::string& currentDirectory,
                              const FolderAccess& access, int rows, int columns);

/// Acts on a key or click. Enter on the name field (or OK, or the filter) accepts the name taken
/// relative to the folder shown, or opens it when it names a folder; Enter on a folder of the
/// list opens it, on a file takes it; Esc cancels.
void handleFileDialogKey(FileDialogView& view, const Key& key, const FolderAccess& access);

/// True when the name matches one of the patterns (separated by ';', with '*' and '?'), letter
/// case ignored; "*.*" matches every name.
bool matchesPattern(std::string_view name, std::string_view patterns);

/// The names of a folder of the file system; nothing when it cannot be read.
FolderAccess systemFolderAccess();

}  // namespace tav::terminal
