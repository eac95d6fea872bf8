#pragma once
// A short burst of work shared by a few threads: the caller and up to
// Workers - 1 helpers take the items in turn, and every helper is joined
// before the call returns. For work that the main thread waits for anyway
// (mixing a frame, decoding a few pictures); the helpers never need the
// main thread, so the join waits for nothing else and runs no posted work.

#include <cstdint>
#include <functional>

namespace platform {

/// Calls Body(worker, item) once for every item 0..Count-1, on the calling
/// thread (worker 0) and on up to Workers - 1 new threads (1..), each item
/// exactly once. Helpers that the system cannot make leave their items to
/// the others. Body must not throw. Any thread.
void parallelFor(int64_t Count, int Workers, const std::function<void(int, int64_t)>& Body);

} // namespace platform
