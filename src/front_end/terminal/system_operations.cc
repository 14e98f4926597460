/*
 * Fills the desktop record's current-directory and directory-existence callbacks for the process's
 * own file system; the std::filesystem calls use their error_code overloads, so a failure becomes
 * nullopt or false rather than an exception.
 */
#include "front_end/terminal/system_operations.h"

#include <filesystem>
#include <system_error>

#include "platform/file_system.h"

namespace tav::terminal {

namespace fs = std::filesystem;

void fillFileSystemOperations(Desktop& desktop) {
  desktop.currentDirectory = []() -> std::optional<std::string> {
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (error) return std::nullopt;
    return current.string();
  };
  desktop.setCurrentDirectory = [](const std::string& path) {
    std::error_code error;
    fs::current_path(path, error);
    return !error;
  };
  desktop.directoryExists = [](const std::string& path) {
    // An empty path counts as no directory before isDirectory is asked.
    return !path.empty() && isDirectory(path);
  };
}

}  // namespace tav::terminal
