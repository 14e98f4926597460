#pragma once
// How many processors this process may run on.

namespace tav {

/// The processors the process may use (its affinity), at least 1.
int usableProcessorCount();

}  // namespace tav
