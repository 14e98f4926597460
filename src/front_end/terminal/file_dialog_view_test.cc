/*
 * Tests the terminal file dialog's key handling against an in-memory folder tree. FakeFolders maps
 * full paths to their entries and hands them out through a FolderAccess. Opened opens a dialog on
 * that access for a 24 by 80 screen and feeds keys or typed text to it. Each test then reads the
 * view's folder, focus, name, entries, problem and result. The last test checks matchesPattern on
 * its own.
 */
#include "front_end/terminal/file_dialog_view.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tav::terminal {
namespace {

// Folders by full path and what they hold.
struct FakeFolders {
  // Keys are full folder paths with no trailing slash except the root, and the bool marks a
  // subfolder. /job/work mixes letter cases, a name starting with a dot, a file of another type
  // and a subfolder, which the tests below use to tell the filters apart.
  std::map<std::string, std::vector<FolderEntry>> folders = {
      {"/", {{"job", true}}},
      {"/job", {{"work", true}, {"exe", true}}},
      {"/job/exe", {}},
      {"/job/work",
       {{"comdin.dat", false},
        {"U01.unf", false},
        {"old.REZ", false},
        {"notes.txt", false},
        {"a.rez", false},
        {".hidden.rez", false},
        {"runs", true}}},
      {"/job/work/runs", {{"first.rez", false}}},
  };

  // The lambdas capture this, so the access reads the live map and must not outlive the
  // FakeFolders it came from.
  FolderAccess access() const {
    FolderAccess access;
    // A path that is not a key yields nullopt, the answer for a folder that cannot be listed.
    access.list = [this](const std::string& folder) -> std::optional<std::vector<FolderEntry>> {
      const auto found = folders.find(folder);
      if (found == folders.end()) return std::nullopt;
      return found->second;
    };
    // Only keys of the map count as folders, so no file path is ever taken for a folder here.
    access.isFolder = [this](const std::string& path) { return folders.count(path) != 0; };
    return access;
  }
};

// The tests expect the first filter to be chosen on opening and "tav.rez" to stand in the name
// field.
FileRequest reportRequest() {
  FileRequest request;
  request.filters = {{"Rez Files", "*.rez"}, {"Text Files", "*.txt"}};
  request.title = "Select Output File (rez)";
  request.fileName = "tav.rez";
  return request;
}

// Members are initialised in declaration order, so fake exists before access is built from it, and
// access exists before the constructor body opens the view with it.
struct Opened {
  FakeFolders fake;
  FolderAccess access = fake.access();
  FileDialogView view;

