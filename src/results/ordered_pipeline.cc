#include "results/ordered_pipeline.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace tav {

namespace {

struct PipelineState {
  std::mutex mutex;
  std::condition_variable changed;
  int64_t nextToProduce = 0;
  int64_t nextToConsume = 0;
  std::vector<bool> ready;  // by chunk % slots
  bool stopped = false;
  std::exception_ptr failure;  // the first exception of any thread, rethrown after the join
};

// Keeps the first exception and stops every thread: an exception that left a worker's entry, or
// left the calling thread while workers run, would end the process.
void fail(PipelineState& state) {
  {
    std::lock_guard lock(state.mutex);
    if (!state.failure) state.failure = std::current_exception();
    state.stopped = true;
  }
  state.changed.notify_all();
}

void producerLoop(PipelineState& state, int worker, int64_t chunkCount, int slots,
                  const std::function<void(int, int64_t)>& produce) {
  while (true) {
    int64_t chunk = 0;
    {
      std::unique_lock lock(state.mutex);
      if (state.stopped || state.nextToProduce >= chunkCount) return;
      chunk = state.nextToProduce++;
      state.changed.wait(lock,
                         [&] { return state.stopped || chunk < state.nextToConsume + slots; });
      if (state.stopped) return;
    }
    try {
      produce(worker, chunk);
    } catch (...) {
      fail(state);
      return;
    }
    {
      std::lock_guard lock(state.mutex);
      state.ready[static_cast<std::size_t>(chunk % slots)] = true;
    }
    state.changed.notify_all();
  }
}

// Without threads, the calling thread produces each chunk and consumes it at once.
Status produceAndConsumeInTurn(int64_t chunkCount, const std::function<void(int, int64_t)>& produce,
                               const std::function<Status(int64_t)>& consume) {
  for (int64_t chunk = 0; chunk < chunkCount; ++chunk) {
    produce(0, chunk);
    Status result = consume(chunk);
    if (!result.ok()) return result;
  }
  return {};
}

}  // namespace

Status runOrderedPipeline(int workers, int64_t chunkCount, int slots,
                          const std::function<void(int worker, int64_t chunk)>& produce,
                          const std::function<Status(int64_t chunk)>& consume) {
  PipelineState state;
  state.ready.assign(static_cast<std::size_t>(slots), false);
  std::vector<std::thread> threads;
  try {
    for (int worker = 0; worker < workers; ++worker) {
      threads.emplace_back(producerLoop, std::ref(state), worker, chunkCount, slots,
                           std::cref(produce));
    }
  } catch (const std::system_error&) {
    // Out of threads or memory for their stacks: the workers started so far do the work.
  } catch (const std::bad_alloc&) {
  }
  if (threads.empty()) return produceAndConsumeInTurn(chunkCount, produce, consume);
  Status result;
  for (int64_t chunk = 0; chunk < chunkCount && result.ok(); ++chunk) {
    const auto slot = static_cast<std::size_t>(chunk % slots);
    {
      std::unique_lock lock(state.mutex);
      state.changed.wait(lock, [&] { return state.ready[slot] || state.failure; });
      if (state.failure) break;
    }
    try {
      result = consume(chunk);
    } catch (...) {
      fail(state);
      break;
    }
    {
      std::lock_guard lock(state.mutex);
      state.ready[slot] = false;
      state.nextToConsume = chunk + 1;
      if (!result.ok()) state.stopped = true;
    }
    state.changed.notify_all();
  }
  for (std::thread& thread : threads) thread.join();
  if (state.failure) std::rethrow_exception(state.failure);
  return result;
}

}  // namespace tav
