// What every key and tempo engine of the tempo stream must do, run for each engine.
#include "tests/audio_streams/AudioFixtures.h"
#include "audio/include/bass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

using namespace corvanel::audio::test;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRate = 44100;

struct Engine {
    const char* name;
    int kind;
};

struct Chain {
    HSTREAM source = 0, tempo = 0;
    ~Chain() {
        BASS_StreamFree(tempo);
        BASS_StreamFree(source);
    }
};

// A decoding tempo stream with this engine on a fixture file with these samples.
void Open(Chain& c, const std::string& file, const std::vector<int16_t>& samples, int engine) {
    const fs::path path = writeWav(file, samples, 2, kRate);
    c.source = BASS_StreamCreateFile(FALSE, path.string().c_str(), 0, 0, BASS_STREAM_DECODE);
    c.tempo = BASS_FX_TempoCreate(c.source, BASS_STREAM_DECODE);
    ASSERT_NE(c.tempo, 0u) << BASS_ErrorGetCode();
    ASSERT_TRUE(
        BASS_ChannelSetAttribute(c.tempo, BASS_ATTRIB_TEMPO_ENGINE, static_cast<float>(engine)));
}

class TempoEngine : public ::testing::TestWithParam<Engine> {
  protected:
    // The same with this case's engine.
    void open(Chain& c, const std::string& name, const std::vector<int16_t>& samples) {
        Open(c, name + "_" + GetParam().name + ".wav", samples, GetParam().kind);
    }
};

// Alternating full-scale samples, `length` of them, every half second from a quarter second on.
std::vector<int16_t> Clicks(size_t frames, size_t length) {
    std::vector<int16_t> clicks(frames * 2, 0);
    for (size_t at = kRate / 4; at < frames; at += kRate / 2)
        for (size_t i = 0; i < length && at + i < frames; ++i)
            clicks[2 * (at + i)] = clicks[2 * (at + i) + 1] = i % 2 ? -20000 : 20000;
    return clicks;
}

std::vector<int16_t> Sine(size_t frames, double hz, double amplitude = 12000.0) {
    std::vector<int16_t> out(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) /
                                              static_cast<double>(kRate));
        out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(std::lround(v));
    }
    return out;
}

// Frequency of the left channel between two frames, from the first and last rising zero
// crossing there, each placed between samples: far finer than a cent over a second.
double Frequency(const std::vector<int16_t>& s, size_t from, size_t to) {
    double first = -1, last = -1;
    int cycles = -1;
    for (size_t i = from + 1; i < to && 2 * i < s.size(); ++i) {
        const double a = s[2 * (i - 1)], b = s[2 * i];
        if (a < 0 && b >= 0) {
            const double at = static_cast<double>(i - 1) + a / (a - b);
            if (first < 0)
                first = at;
            last = at;
            ++cycles;
        }
    }
    return cycles > 0 ? cycles * kRate / (last - first) : 0.0;
}

double Cents(double hz, double reference) {
    return 1200.0 * std::log2(hz / reference);
}

TEST_P(TempoEngine, AtKeyAndTempoZeroPassesTheSamplesThroughBitExact) {
    const auto samples = Noise(30000, 2, 11);
    Chain c;
    open(c, "exact", samples);
    EXPECT_EQ(decodeAll(c.tempo, 3000), samples);
}

struct TempoCase {
    const char* name;
    float tempo;
};

TEST_P(TempoEngine, TempoGivesTheLengthItAsksForWithClicksInPlace) {
    // One click every half second; a click at t must come out at t / speed, whole.
    const size_t frames = 2 * kRate;
    const auto clicks = Clicks(frames, 8);
    for (const TempoCase& t : {TempoCase{"faster", 20.0f}, TempoCase{"slower", -20.0f}}) {
        SCOPED_TRACE(t.name);
        Chain c;
        open(c, std::string("length_") + t.name, clicks);
        ASSERT_TRUE(BASS_ChannelSetAttribute(c.tempo, BASS_ATTRIB_TEMPO, t.tempo));
        const auto out = decodeAll(c.tempo, 8192);
        const double speed = 1.0 + t.tempo / 100.0;
        const double expected = static_cast<double>(frames) / speed;
        EXPECT_NEAR(static_cast<double>(out.size() / 2), expected, expected * 0.005);
        // The first click's loudest sample near where it belongs: an overlap-add engine may
        // place an event a part of its segment (under 10 ms) away.
        size_t peak = 0;
        for (size_t i = 0; i < kRate / 2 && 2 * i < out.size(); ++i)
            if (std::abs(out[2 * i]) > std::abs(out[2 * peak]))
                peak = i;
        EXPECT_NEAR(static_cast<double>(peak), (kRate / 4) / speed, kRate * 0.010);
    }
}

