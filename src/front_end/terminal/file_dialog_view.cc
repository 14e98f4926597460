/*
 * Holds the state of the terminal file-open dialog and turns each key or click into changes to it.
 * openFileDialog lays out the dialog, picks the starting folder and fills the list through
 * showFolder. handleFileDialogKey then deals with Esc, Tab, Enter and clicks itself and passes any
 * other key to the part that has the focus. Folder reads and existence checks go through
 * FolderAccess, either the file system via systemFolderAccess or a test's lambdas. The dialog ends
 * once `result` is set: a default FileChoice on cancel, or one holding true and the accepted full
 * path.
 */
#include "front_end/terminal/file_dialog_view.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "model/text_util.h"

namespace tav::terminal {

namespace fs = std::filesystem;

namespace {

char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// A '*' tries every split of the rest of the name, from taking none of it to taking all of it, so
// "*.txt" matches "a.txt" once skip reaches 1. A '?' takes any one character, and other characters
// compare with letter case ignored.
bool globMatches(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) return name.empty();
  if (pattern.front() == '*') {
    for (std::size_t skip = 0; skip <= name.size(); ++skip) {
      if (globMatches(name.substr(skip), pattern.substr(1))) return true;
    }
    return false;
  }
  if (name.empty()) return false;
  if (pattern.front() != '?' && lower(pattern.front()) != lower(name.front())) return false;
  return globMatches(name.substr(1), pattern.substr(1));
}

// Folders sort before files, and names compare after lowercasing, so "b" sorts before "C".
bool lessIgnoringCase(const FolderEntry& a, const FolderEntry& b) {
  if (a.isFolder != b.isFolder) return a.isFolder;
  return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                      [](char x, char y) { return lower(x) < lower(y); });
}

// view.filter counts from 1. An index outside 1..size, including when the request lists no
// filters, falls back to "*".
std::string_view filterPattern(const FileDialogView& view) {
  const auto& filters = view.request.filters;
  if (view.filter < 1 || static_cast<std::size_t>(view.filter) > filters.size()) return "*";
  return filters[static_cast<std::size_t>(view.filter - 1)].pattern;
}

// Shows a folder: its parent first, then its folders and the files of the filter, by name.
void showFolder(FileDialogView& view, const std::string& folder, const FolderAccess& access) {
  // When the folder cannot be read, only `problem` changes, so the previous folder and its list
  // stay shown.
  const auto names = access.list(folder);
  if (!names) {
    view.problem = "The folder cannot be read: " + folder;
    return;
  }
  view.folder = folder;
  view.problem.clear();
  view.entries.clear();
  if (fs::path(folder).has_relative_path()) view.entries.push_back({"..", true});
  std::vector<FolderEntry> shown;
  for (const FolderEntry& entry : *names) {
    if (entry.name.empty() || entry.name.front() == '.') continue;  // hidden names
    if (entry.isFolder || matchesPattern(entry.name, filterPattern(view))) shown.push_back(entry);
  }
  std::sort(shown.begin(), shown.end(), lessIgnoringCase);
  view.entries.insert(view.entries.end(), shown.begin(), shown.end());
  view.entryTexts.clear();
  for (const FolderEntry& entry : view.entries) {
    view.entryTexts.push_back(entry.isFolder ? entry.name + "/" : entry.name);
  }
  view.list = ListCursor{1, 1, view.layout.list.height, "", 0};
}

// An absolute name replaces the folder, and a relative one is appended and then normalised. For
// example, joined("/home/a", "..") normalises to "/home/" and the loop trims it to "/home".
std::string joined(const std::string& folder, const std::string& name) {
  fs::path path(name);
  if (path.is_relative()) path = fs::path(folder) / path;
  std::string full = path.lexically_normal().string();
  // A folder is kept without its trailing separator, except the root.
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  return full;
}

// The field's cursor and scroll are reset and the whole name is selected, so the next typed
// character replaces it.
void setName(FileDialogView& view, std::string name) {
  view.name = std::move(name);
  view.nameEdit = EditLine{};
  selectAllText(view.nameEdit, view.name);
}

