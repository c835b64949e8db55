// The live renderer driven as the device drives it, a period at a time, without a device: every
// change is rendered at a frame the test knows, and what is heard is compared with whole
// renderings of the song.
#include "engine/LiveRender.h"
#include "tests/audio_streams/AudioFixtures.h"
#include "tests/support/CaseName.h"
#include "tests/support/Signals.h"
#include "audio/include/bass.h"
#include "dsp/ReduceOffline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

using namespace corvanel;
using namespace corvanel::audio::test;

namespace {

constexpr std::int64_t kRate = 44100;
constexpr std::int64_t kPeriod = 1024; // frames the device takes at a time
constexpr std::int64_t kSongFrames = kRate * 4;
constexpr std::int64_t kFade = kRate * LiveRender::kFadeMilliseconds / 1000;

// A voice in the middle over different noise either side, so the reduction has work to do.
std::vector<std::int16_t> Song() {
    const auto centre = Noise(kSongFrames, 1, 51);
    const auto sides = Noise(kSongFrames, 2, 52);
    std::vector<std::int16_t> song(2 * kSongFrames);
    for (std::size_t i = 0; i < song.size(); ++i)
        song[i] = static_cast<std::int16_t>(centre[i / 2] / 3 + sides[i] / 4);
    return song;
}

void Copy(const ReduceParams& from, ReduceParams& to) {
    to.VREnable = from.VREnable.load();
    to.VRInverse = from.VRInverse.load();
    to.VRAParam = from.VRAParam.load();
    to.VRPParam = from.VRPParam.load();
    to.VRPanPot = from.VRPanPot.load();
    to.VRFFTPoint = from.VRFFTPoint.load();
    to.VRKeyChange = from.VRKeyChange.load();
    to.VRTempo = from.VRTempo.load();
    to.VRBand1 = from.VRBand1.load();
    to.VRBand2 = from.VRBand2.load();
}

class LiveRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        useAudioDriver("dummy");
        ASSERT_TRUE(BASS_Init(-1, kRate, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
        song = Song();
        path = writeWav("live.wav", song, 2, kRate).string();
        source = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE);
        ASSERT_NE(source, 0u);
        tempo = BASS_FX_TempoCreate(source, BASS_STREAM_DECODE);
        ASSERT_NE(tempo, 0u);
        params.VRFFTPoint = 8192;
    }
    void TearDown() override {
        for (const HSTREAM stream : toneStreams)
            BASS_StreamFree(stream);
        BASS_Free();
    }

    // Takes periods until the next frame handed out is `frame` (a multiple of the period).
    void PlayTo(LiveRender& live, std::int64_t frame) {
        while (live.NextFrame() < frame) {
            std::vector<std::int16_t> period(2 * kPeriod);
            bool ended = false;
            const std::int64_t n = live.Fill(period.data(), kPeriod, ended);
            ASSERT_GT(n, 0) << "the song ended early";
            heard.insert(heard.end(), period.begin(), period.begin() + 2 * n);
        }
    }
    void PlayToTheEnd(LiveRender& live) {
        for (bool ended = false; !ended;) {
            std::vector<std::int16_t> period(2 * kPeriod);
            const std::int64_t n = live.Fill(period.data(), kPeriod, ended);
            heard.insert(heard.end(), period.begin(), period.begin() + 2 * n);
            ASSERT_LE(heard.size(), song.size() + 2 * kPeriod);
        }
    }

    // The song rendered whole with these values from its start, frame i at index 2i.
    std::vector<std::int16_t> Whole(const ReduceParams& values) {
        if (!values.VREnable)
            return song;
        ReduceParams copy;
        Copy(values, copy);
        ReduceProcessor processor(copy);
        processor.SetSourceRate(kRate);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(song.data());
        const auto out = ReduceOffline(processor, {bytes, song.size() * 2}, 4096 * 4);
        // The output's first quarter frame stands before the song's start.
        const std::size_t lead = static_cast<std::size_t>(copy.VRFFTPoint.load() / 4) * 4;
        std::vector<std::int16_t> aligned((out.size() - lead) / 2);
        std::memcpy(aligned.data(), out.data() + lead, aligned.size() * 2);
        return aligned;
    }