struct KeyCase {
    const char* name;
    float key;
    float tempo;
};

TEST_P(TempoEngine, KeyMovesAToneByItsSemitonesWithinACent) {
    for (const KeyCase& k : {KeyCase{"up3", 3, 0}, KeyCase{"down5", -5, 0},
                             KeyCase{"up2_faster", 2, 20}, KeyCase{"down1_slower", -1, -20}}) {
        SCOPED_TRACE(k.name);
        Chain c;
        open(c, std::string("key_") + k.name, Sine(3 * kRate / 2, 440.0));
        ASSERT_TRUE(BASS_ChannelSetAttribute(c.tempo, BASS_ATTRIB_TEMPO_PITCH, k.key));
        ASSERT_TRUE(BASS_ChannelSetAttribute(c.tempo, BASS_ATTRIB_TEMPO, k.tempo));
        const auto out = decodeAll(c.tempo, 8192);
        const size_t frames = out.size() / 2;
        const double hz = Frequency(out, frames / 4, frames * 3 / 4);
        EXPECT_NEAR(Cents(hz, 440.0 * std::pow(2.0, k.key / 12.0)), 0.0, 1.0) << hz << " Hz";
    }
}

// Level of one frequency in left + sign * right over frames [from, to), Hann windowed.
double Level(const std::vector<int16_t>& s, int sign, double hz, size_t from, size_t to) {
    double re = 0, im = 0;
    for (size_t i = from; i < to; ++i) {
        const double v = s[2 * i] + sign * s[2 * i + 1];
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i - from) /
                                              static_cast<double>(to - from));
        const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / kRate;
        re += w * v * std::cos(phase);
        im += w * v * std::sin(phase);
    }
    return std::hypot(re, im);
}

TEST_P(TempoEngine, WhatBothChannelsShareStaysCentred) {
    // The reduction takes what both channels share as the voice: after the engine it must
    // still cancel in left - right, whatever else each channel holds.
    std::vector<int16_t> in(kRate * 2);
    for (size_t i = 0; i < kRate; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double centre = 8000 * std::sin(2 * std::numbers::pi * 330 * t);
        in[2 * i] = static_cast<int16_t>(
            std::lround(centre + 6000 * std::sin(2 * std::numbers::pi * 500 * t)));
        in[2 * i + 1] = static_cast<int16_t>(
            std::lround(centre + 6000 * std::sin(2 * std::numbers::pi * 710 * t)));
    }
    Chain c;
    open(c, "centre", in);
    ASSERT_TRUE(BASS_ChannelSetAttribute(c.tempo, BASS_ATTRIB_TEMPO_PITCH, 3));
    ASSERT_TRUE(BASS_ChannelSetAttribute(c.tempo, BASS_ATTRIB_TEMPO, 10));
    const auto out = decodeAll(c.tempo, 8192);
    const size_t frames = out.size() / 2;
    ASSERT_GT(frames, kRate / 2);
    const double hz = 330 * std::pow(2.0, 3 / 12.0);
    const double sum = Level(out, 1, hz, frames / 4, frames * 3 / 4);
    const double difference = Level(out, -1, hz, frames / 4, frames * 3 / 4);
    EXPECT_LT(20 * std::log10(difference / sum), -40.0) << "sum " << sum;
}

// Playback reads the tempo stream in pieces that follow its calls' timing, an export in
// pieces of its own: a song must come out the same either way.
TEST_P(TempoEngine, TheOutputDoesNotDependOnHowItIsRead) {
    const auto song = Noise(2 * kRate, 2, 11);
    std::vector<int16_t> outputs[2];
    const DWORD pieces[2] = {16384, 4 * 331};
    for (int k = 0; k < 2; ++k) {
        Chain c;
        open(c, "pieces", song);
        ASSERT_TRUE(BASS_ChannelSetAttribute(c.tempo, BASS_ATTRIB_TEMPO_PITCH, 3.0f));
        ASSERT_TRUE(BASS_ChannelSetAttribute(c.tempo, BASS_ATTRIB_TEMPO, -10.0f));
        outputs[k] = decodeAll(c.tempo, pieces[k]);
    }
    ASSERT_GT(outputs[0].size(), static_cast<size_t>(2 * kRate));
    EXPECT_EQ(outputs[0], outputs[1]);
}