// A name that resolves to an existing folder opens that folder and empties the field instead of
// ending the dialog. Otherwise the parent folder must exist and the path must fit the length
// limit.
void accept(FileDialogView& view, const FolderAccess& access) {
  const std::string name(trimTrailing(view.name));
  if (name.empty()) {
    view.problem = "Type a file name or pick a file from the list.";
    return;
  }
  const std::string full = joined(view.folder, name);
  if (access.isFolder(full)) {
    showFolder(view, full, access);
    setName(view, "");
    return;
  }
  const std::string parent = fs::path(full).parent_path().string();
  if (!access.isFolder(parent)) {
    view.problem = "The folder does not exist: " + parent;
    return;
  }
  // The limit is exclusive: with a fileNameLength of 260, paths of up to 259 characters pass, and
  // 259 is the number the message names.
  if (full.size() >= view.request.fileNameLength) {
    view.problem = "The path is longer than " + std::to_string(view.request.fileNameLength - 1) +
                   " characters.";
    return;
  }
  view.result = FileChoice{true, full};
}

void openEntry(FileDialogView& view, const FolderAccess& access) {
  if (view.entries.empty()) return;
  // The list cursor counts from 1. The entry is copied because showFolder clears `entries`.
  const FolderEntry entry = view.entries[static_cast<std::size_t>(view.list.cursor - 1)];
  if (entry.isFolder) {
    showFolder(view, joined(view.folder, entry.name), access);
  } else {
    setName(view, entry.name);
    accept(view, access);
  }
}

// Moving onto a file puts its name into the name field.
void followCursor(FileDialogView& view) {
  if (view.entries.empty()) return;
  const FolderEntry& entry = view.entries[static_cast<std::size_t>(view.list.cursor - 1)];
  if (!entry.isFolder) setName(view, entry.name);
}

void listKey(FileDialogView& view, const Key& key, const FolderAccess& access) {
  const auto count = static_cast<int32_t>(view.entries.size());
  if (moveListCursor(view.list, count, key) || jumpToTyped(view.list, view.entryTexts, key)) {
    followCursor(view);
  } else if (key.code == KeyCode::backspace && fs::path(view.folder).has_relative_path()) {
    showFolder(view, joined(view.folder, ".."), access);
  }
}

// Up and Down step through the filters, clamped to 1..count (1 when there are none). At either
// end, or for any other key, `to` equals the current filter and the folder is not read again.
void filterKey(FileDialogView& view, const Key& key, const FolderAccess& access) {
  const int step = key.code == KeyCode::up ? -1 : key.code == KeyCode::down ? 1 : 0;
  const int to =
      std::clamp(view.filter + step, 1, std::max(static_cast<int>(view.request.filters.size()), 1));
  if (to == view.filter) return;
  view.filter = to;
  showFolder(view, view.folder, access);
}

void enterKey(FileDialogView& view, const FolderAccess& access) {
  switch (view.focus) {
    case FileFocus::list:
      openEntry(view, access);
      break;
    case FileFocus::cancel:
      view.result = FileChoice{};
      break;
    default:
      accept(view, access);
  }
}

// The focus cycles through the five FileFocus values in declaration order. kParts is added before
// the modulo so that -1 from name wraps round to cancel. Reaching the name field this way selects
// its whole text.
void moveFocus(FileDialogView& view, int direction) {
  constexpr int kParts = 5;
  const int at = (static_cast<int>(view.focus) + direction + kParts) % kParts;
  view.focus = static_cast<FileFocus>(at);
  if (view.focus == FileFocus::name) selectAllText(view.nameEdit, view.name);
}

void click(FileDialogView& view, const Key& key, const FolderAccess& access) {
  const FileDialogLayout& at = view.layout;
  if (at.closeMark.contains(key.row, key.col) || at.cancel.contains(key.row, key.col)) {
    view.result = FileChoice{};
  } else if (at.ok.contains(key.row, key.col)) {
    accept(view, access);
  } else if (at.name.contains(key.row, key.col)) {
    view.focus = FileFocus::name;
    view.nameEdit.allSelected = false;
  } else if (at.filter.contains(key.row, key.col)) {
    view.focus = FileFocus::filter;
  } else if (at.list.contains(key.row, key.col)) {
    // The clicked row maps to an entry as the list's top plus the row offset, and rows below the
    // last entry are ignored. For example, with top 4, a click on the list's third row gives entry
    // 6.
    const int32_t entry = view.list.top + (key.row - at.list.row);
    if (entry > static_cast<int32_t>(view.entries.size())) return;
    // A click on the entry under the cursor opens it, as a second click does.
    const bool again = view.focus == FileFocus::list && entry == view.list.cursor;
    view.focus = FileFocus::list;
    placeListCursor(view.list, static_cast<int32_t>(view.entries.size()), entry);
    if (again) {
      openEntry(view, access);
    } else {
      followCursor(view);
    }
  }
}

}  // namespace

