#pragma once
// The refusal of a bad value of the batch command's options.

#include <string>

#include "model/error.h"

namespace tav {

/// A refused command line value (exit status 2), with the pointer to --help.
inline Error optionRefusal(const std::string& message) {
  return Error{"tav: " + message + "\nTry 'tav --help' for more information.", 2};
}

}  // namespace tav