double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(s[2 * i]) * s[2 * i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

struct HighToneCase {
    const char* name;
    double hz;
    float key;
    double minDb, maxDb; // the output's level against the input's
};

TEST_P(TempoEngine, KeyKeepsHighTonesAndFoldsNothingBack) {
    // A tone moved within the band keeps its level; one moved past half the sampling rate is
    // gone, not folded back down as a tone that was never there.
    for (const HighToneCase& t :
         {HighToneCase{"kept_up", 10000, 3, -2, 2}, HighToneCase{"kept_down", 15000, -5, -2, 2},
          HighToneCase{"gone", 19500, 3, -200, -30}}) {
        SCOPED_TRACE(t.name);
        Chain c;
        open(c, std::string("high_") + t.name, Sine(kRate, t.hz));
        ASSERT_TRUE(BASS_ChannelSetAttribute(c.tempo, BASS_ATTRIB_TEMPO_PITCH, t.key));
        const auto out = decodeAll(c.tempo, 8192);
        const size_t frames = out.size() / 2;
        ASSERT_GT(frames, kRate / 2);
        const double db = 20 * std::log10(std::max(Rms(out, frames / 4, frames * 3 / 4), 1e-3) /
                                          (12000.0 / std::sqrt(2.0)));
        EXPECT_GE(db, t.minDb);
        EXPECT_LE(db, t.maxDb);
    }
}

// The largest step between neighbouring second differences shows a click far above a tone's
// own curvature.
double LargestCurvature(const std::vector<int16_t>& s, size_t from, size_t to) {
    double most = 0;
    to = std::min(to, s.size() / 2);
    for (size_t i = from + 1; i + 1 < to; ++i)
        most = std::max(
            most, std::abs(static_cast<double>(s[2 * (i + 1)]) - 2.0 * s[2 * i] + s[2 * (i - 1)]));
    return most;
}

TEST_P(TempoEngine, ChangingKeyOrTempoWhileDataFlowsMakesNoClick) {
    for (const KeyCase& to : {KeyCase{"key", 3, 10}, KeyCase{"tempo", 2, -15}}) {
        SCOPED_TRACE(to.name);
        Chain c;
        open(c, std::string("change_") + to.name, Sine(2 * kRate, 440.0));
        ASSERT_TRUE(BASS_ChannelSetAttribute(c.tempo, BASS_ATTRIB_TEMPO_PITCH, 2));
        ASSERT_TRUE(BASS_ChannelSetAttribute(c.tempo, BASS_ATTRIB_TEMPO, 10));
        std::vector<int16_t> out(kRate * 2);
        ASSERT_EQ(BASS_ChannelGetData(c.tempo, out.data(), kRate * 4), kRate * 4);
        ASSERT_TRUE(BASS_ChannelSetAttribute(c.tempo, BASS_ATTRIB_TEMPO_PITCH, to.key));
        ASSERT_TRUE(BASS_ChannelSetAttribute(c.tempo, BASS_ATTRIB_TEMPO, to.tempo));
        const auto rest = decodeAll(c.tempo, 8192);
        out.insert(out.end(), rest.begin(), rest.end());
        // Steady before the change; around it (the engine's latency included) no more than
        // the higher tone's curvature allows, with room for the engine's smoothing.
        const double steady = LargestCurvature(out, kRate / 4, kRate * 3 / 4);
        const double around = LargestCurvature(out, kRate * 3 / 4, kRate * 3 / 2);
        EXPECT_LT(around, steady * 1.6) << "steady " << steady;
    }
}

// Energy of the left channel over frames [from, to).
double Energy(const std::vector<int16_t>& s, long from, long to) {
    double e = 0;
    for (long i = std::max(0L, from); i < std::min<long>(to, static_cast<long>(s.size() / 2)); ++i)
        e += static_cast<double>(s[2 * static_cast<size_t>(i)]) * s[2 * static_cast<size_t>(i)];
    return e;
}

TEST(HighQualityEngine, LeavesNoPreEchoBeforeClicks) {
    // A phase vocoder smears a click back over its window. Before each click (from 50 ms to
    // 5 ms ahead of its loudest sample) the output must stay 45 dB under the click itself
    // (within 5 ms of it); the click keeps its place and most of its energy (the key's
    // band limit takes the top of its spectrum).
    const size_t frames = 3 * kRate;
    std::vector<int16_t> clicks(frames * 2, 0);
    uint32_t seed = 7;
    const size_t burst = kRate / 500;
    for (size_t at = kRate / 4; at + kRate / 10 < frames; at += kRate / 2)
        for (size_t i = 0; i < burst; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = static_cast<double>(seed >> 8) / (1 << 24) * 2.0 - 1.0;
            const double window =
                0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / (burst - 1));
            clicks[2 * (at + i)] = clicks[2 * (at + i) + 1] =
                static_cast<int16_t>(std::lround(20000.0 * noise * window));
        }
    const long ms = kRate / 1000;
    for (const KeyCase& k :
         {KeyCase{"key_up3", 3, 0}, KeyCase{"faster", 0, 20}, KeyCase{"slower", 0, -20}}) {
        SCOPED_TRACE(k.name);
        std::vector<int16_t> out;
        {
            Chain c;
            Open(c, std::string("preecho_") + k.name + ".wav", clicks, BASS_TEMPO_ENGINE_HQ);
            ASSERT_TRUE(BASS_ChannelSetAttribute(c.tempo, BASS_ATTRIB_TEMPO_PITCH, k.key));
            ASSERT_TRUE(BASS_ChannelSetAttribute(c.tempo, BASS_ATTRIB_TEMPO, k.tempo));
            out = decodeAll(c.tempo, 16384);
        }
        const double speed = 1.0 + k.tempo / 100.0;
        for (size_t at = kRate / 4; at + kRate / 10 < frames; at += kRate / 2) {
            SCOPED_TRACE(at);
            const auto expected = static_cast<long>(static_cast<double>(at + burst / 2) / speed);
            long peak = expected;
            for (long i = expected - 10 * ms; i < expected + 10 * ms; ++i)
                if (std::abs(out[2 * static_cast<size_t>(i)]) >
                    std::abs(out[2 * static_cast<size_t>(peak)]))
                    peak = i;
            const double click = Energy(out, peak - 5 * ms, peak + 5 * ms);
            const double input =
                Energy(clicks, static_cast<long>(at), static_cast<long>(at + burst));
            EXPECT_GT(click, 0.5 * input);
            EXPECT_LT(10 * std::log10(Energy(out, peak - 50 * ms, peak - 5 * ms) / click), -45.0);
        }
    }
}

