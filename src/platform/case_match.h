#pragma once
// The choice among the entries of a directory whose names match a wanted name ignoring case,
// shared by every platform's file system.

#include <optional>
#include <string>
#include <vector>

#include "model/error.h"

namespace tav {

/// The one match as a path in dir; nothing without a match; an error naming every match when
/// there are several (the caller has already preferred an exact spelling).
Expected<std::optional<std::string>> pickCaseMatch(const std::string& dir, const std::string& name,
                                                   std::vector<std::string> matches);

}  // namespace tav