    // Frames [from, to) of heard equal frames [from + shift, to + shift) of expected.
    static ::testing::AssertionResult Same(const std::vector<std::int16_t>& heard,
                                           const std::vector<std::int16_t>& expected,
                                           std::int64_t from, std::int64_t to,
                                           std::int64_t shift = 0) {
        if (static_cast<std::int64_t>(heard.size()) < 2 * to ||
            static_cast<std::int64_t>(expected.size()) < 2 * (to + shift))
            return ::testing::AssertionFailure() << "too short for frames up to " << to;
        for (std::int64_t i = 2 * from; i < 2 * to; ++i)
            if (heard[static_cast<std::size_t>(i)] !=
                expected[static_cast<std::size_t>(i + 2 * shift)])
                return ::testing::AssertionFailure() << "frame " << i / 2 << " differs";
        return ::testing::AssertionSuccess();
    }

    // A tempo stream on a file of two tones, `leftHz` and `rightHz`, set up as the chain sets
    // one up before playing; freed at the end of the test.
    HSTREAM ToneTempo(double leftHz, double rightHz, int engine, float key) {
        const std::string tonePath =
            writeWav("tones.wav", StereoSines(kSongFrames, kRate, leftHz, rightHz), 2, kRate)
                .string();
        const HSTREAM toneSource =
            BASS_StreamCreateFile(FALSE, tonePath.c_str(), 0, 0, BASS_STREAM_DECODE);
        const HSTREAM toneTempo = BASS_FX_TempoCreate(toneSource, BASS_STREAM_DECODE);
        EXPECT_NE(toneTempo, 0u);
        BASS_ChannelSetAttribute(toneTempo, BASS_ATTRIB_TEMPO_ENGINE, static_cast<float>(engine));
        BASS_ChannelSetAttribute(toneTempo, BASS_ATTRIB_TEMPO_PITCH, key);
        toneStreams.push_back(toneTempo);
        toneStreams.push_back(toneSource);
        return toneTempo;
    }
    int Engine(HSTREAM stream) const {
        float engine = -1;
        BASS_ChannelGetAttribute(stream, BASS_ATTRIB_TEMPO_ENGINE, &engine);
        return static_cast<int>(engine);
    }
    // The left channel's level over the 256 frames from `from` on.
    double Level(std::int64_t from) const {
        double e = 0;
        for (std::int64_t i = from; i < from + 256; ++i)
            e += std::pow(heard[static_cast<std::size_t>(2 * i)], 2);
        return std::sqrt(e / 256);
    }
    // The left channel's pitch over frames [from, to), from its upward zero crossings.
    double Hz(std::int64_t from, std::int64_t to) const {
        std::int64_t first = -1, last = -1, crossings = 0;
        for (std::int64_t i = from + 1; i < to; ++i)
            if (heard[static_cast<std::size_t>(2 * i - 2)] < 0 &&
                heard[static_cast<std::size_t>(2 * i)] >= 0) {
                last = i;
                first = first < 0 ? i : first;
                ++crossings;
            }
        return crossings > 1 ? static_cast<double>(crossings - 1) * kRate / (last - first) : 0.0;
    }
    // No click from `from` to `to`: no second difference of either channel there reaches four
    // times the largest of the steady stretch from `to` to `steadyEnd`. At the high-quality
    // engine's takeover, the processor fed a step between two renderings gave 10.4 (retune) and
    // 4.2 (loop) times a tone's own; fed the two faded into each other, at most 3.1 under load.
    void ExpectNoClick(std::int64_t from, std::int64_t to, std::int64_t steadyEnd) const {
        auto worst = [&](std::int64_t a, std::int64_t b, std::int64_t& where) {
            double w = 0;
            for (std::int64_t i = std::max<std::int64_t>(a, 1); i + 1 < b; ++i)
                for (int c = 0; c < 2; ++c) {
                    const auto at = [&](std::int64_t k) {
                        return static_cast<double>(heard[static_cast<std::size_t>(2 * k + c)]);
                    };
                    const double d = std::abs(at(i + 1) - 2.0 * at(i) + at(i - 1));
                    if (d > w) {
                        w = d;
                        where = i;
                    }
                }
            return w;
        };
        std::int64_t where = 0, steadyWhere = 0;
        const double steady = worst(to, steadyEnd, steadyWhere);
        ASSERT_GT(steady, 0.0);
        EXPECT_LT(worst(from, to, where), 4.0 * steady) << "frame " << where;
    }
    // Every 256-frame block from `from` to `to` outside the fades that start at `fades` keeps
    // the level of the one at `steadyAt`, within a fifth.
    void ExpectSteadyLevel(std::int64_t steadyAt, std::int64_t from, std::int64_t to,
                           std::initializer_list<std::int64_t> fades) const {
        const double steady = Level(steadyAt);
        ASSERT_GT(steady, 1000.0);
        for (; from + 256 <= to; from += 256) {
            bool inAFade = false;
            for (const std::int64_t fade : fades)
                inAFade = inAFade || (from + 256 > fade && from < fade + kFade);
            if (!inAFade) {
                EXPECT_NEAR(Level(from) / steady, 1.0, 0.2) << "frames from " << from;
            }
        }
    }

