#pragma once
// The four input files of a work directory: found whatever the letter case of their names, and
// read through the file system in which they were found.

#include <string>
#include <string_view>

#include "model/error.h"
#include "model/file_errors.h"
#include "platform/file_system.h"

namespace tav {

/// The full paths of the four input files of a work directory, as found on disk, and the file
/// system in which they were found, which reads them.
struct WorkFiles {
  std::string dir;
  std::string model;
  std::string motion;
  std::string acceleration;
  std::string element;
  const FileSystem* system = &nativeFileSystem();
};

/// One of the four input files: its name as the file layer's messages spell it (it is found in
/// any letter case), its unit and its place in WorkFiles.
struct RequiredFile {
  std::string_view name;
  int unit;
  std::string WorkFiles::*path;
};

/// The input files of a work directory, in the order in which they are looked for.
inline constexpr RequiredFile kRequiredFiles[] = {
    {"comdin.dat", kModelUnit, &WorkFiles::model},
    {"u01.unf", kMotionUnit, &WorkFiles::motion},
    {"u2.unf", kAccelerationUnit, &WorkFiles::acceleration},
    {"el.unf", kElementUnit, &WorkFiles::element},
};

/// Finds comdin.dat, U01.unf, U2.unf and el.unf in dir whatever the letter case of their names,
/// each a file that can be read (FileSystem::isInputFile); the first one missing gives the file
/// layer's "file not found" report.
Expected<WorkFiles> findWorkFiles(const std::string& dir, const FileSystem& fileSystem);

/// Finds the four input files as findWorkFiles does, leaving the path of a missing one empty.
Expected<WorkFiles> locateWorkFiles(const std::string& dir, const FileSystem& fileSystem);

}  // namespace tav
