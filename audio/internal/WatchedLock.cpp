/*
 * Holds a thread-local mark for the render thread and a process-wide count of its lock waits.
 * Relaxed order suffices because the count is only a tally.
 */
#include "audio/internal/WatchedLock.h"

namespace corvanel::audio {

namespace {
thread_local bool renderThread = false;
std::atomic<std::uint64_t> contended{0};
} // namespace

void markRenderThread() {
    renderThread = true;
}

bool onRenderThread() {
    return renderThread;
}

std::uint64_t contendedLocks() {
    return contended.load(std::memory_order_relaxed);
}

void countContendedLock() {
    contended.fetch_add(1, std::memory_order_relaxed);
}

} // namespace corvanel::audio
