// WatchedLock: a mutex that counts the times the render thread had to wait for it because
// another thread held it. The render thread's promise is that no lock it takes is held by
// another thread for long; the count (AudioDiagnostics::contendedLocks) lets a test check
// that steady playback never waits at all.
//
// Threads: any; the count is kept per process.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace corvanel::audio {

// Marks the calling thread as the render thread (AudioThread::run).
void markRenderThread();
bool onRenderThread();
// Waits the render thread has had on a WatchedLock since the process started.
std::uint64_t contendedLocks();
void countContendedLock();

template <class Mutex> class WatchedLock {
  public:
    void lock() {
        if (mutex_.try_lock())
            return;
        if (onRenderThread())
            countContendedLock();
        mutex_.lock();
    }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

  private:
    Mutex mutex_;
};

} // namespace corvanel::audio
