#pragma once
// The test binary's allocations, made to fail on request: the Nth allocation after arming throws
// std::bad_alloc (a nothrow one returns null) and every other one succeeds, as when memory runs
// out at that point of a run. Not built under the sanitizers, which replace the allocator.

#include <cstdint>

namespace tav::testing {

/// Whether the test binary's allocator can be made to fail (false under the sanitizers).
bool allocationFailuresAvailable();
/// Counts the allocations from now on; with `failing` > 0 the one of that number fails.
void armAllocations(int64_t failing);
/// The allocations counted since the arming.
int64_t allocationsCounted();
/// Stops counting.
void disarmAllocations();

}  // namespace tav::testing