    std::vector<std::int16_t> song, heard;
    std::vector<HSTREAM> toneStreams;
    std::string path;
    HSTREAM source = 0, tempo = 0;
    ReduceParams params;
};

struct ReductionChange {
    const char* name;
    std::function<void(ReduceParams&)> before, after;
};

class LiveRenderReduction : public LiveRenderTest,
                            public ::testing::WithParamInterface<ReductionChange> {};

// From the frame about to be handed out, after the fade, the output is the new values'
// rendering of the song; nothing handed out before it changed.
TEST_P(LiveRenderReduction, TheNewValuesAreHeardFromTheChangeOn) {
    const ReductionChange& c = GetParam();
    c.before(params);
    ReduceParams old;
    Copy(params, old);
    LiveRender live(tempo, params, kRate);
    const std::int64_t at = 43 * kPeriod;
    PlayTo(live, at);
    c.after(params);
    PlayTo(live, at + 2 * 32768);

    EXPECT_TRUE(Same(heard, Whole(old), 0, at));
    EXPECT_TRUE(Same(heard, Whole(params), at + kFade, at + 2 * 32768));
}

const ReductionChange kReductionChanges[] = {
    {"On", [](ReduceParams& p) { p.VREnable = false; }, [](ReduceParams& p) { p.VREnable = true; }},
    {"Off", [](ReduceParams& p) { p.VREnable = true; },
     [](ReduceParams& p) { p.VREnable = false; }},
    {"Inverse", [](ReduceParams& p) { p.VREnable = true; },
     [](ReduceParams& p) { p.VRInverse = true; }},
    {"AParam", [](ReduceParams& p) { p.VREnable = true; },
     [](ReduceParams& p) { p.VRAParam = 20.0; }},
    {"UpperBandEdge", [](ReduceParams& p) { p.VREnable = true; },
     [](ReduceParams& p) { p.VRBand2 = 3000.0; }},
    {"FrameLengthLonger",
     [](ReduceParams& p) {
         p.VREnable = true;
         p.VRFFTPoint = 8192;
     },
     [](ReduceParams& p) { p.VRFFTPoint = 32768; }},
    {"FrameLengthShorter",
     [](ReduceParams& p) {
         p.VREnable = true;
         p.VRFFTPoint = 32768;
     },
     [](ReduceParams& p) { p.VRFFTPoint = 8192; }},
};
INSTANTIATE_TEST_SUITE_P(Changes, LiveRenderReduction, ::testing::ValuesIn(kReductionChanges),
                         test::ByNameField);

// Key and tempo: the song goes on from where it was heard. Back at the song's own key and
// speed the output is the source itself, from the position the change had reached.
struct Retune {
    const char* name;
    double key, tempo;
};

class LiveRenderRetune : public LiveRenderTest, public ::testing::WithParamInterface<Retune> {};

