// The soft reduction mode through the processor: what it removes and keeps, inverse mode,
// and the aligned export.
#include "dsp/ReduceOffline.h"
#include "tests/dsp_reduce/CountingLocks.h"
#include "tests/dsp_reduce/FailingAllocation.h"
#include "tests/dsp_reduce/ReduceTestSupport.h"
#include "tests/dsp_reduce/SteadyFeed.h"

#include <gtest/gtest.h>

namespace corvanel::reducetest {
namespace {

constexpr int kN = 8192; // frame length: a window of kN / 4 pairs
constexpr int kWindow = kN / 4;
constexpr int kBin = 93;   // about 2 kHz in a kWindow-point frame at 44.1 kHz
constexpr int kLowBin = 4; // about 86 Hz, below the band

void UseSoftMode(ReduceParams& params) {
    params.VREnable = true;
    params.VRFFTPoint = kN;
    params.VRMode = ReduceMode::Soft;
}

Pcm AlignedRun(ReduceParams& params, const Pcm& input, std::size_t blockBytes = 88200) {
    ReduceProcessor processor(params);
    Pcm out;
    AlignedReducer aligned(processor, [&](const std::uint8_t* d, std::uint32_t len) {
        out.insert(out.end(), d, d + len);
    });
    for (std::size_t at = 0; at < input.size(); at += blockBytes)
        aligned.Feed(std::span(input).subspan(at, std::min(blockBytes, input.size() - at)));
    aligned.Finish();
    return out;
}

struct ToneCase {
    const char* name;
    int k;
    double ampL, ampR, phaseR; // the tone; phaseR in degrees
    double panPot, aParam;
    bool removed;
};

class SoftTone : public ::testing::TestWithParam<ToneCase> {};

// Removed: both channels at least 30 dB down. Kept: both within 5 % of the input.
TEST_P(SoftTone, RemovesTheTargetAndKeepsTheRest) {
    const ToneCase c = GetParam();
    const Pcm input = Tones(12 * kWindow, kWindow, {{c.k, c.ampL, c.ampR, 0.0, c.phaseR}});
    ReduceParams params;
    UseSoftMode(params);
    params.VRPanPot = c.panPot;
    params.VRAParam = c.aParam;
    const Pcm out = AlignedRun(params, input);
    ASSERT_EQ(out.size(), input.size());
    // Measured once the smoothed statistics have settled.
    const std::size_t from = 8 * kWindow;
    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        const double before = ToneAmplitude(input, channel, from, kWindow, c.k);
        const double after = ToneAmplitude(out, channel, from, kWindow, c.k);
        if (before < 1e-6)
            continue;
        if (c.removed)
            EXPECT_LT(after, before * 0.0316);
        else
            EXPECT_NEAR(after, before, before * 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tones, SoftTone,
    ::testing::Values(ToneCase{"CentredInBandRemoved", kBin, 0.3, 0.3, 0, 0, 70, true},
                      // The statistics' single precision and floors, at both ends of the range.
                      ToneCase{"QuietCentredRemoved", kBin, 0.002, 0.002, 0, 0, 70, true},
                      ToneCase{"FullScaleCentredRemoved", kBin, 0.99, 0.99, 0, 0, 70, true},
                      ToneCase{"HardLeftKept", kBin, 0.3, 0.0, 0, 0, 70, false},
                      ToneCase{"QuietHardLeftKept", kBin, 0.002, 0.0, 0, 0, 70, false},
                      ToneCase{"Panned10dBKeptWithNarrowTolerance", kBin, 0.3, 0.095, 0, 0, 20,
                               false},
                      ToneCase{"CentredBelowBandKept", kLowBin, 0.3, 0.3, 0, 0, 70, false},
                      ToneCase{"CentredKeptWithAZero", kBin, 0.3, 0.3, 0, 0, 0, false},
                      ToneCase{"OppositePhaseKept", kBin, 0.3, 0.3, 180, 0, 70, false},
                      ToneCase{"Left6dBRemovedWhenTargeted", kBin, 0.3, 0.15, 0, -6, 20, true},
                      // The target is searched for within the level tolerance.
                      ToneCase{"Left6dBFoundFromTheCentre", kBin, 0.3, 0.15, 0, 0, 70, true},
                      ToneCase{"Left6dBKeptWhenRightTargeted", kBin, 0.3, 0.15, 0, 6, 20, false}),
    [](const auto& row) { return std::string(row.param.name); });

// The band moved over a centred tone mid-run: kept while outside, removed once its bin is
// inside and its statistics, started afresh, have settled.
TEST(SoftMode, BandMovedOverATonePartWayThrough) {
    const Pcm input = Tones(24 * kWindow, kWindow, {{kBin, 0.3, 0.3}});
    ReduceParams params;
    UseSoftMode(params);
    params.VRBand1 = 3000.0; // the tone, about 2 kHz, below the band
    ReduceProcessor processor(params);
    Pcm out;
    AlignedReducer aligned(processor, [&](const std::uint8_t* d, std::uint32_t len) {
        out.insert(out.end(), d, d + len);
    });
    const std::size_t half = input.size() / 2;
    aligned.Feed(std::span(input).first(half));
    params.VRBand1 = 200.0;
    aligned.Feed(std::span(input).subspan(half));
    aligned.Finish();
    ASSERT_EQ(out.size(), input.size());
    for (int channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel);
        const double before = ToneAmplitude(input, channel, 0, kWindow, kBin);
        // The change reaches the output a window late: measured well clear of it.
        EXPECT_NEAR(ToneAmplitude(out, channel, 8 * kWindow, kWindow, kBin), before, before * 0.05);
        EXPECT_LT(ToneAmplitude(out, channel, 21 * kWindow, kWindow, kBin), before * 0.0316);
    }
}

// What inverse mode gives is what normal mode took away: the two add up to the input.
TEST(SoftMode, InverseAndNormalAddUpToTheInput) {
    std::vector<double> left(10 * kWindow), right(10 * kWindow);
    const Pcm music = MusicLike(10 * kWindow, 31);
    const Pcm tone = Tones(10 * kWindow, kWindow, {{kBin, 0.25, 0.25}});
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = 0.5 * SampleAt(music, i, 0) / 32768.0 + SampleAt(tone, i, 0) / 32768.0;
        right[i] = 0.5 * SampleAt(music, i, 1) / 32768.0 + SampleAt(tone, i, 1) / 32768.0;
    }
    const Pcm input = Interleave(left, right);
    ReduceParams params;
    UseSoftMode(params);
    const Pcm normal = AlignedRun(params, input);
    params.VRInverse = true;
    const Pcm inverse = AlignedRun(params, input);
    ASSERT_EQ(normal.size(), input.size());
    ASSERT_EQ(inverse.size(), input.size());
    std::size_t removedSomewhere = 0;
    for (std::size_t pair = 0; pair < input.size() / 4; ++pair)
        for (int channel = 0; channel < 2; ++channel) {
            const int in = SampleAt(input, pair, channel);
            const int removed = SampleAt(inverse, pair, channel);
            ASSERT_EQ(SampleAt(normal, pair, channel) + removed, in) << pair;
            removedSomewhere += removed != 0;
        }
    EXPECT_GT(removedSomewhere, input.size() / 8); // the tone's share was removed
}

struct AlignedSoftCase {
    std::size_t pairs, blockBytes;
    std::int32_t n;
};

class SoftAligned : public ::testing::TestWithParam<AlignedSoftCase> {};

// Nothing removed (A 0): the soft path's transform and overlap give the input back, so the
// aligned export must be the input to the byte, start and end included.
TEST_P(SoftAligned, NothingRemovedGivesTheInputBackExactly) {
    const AlignedSoftCase c = GetParam();
    const Pcm input = MusicLike(c.pairs, 32);
    ReduceParams params;
    UseSoftMode(params);
    params.VRFFTPoint = c.n;
    params.VRAParam = 0.0;
    const Pcm out = AlignedRun(params, input, c.blockBytes);
    EXPECT_EQ(out, input);
}

INSTANTIATE_TEST_SUITE_P(Runs, SoftAligned,
                         ::testing::Values(AlignedSoftCase{10 * kN + 78, 88200, kN},
                                           AlignedSoftCase{10 * kN + 78, 4 * 333, kN},
                                           AlignedSoftCase{3 * kN, 88200, 2 * kN},
                                           // The shortest frame it takes, and a long one.
                                           AlignedSoftCase{40 * 64 + 3, 4 * 100, 64},
                                           AlignedSoftCase{3 * 65536 + 5, 88200, 65536},
                                           AlignedSoftCase{100, 88200, kN},
                                           AlignedSoftCase{0, 88200, kN}),
                         [](const auto& row) {
                             const AlignedSoftCase& c = row.param;
                             return std::to_string(c.pairs) + "Pairs_InBlocksOf" +
                                    std::to_string(c.blockBytes) + "_N" + std::to_string(c.n);
                         });

// A run that switches mode keeps going: every byte taken from the queue comes out once,
// whichever mode takes it.
TEST(SoftMode, SwitchingModeMidRunKeepsTheStreamGoing) {
    const Pcm input = MusicLike(12 * kN, 33);
    CapturedProcessor p(kN);
    p.Feed(Pcm(input.begin(), input.begin() + 6 * 4 * kN), 4 * 1024);
    p.params.VRMode = ReduceMode::Soft;
    p.Feed(Pcm(input.begin() + 6 * 4 * kN, input.end()), 4 * 1024);
    const std::int64_t expected =
        static_cast<std::int64_t>(input.size()) - p.processor.SoundQueue().TrueLength();
    EXPECT_LT(p.processor.SoundQueue().TrueLength(), kN / 4); // under one soft hop waits
    EXPECT_EQ(static_cast<std::int64_t>(p.playback.size()), expected);
}

// Once a prepared length has run a few hops, the soft mode neither allocates nor frees nor
// takes a lock, at the shortest frame, the default and a long one: with the band moved, the
// mode switched away and back, and the target moved, all in the middle of the run.
TEST(SoftMode, SteadyStateAllocatesNothingAndTakesNoLock) {
    struct Case {
        std::int32_t n;
        std::size_t blockBytes;
    };
    for (const Case c : {Case{64, 256}, Case{16384, 1764}, Case{65536, 88200}}) {
        SCOPED_TRACE(c.n);
        ReduceParams params;
        UseSoftMode(params);
        params.VRFFTPoint = 4096;
        ReduceProcessor processor(params);
        processor.ChangeFrameSize(c.n); // the UI thread's part
        const std::size_t frameBytes = 4 * static_cast<std::size_t>(c.n);
        SteadyFeed feed(processor, MusicLike(8 * frameBytes / 4 + 8 * c.blockBytes, 34),
                        c.blockBytes);
        while (feed.Sent() < frameBytes)
            feed.Next(); // warm-up

        const std::size_t sentBefore = feed.Sent();
        NothingTaken watch;
        feed.NextUntil(3 * frameBytes);
        params.VRBand1 = 1000.0;
        feed.Next();
        params.VRMode = ReduceMode::Exact;
        feed.Next();
        params.VRMode = ReduceMode::Soft;
        params.VRPanPot = 6.0;
        feed.NextUntil(SIZE_MAX);
        watch.Expect();
        EXPECT_GE(feed.Sent() - sentBefore, 4 * frameBytes); // hops did run
    }
}

} // namespace
} // namespace corvanel::reducetest
