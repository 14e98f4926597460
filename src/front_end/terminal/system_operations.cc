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
    return !path.empty() && isDirectory(path);
  };
  // The file's name in any letter case, as the analysis programs may write it.
  desktop.fileExists = [](const std::string& path) {
    const fs::path full(path);
    if (!full.has_filename()) return false;
    const std::string folder = full.has_parent_path() ? full.parent_path().string() : ".";
    auto found = findIgnoringCase(folder, full.filename().string());
    return found.ok() && found->has_value() && isFile(**found);
  };
}

}  // namespace tav::terminal
