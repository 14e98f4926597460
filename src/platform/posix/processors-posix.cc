/*
 * Counts the processors this process may use, never fewer than 1.
 */
#include <sched.h>

#include <thread>

#include "platform/processors.h"

namespace tav {

int usableProcessorCount() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
#endif
  // Reached off Linux or when the affinity query fails; 0 means unknown.
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<int>(count) : 1;
}

}  // namespace tav