TEST(HighQualityEngine, KeepsClicksWhenTheTempoChangesWhileDataFlows) {
    // Input already inside the stretcher comes out at the new speed, so events land elsewhere
    // than before the change; nothing after it may be taken for pre-echo.
    const size_t frames = 4 * kRate;
    const auto clicks = Clicks(frames, 16);
    std::vector<int16_t> out(3 * kRate);
    {
        Chain c;
        Open(c, "preecho_change.wav", clicks, BASS_TEMPO_ENGINE_HQ);
        ASSERT_TRUE(BASS_ChannelSetAttribute(c.tempo, BASS_ATTRIB_TEMPO, -20));
        // 1.5 s out at 0.8 times the speed, then 1.2 times.
        ASSERT_EQ(BASS_ChannelGetData(c.tempo, out.data(), 6 * kRate), 6 * kRate);
        ASSERT_TRUE(BASS_ChannelSetAttribute(c.tempo, BASS_ATTRIB_TEMPO, 20));
        const auto rest = decodeAll(c.tempo, 8192);
        out.insert(out.end(), rest.begin(), rest.end());
    }
    for (double at = 2.25; at + 0.25 < 4.0; at += 0.5) {
        SCOPED_TRACE(at);
        // Where the click belongs, give or take the stream's reading ahead at the change.
        const auto expected = static_cast<long>((1.5 + (at - 1.2) / 1.2) * kRate);
        int loudest = 0;
        for (long i = expected - kRate / 10; i < expected + kRate / 10; ++i)
            if (static_cast<size_t>(2 * i) < out.size())
                loudest =
                    std::max(loudest, std::abs(static_cast<int>(out[2 * static_cast<size_t>(i)])));
        EXPECT_GT(loudest, 5000);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, TempoEngine,
                         ::testing::Values(Engine{"Standard", BASS_TEMPO_ENGINE_STANDARD},
                                           Engine{"Hq", BASS_TEMPO_ENGINE_HQ}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