// Tries each ';'-separated piece in turn, so "*.txt;*.md" matches "notes.MD". "*.*" is checked
// apart from globMatches so that it also matches names without a dot, and an empty piece matches
// only an empty name.
bool matchesPattern(std::string_view name, std::string_view patterns) {
  while (true) {
    const std::size_t end = patterns.find(';');
    const std::string_view pattern = patterns.substr(0, end);
    if (pattern == "*.*" || globMatches(name, pattern)) return true;
    if (end == std::string_view::npos) return false;
    patterns.remove_prefix(end + 1);
  }
}

// The dialog's size is clamped between the minimum and 24 by 80 cells. The lower parts are placed
// from the bottom, so only the list grows with the height: at 12 rows it has 3 rows.
FileDialogLayout layoutFileDialog(int rows, int columns) {
  FileDialogLayout layout;
  layout.height = std::clamp(rows, kFileDialogMinRows, 24);
  layout.width = std::clamp(columns, kFileDialogMinColumns, 80);
  const int h = layout.height;
  const int w = layout.width;
  layout.folder = {1, 2, 1, w - 4};
  layout.list = {3, 3, h - 9, w - 6};  // inside a frame from row 2 to row h - 6
  layout.name = {h - 5, 17, 1, w - 19};
  layout.filter = {h - 4, 17, 1, w - 19};
  layout.problem = {h - 3, 2, 1, w - 4};
  layout.cancel = {h - 2, w - 12, 1, 10};
  layout.ok = {h - 2, w - 20, 1, 6};
  layout.closeMark = {0, w - 4, 1, 3};
  return layout;
}

FileDialogView openFileDialog(const FileRequest& request, const std::string& currentDirectory,
                              const FolderAccess& access, int rows, int columns) {
  FileDialogView view;
  view.request = request;
  view.layout = layoutFileDialog(rows, columns);
  view.filter = request.filterIndex;
  std::string folder = currentDirectory;
  if (!request.initialFolder.empty()) {
    const std::string initial = joined(currentDirectory, request.initialFolder);
    if (access.isFolder(initial)) folder = initial;
  }
  showFolder(view, folder, access);
  setName(view, request.fileName);
  return view;
}

void handleFileDialogKey(FileDialogView& view, const Key& key, const FolderAccess& access) {
  switch (key.code) {
    case KeyCode::escape:
      view.result = FileChoice{};
      return;
    case KeyCode::tab:
      moveFocus(view, 1);
      return;
    case KeyCode::backTab:
      moveFocus(view, -1);
      return;
    case KeyCode::enter:
      enterKey(view, access);
      return;
    case KeyCode::click:
      click(view, key, access);
      return;
    default:
      break;
  }
  switch (view.focus) {
    case FileFocus::name:
      editLineKey(view.nameEdit, view.name, key);
      break;
    case FileFocus::list:
      listKey(view, key, access);
      break;
    case FileFocus::filter:
      filterKey(view, key, access);
      break;
    case FileFocus::ok:
    case FileFocus::cancel:
      if (key.code == KeyCode::character && key.ch == ' ') enterKey(view, access);
      break;
  }
}

// Listing stops at the first error during iteration and returns the names read so far. An entry
// whose kind cannot be determined counts as a file, because is_directory given an error_code
// returns false.
FolderAccess systemFolderAccess() {
  FolderAccess access;
  access.list = [](const std::string& folder) -> std::optional<std::vector<FolderEntry>> {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return std::nullopt;
    std::vector<FolderEntry> names;
    for (; it != fs::directory_iterator(); it.increment(error)) {
      if (error) break;
      std::error_code kindError;
      names.push_back({it->path().filename().string(), it->is_directory(kindError)});
    }
    return names;
  };
  access.isFolder = [](const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
  };
  return access;
}

}  // namespace tav::terminal
