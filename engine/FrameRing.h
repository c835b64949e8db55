// FrameRing: a fixed-size window onto an endless stream of 16-bit stereo frames, addressed by
// the frame's index in that stream. Pushing past the capacity forgets the oldest frames.
//
// Indices are frames (one left and one right sample); storage is made once, at construction,
// so nothing here allocates afterwards. One thread at a time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace corvanel {

class FrameRing {
  public:
    explicit FrameRing(std::int64_t capacityFrames)
        : FData(static_cast<std::size_t>(2 * capacityFrames)), FCapacity(capacityFrames) {}

    std::int64_t Begin() const { return FBegin; }
    std::int64_t End() const { return FEnd; }
    std::int64_t Size() const { return FEnd - FBegin; }
    std::int64_t Capacity() const { return FCapacity; }

    // Empty, the next frame pushed being frame `at`.
    void Reset(std::int64_t at) { FBegin = FEnd = at; }
    // Forgets the frames from `at` on (all of them if `at` is before the first).
    void Truncate(std::int64_t at) {
        if (at <= FBegin)
            Reset(at);
        else if (at < FEnd)
            FEnd = at;
    }
    // Forgets the frames before `at`.
    void DropFront(std::int64_t at) { FBegin = std::clamp(at, FBegin, FEnd); }

    void Push(const std::int16_t* frames, std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            std::int16_t* slot = Frame(FEnd + i);
            slot[0] = frames[2 * i];
            slot[1] = frames[2 * i + 1];
        }
        FEnd += count;
        FBegin = std::max(FBegin, FEnd - FCapacity);
    }
    // Copies frames [from, from + count), which the ring must hold.
    void CopyOut(std::int64_t from, std::int16_t* to, std::int64_t count) const {
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int16_t* slot = Frame(from + i);
            to[2 * i] = slot[0];
            to[2 * i + 1] = slot[1];
        }
    }
    // The two samples of a frame the ring holds.
    std::int16_t* Frame(std::int64_t index) {
        return FData.data() + 2 * static_cast<std::size_t>(Wrap(index));
    }
    const std::int16_t* Frame(std::int64_t index) const {
        return FData.data() + 2 * static_cast<std::size_t>(Wrap(index));
    }

  private:
    std::int64_t Wrap(std::int64_t index) const {
        const std::int64_t r = index % FCapacity;
        return r < 0 ? r + FCapacity : r;
    }

    std::vector<std::int16_t> FData;
    std::int64_t FCapacity;
    std::int64_t FBegin = 0, FEnd = 0;
};

} // namespace corvanel