  // The test expects current to be the folder shown unless the request's initialFolder is a folder
  // in the fake tree.
  explicit Opened(const FileRequest& request, const std::string& current = "/job/work") {
    view = openFileDialog(request, current, access, 24, 80);
  }
  void keys(const std::vector<Key>& pressedKeys) {
    for (const Key& key : pressedKeys) handleFileDialogKey(view, key, access);
  }
  // Each character becomes a typed key at time 0, so all of them fall within one type-ahead span.
  void type(const std::string& text) {
    for (const char c : text) keys({typed(c)});
  }
};

TEST(FileDialogKeys, OpensWithTheNameFocusedAndShowsFoldersAndMatchingFiles) {
  Opened opened(reportRequest());
  EXPECT_EQ(opened.view.folder, "/job/work");
  EXPECT_EQ(opened.view.focus, FileFocus::name);
  EXPECT_EQ(opened.view.name, "tav.rez");
  // With "*.rez" the expected list is the parent first, then folders, then files matched
  // regardless of case. notes.txt, comdin.dat, U01.unf and the dot-file are left out.
  EXPECT_EQ(opened.view.entryTexts, std::vector<std::string>({"../", "runs/", "a.rez", "old.REZ"}));
  // Two Tabs are expected to move the focus from the name to the filter box, and Down to pick the
  // next filter.
  opened.keys({pressed(KeyCode::tab), pressed(KeyCode::tab), pressed(KeyCode::down)});
  EXPECT_EQ(opened.view.entryTexts, std::vector<std::string>({"../", "runs/", "notes.txt"}))
      << "the second filter";

  FileRequest work;
  work.filters = {{"All files", "*.*"}};
  work.initialFolder = "/job/work";
  Opened fromExe(work, "/job/exe");
  EXPECT_EQ(fromExe.view.folder, "/job/work") << "the initial folder when it exists";
  // The count is 7: "../", "runs/" and the five files without a leading dot. "*.*" is expected to
  // match names without a dot too.
  EXPECT_EQ(fromExe.view.entries.size(), 7u) << "every file but the hidden one, and the parent";
  work.initialFolder = "/job/exwork";
  // "/job/exwork" is not a key of the map, so isFolder is false and the current directory wins.
  EXPECT_EQ(Opened(work, "/job/exe").view.folder, "/job/exe") << "else the current directory";
}

TEST(FileDialogKeys, EnterOnTheNameTakesItRelativeToTheFolderShown) {
  struct Case {
    const char* name;
    std::string typedName;  // empty: the initial name is kept
    std::string path;       // empty: not accepted
    std::string folder;     // the folder shown afterwards
  };
  // Every case starts from /job/work with tav.rez as the name. The expectations imply that typing
  // replaces the initial name rather than adding to it.
  const Case cases[] = {
      {"the initial name", "", "/job/work/tav.rez", "/job/work"},
      {"a new name", "out.txt", "/job/work/out.txt", "/job/work"},
      {"a name in a subfolder", "runs/second.rez", "/job/work/runs/second.rez", "/job/work"},
      {"a name in the parent", "../x.rez", "/job/x.rez", "/job/work"},
      {"an absolute path as it is", "/job/exe/r.rez", "/job/exe/r.rez", "/job/work"},
      {"a folder that does not exist", "nothere/r.rez", "", "/job/work"},
      {"a folder's name opens it", "runs", "", "/job/work/runs"},
      {"an absolute folder opens it", "/job", "", "/job"},
  };
  // A fresh dialog for each case, so no state carries over from one case to the next.
  for (const Case& c : cases) {
    Opened opened(reportRequest());
    opened.type(c.typedName);
    opened.keys({pressed(KeyCode::enter)});
    EXPECT_EQ(opened.view.folder, c.folder) << c.name;
    if (c.path.empty()) {
      EXPECT_FALSE(opened.view.result.has_value()) << c.name;
    } else {
      ASSERT_TRUE(opened.view.result.has_value()) << c.name;
      EXPECT_TRUE(opened.view.result->accepted) << c.name;
      EXPECT_EQ(opened.view.result->path, c.path) << c.name;
    }
  }
  // The problem text names the full path of the missing folder, resolved against the folder shown.
  Opened missing(reportRequest());
  missing.type("nothere/r.rez");
  missing.keys({pressed(KeyCode::enter)});
  EXPECT_EQ(missing.view.problem, "The folder does not exist: /job/work/nothere");
}

TEST(FileDialogKeys, TheListOpensFoldersAndTakesFiles) {
  Opened opened(reportRequest());
  // Tab is expected to focus the list on "../". Down moves to "runs/", and Enter opens that
  // folder.
  opened.keys({pressed(KeyCode::tab), pressed(KeyCode::down), pressed(KeyCode::enter)});
  EXPECT_EQ(opened.view.folder, "/job/work/runs");
  EXPECT_EQ(opened.view.name, "tav.rez") << "opening a folder keeps the name";
  // Home goes back to "../" at entry 1.
  opened.keys({pressed(KeyCode::home), pressed(KeyCode::enter)});
  EXPECT_EQ(opened.view.folder, "/job/work") << ".. goes up";
  // A typed 'o' jumps by type-ahead to the first entry starting with it, which is "old.REZ".
  opened.keys({typed('o')});
  EXPECT_EQ(opened.view.name, "old.REZ") << "moving onto a file takes its name";
  opened.keys({pressed(KeyCode::enter)});
  ASSERT_TRUE(opened.view.result.has_value());
  EXPECT_EQ(opened.view.result->path, "/job/work/old.REZ");

  Opened up(reportRequest());
  // The list has the focus here, so Backspace is expected to leave /job/work for its parent.
  up.keys({pressed(KeyCode::tab), pressed(KeyCode::backspace)});
  EXPECT_EQ(up.view.folder, "/job") << "Backspace in the list goes up";
}

TEST(FileDialogKeys, EscAndCancelEndWithoutAChoice) {
  // The three ways are Esc in the name field, Shift+Tab from the name onto Cancel followed by
  // Enter, and Esc while the list has the focus.
  const std::vector<std::vector<Key>> ways = {
      {pressed(KeyCode::escape)},
      {pressed(KeyCode::backTab), pressed(KeyCode::enter)},
      {pressed(KeyCode::tab), pressed(KeyCode::escape)},
  };
  for (const auto& keys : ways) {
    Opened opened(reportRequest());
    opened.keys(keys);
    ASSERT_TRUE(opened.view.result.has_value());
    EXPECT_FALSE(opened.view.result->accepted);
  }
  Opened clicked(reportRequest());
  // Click cells are relative to the dialog's top left, the same frame as the layout's rectangles.
  const CellRect mark = clicked.view.layout.closeMark;
  clicked.keys({clickAt(mark.row, mark.col)});
  ASSERT_TRUE(clicked.view.result.has_value());
  EXPECT_FALSE(clicked.view.result->accepted);
}

TEST(FileDialogKeys, PatternsMatchAsFileDialogsDo) {
  struct Case {
    const char* name;
    const char* patterns;
    bool matches;
  };
  // Matching ignores letter case and must cover the whole name: "rez" lacks the dot that "*.rez"
  // needs. ';' separates alternatives, and '?' stands for exactly one character.
  const Case cases[] = {
      {"tav.rez", "*.rez", true}, {"TAV.REZ", "*.rez", true},     {"tav.rez.bak", "*.rez", false},
      {"notes", "*.*", true},     {"a.txt", "*.rez;*.txt", true}, {"ab.c", "a?.c", true},
      {"abc.c", "a?.c", false},   {"rez", "*.rez", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(matchesPattern(c.name, c.patterns), c.matches) << c.name << " " << c.patterns;
}

}  // namespace
}  // namespace tav::terminal
