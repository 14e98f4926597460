/*
 * Finds the four input files in a directory whatever the letter case of their names.
 * locateWorkFiles records each readable one it finds and leaves the others empty. findWorkFiles
 * runs it and turns the first empty path, in kRequiredFiles order, into a file-not-found error.
 */
#include "driver/work_files.h"

namespace tav {

Expected<WorkFiles> locateWorkFiles(const std::string& dir, const FileSystem& fileSystem) {
  WorkFiles files;
  files.dir = dir;
  files.system = &fileSystem;
  for (const RequiredFile& required : kRequiredFiles) {
    auto found = fileSystem.findIgnoringCase(dir, std::string(required.name));
    // A failed lookup ends the search with its error, while a name that is absent or not readable
    // only leaves its path empty.
    if (!found) return found.error();
    if (found->has_value() && fileSystem.isInputFile(**found)) files.*required.path = **found;
  }
  return files;
}

Expected<WorkFiles> findWorkFiles(const std::string& dir, const FileSystem& fileSystem) {
  auto files = locateWorkFiles(dir, fileSystem);
  if (!files) return files.error();
  for (const RequiredFile& required : kRequiredFiles) {
    if (((*files).*required.path).empty()) {
      return fileNotFound(required.unit, joinPath(dir, std::string(required.name)));
    }
  }
  return files;
}

}  // namespace tav
