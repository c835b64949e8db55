// The high-quality engine's pre-echo limit on its own: an input and a made-up stretcher
// output, frame for frame at the same positions.
#include "audio/internal/PreEchoGate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using corvanel::audio::PreEchoGate;

namespace {

constexpr uint32_t kRate = 44100, kChans = 2;
constexpr double kLookahead = 0.003;

using Signal = std::vector<float>; // interleaved stereo

// Both channels alike.
Signal Stereo(const std::vector<double>& mono) {
    Signal s(mono.size() * kChans);
    for (size_t i = 0; i < mono.size(); ++i)
        s[2 * i] = s[2 * i + 1] = static_cast<float>(mono[i]);
    return s;
}

std::vector<double> Tones(size_t frames, const std::vector<double>& hz, double amplitude,
                          double phase = 0.0) {
    std::vector<double> s(frames);
    for (size_t i = 0; i < frames; ++i)
        for (double f : hz)
            s[i] += amplitude *
                    std::sin(2 * std::numbers::pi * f * static_cast<double>(i) / kRate + phase);
    return s;
}

std::vector<double> Noise(size_t frames, double amplitude, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-amplitude, amplitude);
    std::vector<double> s(frames);
    for (double& v : s)
        v = uniform(random);
    return s;
}

// What the gate makes of `output` when `input` went in at the same positions; the input is
// handed over whole, the output in blocks of odd sizes, as the stretcher gives it.
// With `end`, the output is handed over only up to just past it, as the engine does.
Signal Gate(const Signal& input, const Signal& output, bool standAside = false,
            size_t end = SIZE_MAX) {
    PreEchoGate gate;
    gate.prepare(kRate, kChans);
    gate.setLookahead(kLookahead);
    gate.input(input.data(), input.size() / kChans, 0.0, 1.0);
    gate.endInput(static_cast<double>(input.size() / kChans));
    if (standAside)
        gate.standAside();
    Signal out(output.size() + gate.delay() * kChans);
    size_t written = 0;
    const size_t given = std::min(output.size() / kChans, end == SIZE_MAX ? end : end + 20);
    for (size_t at = 0, block = 1000; at < given; at += block, block += 37) {
        const size_t n = std::min(block, given - at);
        written += gate.pass(output.data() + at * kChans, n, out.data() + written * kChans);
    }
    written +=
        gate.finish(std::min<uint64_t>(end, output.size() / kChans), out.data() + written * kChans);
    out.resize(written * kChans);
    return out;
}

double Energy(const Signal& s, size_t from, size_t to) {
    double e = 0;
    for (size_t i = from * kChans; i < std::min(to * kChans, s.size()); ++i)
        e += static_cast<double>(s[i]) * s[i];
    return e;
}

struct SteadyCase {
    const char* name;
    std::vector<double> input, output;
};

TEST(PreEchoGate, LeavesWhatFollowsTheInputUntouched) {
    // A stretcher's output of steady sound follows the input's loudness but not its waveform:
    // another phase, another beating, another noise of the same level, an onset a little early.
    const size_t frames = kRate;
    auto fadeIn = [&](double startSeconds) {
        auto s = Tones(frames, {440.0}, 0.3);
        const double start = startSeconds * kRate, length = 0.01 * kRate;
        for (size_t i = 0; i < frames; ++i)
            s[i] *= std::clamp((static_cast<double>(i) - start) / length, 0.0, 1.0);
        return s;
    };
    const std::vector<SteadyCase> cases = {
        {"tone_in_another_phase", Tones(frames, {220.0}, 0.5), Tones(frames, {220.0}, 0.5, 1.9)},
        {"triad_transposed", Tones(frames, {220.0, 261.63, 329.63}, 0.2),
         Tones(frames, {261.63, 311.13, 392.0}, 0.2)},
        {"chord_beating_otherwise", Tones(frames, {440.0, 446.0}, 0.3),
         Tones(frames, {440.0, 451.0}, 0.3)},
        {"noise_of_the_same_level", Noise(frames, 0.3, 1), Noise(frames, 0.3, 2)},
        {"onset_2ms_early", fadeIn(0.5), fadeIn(0.498)},
        {"silence_against_a_whisper", std::vector<double>(frames), Noise(frames, 1e-5, 3)},
    };
    for (const SteadyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Signal output = Stereo(c.output);
        EXPECT_EQ(Gate(Stereo(c.input), output), output);
    }
}

// Silence, then a 2-ms burst at half a second; the output adds a smear 45 ms long before it,
// 30 dB under the burst.
struct Burst {
    size_t at = kRate / 2, length = kRate / 500;
    Signal input, output;
    Burst() {
        std::vector<double> in(kRate), out(kRate);
        const auto burst = Noise(length, 0.6, 4);
        const auto smear = Noise(kRate * 45 / 1000, 0.6 * std::pow(10.0, -30.0 / 20.0), 5);
        for (size_t i = 0; i < length; ++i)
            in[at + i] = out[at + i] = burst[i];
        for (size_t i = 0; i < smear.size(); ++i)
            out[at - smear.size() + i] = smear[i];
        input = Stereo(in);
        output = Stereo(out);
    }
};

TEST(PreEchoGate, TakesOutTheSmearBeforeATransientAndNotTheTransient) {
    const Burst b;
    const Signal out = Gate(b.input, b.output);
    ASSERT_EQ(out.size(), b.output.size());
    const size_t ms = kRate / 1000;
    const size_t clear = b.at - static_cast<size_t>((kLookahead + 0.002) * kRate);
    const size_t smearFrom = b.at - 45 * ms;
    EXPECT_LT(Energy(out, smearFrom, clear), 1e-4 * Energy(b.output, smearFrom, clear));
    // From shortly before the burst on, every sample is the stretcher's own.
    const size_t kept = b.at - static_cast<size_t>(kLookahead * kRate / 2);
    EXPECT_TRUE(std::equal(out.begin() + static_cast<std::ptrdiff_t>(kept * kChans), out.end(),
                           b.output.begin() + static_cast<std::ptrdiff_t>(kept * kChans)));
    // The gain moves smoothly: no step from one frame to the next bigger than a cell's ramp
    // allows (a cell is 33 frames).
    double previous = -1, largestStep = 0;
    for (size_t i = smearFrom; i < kept; ++i) {
        if (b.output[i * kChans] == 0.0f)
            continue;
        const double gain = out[i * kChans] / b.output[i * kChans];
        if (previous >= 0)
            largestStep = std::max(largestStep, std::abs(gain - previous));
        previous = gain;
    }
    EXPECT_LT(largestStep, 1.0 / 30.0);
}

TEST(PreEchoGate, StandsAsideWhenThePositionsNoLongerHold) {
    const Burst b;
    EXPECT_EQ(Gate(b.input, b.output, true), b.output);
}

TEST(PreEchoGate, EndsAtTheFrameItIsTold) {
    const Signal tone = Stereo(Tones(kRate, {220.0}, 0.5));
    for (size_t end : {size_t{0}, size_t{1}, size_t{33}, size_t{1000}, size_t{kRate - 5}}) {
        SCOPED_TRACE(end);
        const Signal out = Gate(tone, tone, false, end);
        ASSERT_EQ(out.size(), end * kChans);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), tone.begin()));
    }
}

} // namespace