TEST_P(LiveRenderRetune, ThePositionCarriesOn) {
    const Retune& c = GetParam();
    LiveRender live(tempo, params, kRate);
    const std::int64_t first = 20 * kPeriod, second = first + 5 * kPeriod;
    PlayTo(live, first);
    params.VRKeyChange = c.key;
    params.VRTempo = c.tempo;
    PlayTo(live, second);
    params.VRKeyChange = 0.0;
    params.VRTempo = 0.0;
    PlayTo(live, second + 8 * kPeriod);

    EXPECT_TRUE(Same(heard, song, 0, first));
    // The source advanced (1 + tempo/100) frames per frame heard while the change held.
    const auto advanced = static_cast<std::int64_t>((second - first) * (1.0 + c.tempo / 100.0));
    EXPECT_TRUE(Same(heard, song, second + kFade, second + 8 * kPeriod, first + advanced - second));
}

const Retune kRetunes[] = {{"KeyUp2", 2.0, 0.0}, {"TempoPlus20", 0.0, 20.0}};
INSTANTIATE_TEST_SUITE_P(Changes, LiveRenderRetune, ::testing::ValuesIn(kRetunes),
                         test::ByNameField);

// Changed while playing, the engine takes over where the song is heard (the high-quality one
// where it can be ready): no gap and no new engine's start is heard, only a fade. A steady tone
// keeps its level throughout (an engine started on the fly begins quietly, and what the old one
// held would be missing).
TEST_F(LiveRenderTest, AnEngineChangeKeepsTheSoundGoing) {
    for (const bool toHighQuality : {true, false}) {
        SCOPED_TRACE(toHighQuality ? "to hq" : "to standard");
        const int before = toHighQuality ? BASS_TEMPO_ENGINE_STANDARD : BASS_TEMPO_ENGINE_HQ;
        const int after = toHighQuality ? BASS_TEMPO_ENGINE_HQ : BASS_TEMPO_ENGINE_STANDARD;
        heard.clear();
        const HSTREAM toneTempo = ToneTempo(440.0, 440.0, before, 2.0f);
        params.VRKeyChange = 2.0;
        params.VRHighQuality = !toHighQuality;
        LiveRender live(toneTempo, params, kRate);
        const std::int64_t at = 20 * kPeriod, end = at + 16 * kPeriod;
        PlayTo(live, at);
        params.VRHighQuality = toHighQuality;
        PlayTo(live, end);

        EXPECT_EQ(Engine(toneTempo), after);
        const std::int64_t takeover = live.LastChangeFrame();
        EXPECT_GE(takeover, at);
        // Two renderings of a tone meet in the fade at different phases: its blocks may dip.
        ExpectSteadyLevel(at - 4 * kPeriod, at - 2 * kPeriod, end, {takeover});
    }
}

// With the high-quality engine and the reduction on, a retune needs more work before its first
// frame than the lead ahead of the device allows, and so does the A–B loop's return, which
// comes when playback reaches B. The change is heard at once all the same, through the standard
// engine (the bridge); the high-quality engine takes over later, where its rendering can be
// ready, with no gap and no click. (The engine's output depends on the blocks it is handed,
// which follow the calls' timing: keys are told apart by pitch, not compared bit for bit.)
struct BridgeCase {
    const char* name;
    bool loop; // the change is the loop's return at B (else a key change, 1 to 6, at `at`)
};

class LiveRenderBridge : public LiveRenderTest, public ::testing::WithParamInterface<BridgeCase> {};

