// A processor fed a song block by block as the audio thread feeds it, and a watch over what
// that thread must not do once warmed up: allocate, free or take a lock.
#pragma once

#include "dsp/ReduceProcessor.h"
#include "tests/dsp_reduce/CountingLocks.h"
#include "tests/dsp_reduce/FailingAllocation.h"
#include "tests/dsp_reduce/MusicSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace corvanel::reducetest {

class SteadyFeed {
  public:
    SteadyFeed(ReduceProcessor& processor, Pcm input, std::size_t blockBytes)
        : FProcessor(processor), FInput(std::move(input)), FBlock(blockBytes) {}

    // The next block of the song.
    void Next() {
        std::copy_n(FInput.begin() + static_cast<std::ptrdiff_t>(FAt), FBlock.size(),
                    FBlock.begin());
        FAt += FBlock.size();
        Send(FBlock);
    }
    // Blocks until the next would pass byte `end` of the song (or the song's end).
    void NextUntil(std::size_t end) {
        while (FAt + FBlock.size() <= std::min(end, FInput.size()))
            Next();
    }
    void Send(Pcm& data) {
        FProcessor.ProcessTo(FSink, data.data(), static_cast<std::uint32_t>(data.size()));
    }
    std::size_t Sent() const { return FSent; }

  private:
    ReduceProcessor& FProcessor;
    const Pcm FInput;
    Pcm FBlock;
    std::size_t FAt = 0, FSent = 0;
    const ReduceSink FSink = [this](const std::uint8_t*, std::uint32_t len) { FSent += len; };
};

// From construction to Expect: no allocation, release or (where counted) lock on this thread.
class NothingTaken {
  public:
    NothingTaken() { StartCountingLocks(); }
    void Expect() {
        const std::size_t locks = StopCountingLocks();
        EXPECT_EQ(gAllocations.load() - FAllocations, 0u);
        EXPECT_EQ(gReleases.load() - FReleases, 0u);
        if (LockCountingAvailable()) {
            EXPECT_EQ(locks, 0u);
        }
    }

  private:
    const std::size_t FAllocations = gAllocations.load(), FReleases = gReleases.load();
};

} // namespace corvanel::reducetest
