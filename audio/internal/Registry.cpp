/*
 * Maps nonzero 32-bit handles to shared HandleObjects in one process-wide table guarded by a
 * single lock, and keeps a last error code per thread. registerObject hands out the next free
 * handle, lookupObject shares an object out, releaseHandle removes one and then calls its
 * onRelease, and takeAllObjects empties the table in one step.
 */
#include "audio/internal/Registry.h"

#include "audio/include/bass.h"
#include "audio/internal/WatchedLock.h"

#include <mutex>
#include <unordered_map>

namespace corvanel::audio {
namespace {

struct Table {
    WatchedLock<std::mutex> lock;
    std::unordered_map<uint32_t, std::shared_ptr<HandleObject>> objects;
    uint32_t next = 0;
};

Table& table() {
    static Table instance;
    return instance;
}

// Per thread, so lastError reports only the calling thread's setError; it starts at BASS_OK.
thread_local int threadError = BASS_OK;

} // namespace

uint32_t registerObject(std::shared_ptr<HandleObject> object) {
    if (!object)
        return 0;
    Table& t = table();
    std::lock_guard guard(t.lock);
    // The counter wraps, skipping 0 and handles still in use: after 0xFFFFFFFF it lands on 0 and
    // moves on to 1.
    do {
        ++t.next;
    } while (t.next == 0 || t.objects.count(t.next) != 0);
    t.objects.emplace(t.next, std::move(object));
    return t.next;
}

std::shared_ptr<HandleObject> lookupObject(uint32_t handle) {
    if (handle == 0)
        return nullptr;
    Table& t = table();
    std::lock_guard guard(t.lock);
    auto it = t.objects.find(handle);
    return it == t.objects.end() ? nullptr : it->second;
}

bool releaseHandle(uint32_t handle) {
    std::shared_ptr<HandleObject> object;
    {
        Table& t = table();
        std::lock_guard guard(t.lock);
        auto it = t.objects.find(handle);
        if (it == t.objects.end())
            return false;
        object = std::move(it->second);
        t.objects.erase(it);
    }
    // Runs after the entry is erased and the lock released, so a lookup of this handle from within
    // it finds nothing.
    object->onRelease();
    return true;
}

std::vector<std::pair<uint32_t, std::shared_ptr<HandleObject>>> takeAllObjects() {
    Table& t = table();
    std::lock_guard guard(t.lock);
    std::vector<std::pair<uint32_t, std::shared_ptr<HandleObject>>> all(t.objects.begin(),
                                                                        t.objects.end());
    // The objects leave without onRelease being called; the caller receives them with their
    // handles.
    t.objects.clear();
    return all;
}

void setError(int code) {
    threadError = code;
}
int lastError() {
    return threadError;
}

} // namespace corvanel::audio