TEST_P(LiveRenderBridge, TheChangeIsHeardAtOnceAndTheEngineFollows) {
    const bool loop = GetParam().loop;
    // Different tones either side, so that the reduction leaves them.
    const HSTREAM toneTempo = ToneTempo(440.0, 660.0, BASS_TEMPO_ENGINE_HQ, 1.0f);
    params.VREnable = true;
    params.VRHighQuality = true;
    params.VRKeyChange = 1.0;
    LiveRender live(toneTempo, params, kRate);
    const std::int64_t a = kRate / 2, b = 2 * kRate;
    const std::int64_t at = loop ? b : 20 * kPeriod;
    // A key change is followed for 64 periods, a loop up to a little before its second seam.
    const std::int64_t end = loop ? b + (b - a) - 4 * kPeriod : at + 64 * kPeriod;
    if (loop)
        live.SetLoop(static_cast<std::uint64_t>(a) * 4, static_cast<std::uint64_t>(b) * 4);
    PlayTo(live, at - 8 * kPeriod);
    const std::uint64_t rendersBefore = live.ReRenders();
    PlayTo(live, at);
    if (!loop)
        params.VRKeyChange = 6.0;
    PlayTo(live, end);

    // The bridge, then the engine's takeover.
    EXPECT_EQ(live.ReRenders() - rendersBefore, 2u);
    EXPECT_EQ(Engine(toneTempo), BASS_TEMPO_ENGINE_HQ);
    const std::int64_t takeover = live.LastChangeFrame();
    EXPECT_GT(takeover, at + kPeriod);
    ASSERT_LT(takeover + kFade + 4 * kPeriod, end);
    if (loop) {
        EXPECT_NEAR(live.SourceFrameOf(end - 1), a + (end - 1 - b), 1.0);
    }
    const double before = 440.0 * std::pow(2.0, 1.0 / 12);
    const double after = loop ? before : 440.0 * std::pow(2.0, 6.0 / 12);
    EXPECT_NEAR(Hz(at - 8 * kPeriod, at), before, 0.01 * before);
    EXPECT_NEAR(Hz(at + kFade, takeover), after, 0.01 * after);
    EXPECT_NEAR(Hz(takeover + kFade, end), after, 0.01 * after);
    ExpectSteadyLevel(at - 8 * kPeriod, at - 8 * kPeriod, end, {at, takeover});
    ExpectNoClick(at - 8 * kPeriod, end - 24 * kPeriod, end);
}

const BridgeCase kBridges[] = {{"Retune", false}, {"LoopReturn", true}};
INSTANTIATE_TEST_SUITE_P(HighQuality, LiveRenderBridge, ::testing::ValuesIn(kBridges),
                         test::ByNameField);

TEST_F(LiveRenderTest, ASeekPlaysTheSoughtPositionNext) {
    LiveRender live(tempo, params, kRate);
    const std::int64_t at = 10 * kPeriod, target = 3 * kRate;
    PlayTo(live, at);
    live.Seek(static_cast<std::uint64_t>(target) * 4);
    PlayTo(live, at + 8 * kPeriod);

    EXPECT_TRUE(Same(heard, song, 0, at));
    EXPECT_TRUE(Same(heard, song, at + kFade, at + 8 * kPeriod, target - at));
}

// The source position of a frame handed out follows the tempo and a seek (the window shows it
// as the heard position).
TEST_F(LiveRenderTest, EachFrameHandedOutKnowsItsSourcePosition) {
    LiveRender live(tempo, params, kRate);
    const std::int64_t first = 10 * kPeriod, second = 20 * kPeriod, target = 3 * kRate;
    PlayTo(live, first);
    EXPECT_EQ(live.SourceFrameOf(first - 100), first - 100);

    params.VRTempo = 25.0;
    PlayTo(live, second);
    EXPECT_NEAR(live.SourceFrameOf(second - 100), first + (second - 100 - first) * 1.25, 1.0);

    live.Seek(static_cast<std::uint64_t>(target) * 4);
    PlayTo(live, second + 4 * kPeriod);
    EXPECT_NEAR(live.SourceFrameOf(second + 100), target + 100 * 1.25, 1.0);
    EXPECT_NEAR(live.SourceFrameOf(second - 100), first + (second - 100 - first) * 1.25, 1.0);
}

// What the reduction holds back at the end is heard too, and nothing after the last frame.
TEST_F(LiveRenderTest, PlaybackEndsWithTheSongsLastFrame) {
    params.VREnable = true;
    LiveRender live(tempo, params, kRate);
    PlayToTheEnd(live);
    ASSERT_EQ(static_cast<std::int64_t>(heard.size()), 2 * kSongFrames);
    EXPECT_TRUE(Same(heard, Whole(params), 0, kSongFrames - 2 * 8192));
}

