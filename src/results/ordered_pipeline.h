#pragma once
// Work split into numbered chunks, produced on several threads and consumed in chunk order.

#include <cstdint>
#include <functional>

#include "model/error.h"

namespace tav {

/// Produces chunks 0..chunkCount-1 on `workers` threads (produce(worker, chunk) fills the slot of
/// the chunk) and hands each to consume(chunk) on the calling thread, in order. At most
/// `slots` chunks are held at once. Stops at the first chunk that consume refuses and returns
/// its status; chunks after it may have been produced but are never consumed. When threads
/// cannot be had, fewer workers, or the calling thread alone, do the work. An exception of
/// either callable stops every thread and is thrown again on the calling thread once they have
/// all ended.
Status runOrderedPipeline(int workers, int64_t chunkCount, int slots,
                          const std::function<void(int worker, int64_t chunk)>& produce,
                          const std::function<Status(int64_t chunk)>& consume);

}  // namespace tav
