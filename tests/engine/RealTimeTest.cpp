// The render thread's promise, checked: over a second of steady playback of the program's
// chain (SDL's dummy driver, real time) the audio layer's thread allocates nothing and never
// waits for a lock another thread holds, while this thread asks for the source's position and
// length as the window's clock does. This program replaces the global operator new to count the
// allocations made on that thread.
#include "engine/StreamChain.h"
#include "tests/audio_streams/AudioFixtures.h"
#include "audio/include/AudioDiagnostics.h"
#include "audio/include/bass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

using namespace corvanel;
using namespace corvanel::audio::test;

namespace {

std::atomic<std::thread::id> watched{};
std::atomic<long> allocations{0};

void* Allocate(std::size_t bytes) {
    if (std::this_thread::get_id() == watched.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
        return p;
    throw std::bad_alloc();
}

// A routine on the heard stream: it runs on the render thread and names it.
void NameTheRenderThread(HDSP, DWORD, void*, DWORD, void*) {
    watched.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

struct Steady {
    const char* name;
    bool reduction;
    std::int32_t n;
    double key;
    bool highQuality = false;
};

class RealTime : public ::testing::TestWithParam<Steady> {};

TEST_P(RealTime, TheRenderThreadNeitherAllocatesNorWaitsOverASecondOfPlayback) {
    const Steady& c = GetParam();
    useAudioDriver("dummy");
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    BASS_SetConfig(BASS_CONFIG_BUFFER, 1100);
    const auto path = writeWav("steady.wav", Noise(44100 * 6, 2, 3), 2, 44100).string();
    OutputTap tap(4096);
    {
        StreamChain chain(tap);
        chain.Params().VREnable = c.reduction;
        chain.Processor().ChangeFrameSize(c.n);
        chain.Params().VRKeyChange = c.key;
        chain.Params().VRHighQuality = c.highQuality;
        ChainControls controls;
        controls.Path = path;
        chain.Play(controls);
        ASSERT_NE(BASS_ChannelSetDSP(chain.dwOutStream(), &NameTheRenderThread, nullptr, -1), 0u);
        // Past the start, when buffers take their working sizes.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ASSERT_NE(watched.load(), std::thread::id{});
        const auto before = audio::audioDiagnostics();
        allocations = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (std::chrono::steady_clock::now() < end) {
            EXPECT_NE(BASS_ChannelGetPosition(chain.dwStream(), BASS_POS_BYTE), QWORD(-1));
            EXPECT_NE(BASS_ChannelGetLength(chain.dwStream(), BASS_POS_BYTE), QWORD(-1));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const long counted = allocations.load();
        const auto after = audio::audioDiagnostics();
        EXPECT_GT(after.updateCycles, before.updateCycles + 10) << "the thread did not run";
        EXPECT_EQ(after.contendedLocks, before.contendedLocks);
        EXPECT_EQ(BASS_ChannelIsActive(chain.dwOutStream()),
                  static_cast<DWORD>(BASS_ACTIVE_PLAYING));
        EXPECT_EQ(counted, 0);
        watched = std::thread::id{};
    }
    BASS_Free();
}

const Steady kSteady[] = {
    {"ReductionOffN16384", false, 16384, 0.0},
    {"ReductionOnN32768", true, 32768, 0.0},
    {"ReductionOnN8192KeyUp", true, 8192, 2.0},
    {"ReductionOnN32768HighQualityKeyUp", true, 32768, 3.0, true},
    {"ReductionOnN32768HighQualityKeyDown", true, 32768, -3.0, true},
};
INSTANTIATE_TEST_SUITE_P(Playback, RealTime, ::testing::ValuesIn(kSteady),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace

void* operator new(std::size_t bytes) {
    return Allocate(bytes);
}
void* operator new[](std::size_t bytes) {
    return Allocate(bytes);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