// The A–B loop: up to B the song as it is, then A again, the seam a cross-fade between what
// follows B and what follows A (each sample between the two), from then on the song from A as
// its whole rendering has it; and again at the next B.
struct LoopCase {
    const char* name;
    bool reduction;
    std::int32_t frameLength;
};

class LiveRenderLoop : public LiveRenderTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LiveRenderLoop, PlaysAToBThenAAgainWithoutAJump) {
    const LoopCase& c = GetParam();
    params.VREnable = c.reduction;
    params.VRFFTPoint = c.frameLength;
    LiveRender live(tempo, params, kRate);
    const std::int64_t a = kRate / 2 + 123, b = 2 * kRate + 77, length = b - a;
    live.SetLoop(static_cast<std::uint64_t>(a) * 4, static_cast<std::uint64_t>(b) * 4);
    PlayTo(live, b + 2 * length + kPeriod);
    const std::vector<std::int16_t> whole = Whole(params);

    EXPECT_TRUE(Same(heard, whole, 0, b));
    for (const std::int64_t seam : {b, b + length}) {
        EXPECT_TRUE(Same(heard, whole, seam + kFade, seam + length, a - seam)) << "seam " << seam;
        for (std::int64_t i = 2 * seam; i < 2 * (seam + kFade); ++i) {
            const auto k = static_cast<std::size_t>(i);
            const int after = whole[static_cast<std::size_t>(i - 2 * seam + 2 * b)];
            const int loop = whole[static_cast<std::size_t>(i - 2 * seam + 2 * a)];
            ASSERT_GE(heard[k], std::min(after, loop) - 1) << "sample " << i << " seam " << seam;
            ASSERT_LE(heard[k], std::max(after, loop) + 1) << "sample " << i << " seam " << seam;
        }
    }
}

const LoopCase kLoops[] = {
    {"Source", false, 8192}, {"Reduced8192", true, 8192}, {"Reduced32768", true, 32768}};
INSTANTIATE_TEST_SUITE_P(Loops, LiveRenderLoop, ::testing::ValuesIn(kLoops), test::ByNameField);

// B set where playback is, as the window sets it: playback goes back to A at once, and
// again at B.
TEST_F(LiveRenderTest, ALoopEndingWherePlaybackIsGoesBackAtOnce) {
    LiveRender live(tempo, params, kRate);
    // The second seam falls between two periods.
    const std::int64_t a = 4 * kPeriod, b = 20 * kPeriod;
    PlayTo(live, b + 2 * kPeriod);
    live.SetLoop(static_cast<std::uint64_t>(a) * 4, static_cast<std::uint64_t>(b) * 4);
    const std::int64_t seam = b + 2 * kPeriod, next = seam + (b - a);
    PlayTo(live, next + 10 * kPeriod);

    EXPECT_TRUE(Same(heard, song, 0, seam));
    EXPECT_TRUE(Same(heard, song, seam + kFade, next, a - seam));
    EXPECT_TRUE(Same(heard, song, next + kFade, next + 10 * kPeriod, a - next));
}

// A loop cleared before B, or one whose B lies behind a seek, lets the song play on.
TEST_F(LiveRenderTest, WithoutACrossingTheSongPlaysOn) {
    LiveRender live(tempo, params, kRate);
    live.SetLoop(4 * 1000, 4 * 30000);
    PlayTo(live, 10 * kPeriod);
    live.ClearLoop();
    PlayTo(live, 40 * kPeriod);
    live.SetLoop(4 * 1000, 4 * 50000);
    const std::int64_t beyond = 50000 + kRate; // further past B than a press just made
    live.Seek(4 * beyond);
    PlayTo(live, 60 * kPeriod);

    EXPECT_TRUE(Same(heard, song, 0, 40 * kPeriod));
    EXPECT_TRUE(Same(heard, song, 40 * kPeriod + kFade, 60 * kPeriod, beyond - 40 * kPeriod));
}

} // namespace
