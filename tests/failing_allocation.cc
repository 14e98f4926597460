#include "failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAV_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TAV_TEST_SANITIZED 1
#endif
#endif

namespace tav::testing {
namespace {

// The allocator's own state: it is reached before and after main, from every thread.
std::atomic<bool> armed{false};
std::atomic<int64_t> counted{0};
std::atomic<int64_t> failing{0};

// Whether this allocation is the one to fail.
[[maybe_unused]] bool failsNow() {
  if (!armed.load(std::memory_order_relaxed)) return false;
  return counted.fetch_add(1) + 1 == failing.load();
}

}  // namespace

void armAllocations(int64_t failingNumber) {
  counted = 0;
  failing = failingNumber;
  armed = true;
}

int64_t allocationsCounted() {
  return counted;
}

void disarmAllocations() {
  armed = false;
}

#ifdef TAV_TEST_SANITIZED
bool allocationFailuresAvailable() {
  return false;
}
#else
bool allocationFailuresAvailable() {
  return true;
}
#endif

}  // namespace tav::testing

#ifndef TAV_TEST_SANITIZED
// The replaceable global allocation function; new[], the nothrow forms and the sized deletes of
// the standard library all come through it or through free.
void* operator new(std::size_t size) {
  if (tav::testing::failsNow()) throw std::bad_alloc();
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void operator delete(void* block) noexcept {
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
#endif
