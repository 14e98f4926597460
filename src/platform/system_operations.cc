/*
 * Fills the platform record's directory operations with callables over the process's own file
 * system; each reports failure as an empty result or false, not an exception.
 */
#include "platform/system_operations.h"

#include <filesystem>
#include <system_error>

#include "platform/file_system.h"

namespace tav {

namespace fs = std::filesystem;

void fillFileSystemOperations(Platform& platform) {
  platform.currentDirectory = []() -> std::optional<std::string> {
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (error) return std::nullopt;
    return current.string();
  };
  platform.setCurrentDirectory = [](const std::string& path) {
    std::error_code error;
    // Process-wide: every thread's relative paths change with it.
    fs::current_path(path, error);
    return !error;
  };
  platform.directoryExists = [](const std::string& path) {
    return !path.empty() && isDirectory(path);
  };
}

}  // namespace tav
