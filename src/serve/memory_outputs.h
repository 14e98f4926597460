#pragma once
// A file-system record whose inputs are the system's own and whose outputs are held in memory:
// the server runs the batch machinery through it, so a download writes no file on the server
// and its bytes are those the batch command writes.

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "platform/file_system.h"

namespace tav {

/// Outputs by path, each at most `room` bytes (a larger one fails as a full disk does).
struct MemoryOutputs {
  explicit MemoryOutputs(std::size_t limit);
  MemoryOutputs(const MemoryOutputs&) = delete;
  MemoryOutputs& operator=(const MemoryOutputs&) = delete;

  std::size_t room;
  std::mutex lock;  ///< guards `files` while outputs are opened and abandoned
  std::map<std::string, std::string> files;
  FileSystem system;
};

}  // namespace tav
