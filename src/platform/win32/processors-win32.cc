#include <bit>
#include <cstdint>
#include <thread>

#include "platform/processors.h"
#include "platform/win32/wide_text-win32.h"

namespace tav {

int usableProcessorCount() {
  // The affinity mask covers the processor group the process runs in.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    return std::popcount(static_cast<uint64_t>(process));
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<int>(count) : 1;
}

}  // namespace tav
