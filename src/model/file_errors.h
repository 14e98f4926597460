#pragma once
// The file layer's fatal reports: what failed, the unit number and the file's full path.

#include <string>

#include "model/error.h"

namespace tav {

/// Unit numbers that bind the files for the whole run.
inline constexpr int kMotionUnit = 1;
inline constexpr int kReportUnit = 2;
inline constexpr int kModelUnit = 3;
inline constexpr int kAccelerationUnit = 3;
inline constexpr int kElementUnit = 4;

/// The place every file message ends with: ", unit N, file PATH".
inline std::string unitAndFile(int unit, const std::string& path) {
  return ", unit " + std::to_string(unit) + ", file " + path;
}

inline Error fileNotFound(int unit, const std::string& path) {
  return Error{"file not found" + unitAndFile(unit, path), 1};
}

inline Error endOfFileDuringRead(int unit, const std::string& path) {
  return Error{"end-of-file during read" + unitAndFile(unit, path), 1};
}

/// Any other failure of a file operation, with the system's reason.
inline Error fileError(const std::string& what, int unit, const std::string& path,
                       const std::string& reason) {
  return Error{what + unitAndFile(unit, path) + ": " + reason, 1};
}

}  // namespace tav
