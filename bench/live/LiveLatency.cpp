// How long after a command its effect is heard, per control and per frame length, through the
// real stream chain and SDL's disk driver (which writes what the device plays to a file, a
// device period at a time, in real time).
//
// Each case plays a song twice from its start with the same settings: once untouched, once with
// one command given 1.5 s in. The device's callback count when the command is given says how
// much had been played by then; the first sample where the two captures differ is where the
// command is heard. Latency = (that sample - samples played at the command) / rate. A real
// device adds its own output latency to these figures (tens of ms); this measures the program.
//
// Usage: bench_live_latency [tries=3]  (prints a Markdown table: median and worst, ms)
//        bench_live_latency load [seconds=20] [N=32768] [standard | hq]  (plays with the
//        reduction on and prints the render thread's CPU share and the underruns; SDL's
//        default driver; an engine named plays with it, the key 3 semitones up)
#include "audio/include/AudioDiagnostics.h"
#include "audio/include/bass.h"
#include "dsp/ReduceParams.h"
#include "dsp/ReduceProc.h"
#include "engine/OutputTap.h"
#include "engine/StreamChain.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace corvanel;
namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
constexpr int kPeriod = 1024; // the device's period in frames (PlaybackDevice)
constexpr double kCommandAt = 1.5, kAfter = 2.5;

fs::path Dir() {
    static const fs::path dir =
        fs::temp_directory_path() / ("corvanel-live-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// 12 s of a voice-like centre (a gliding tone with vibrato) over stereo noise.
fs::path Song() {
    const fs::path path = Dir() / "song.wav";
    const int frames = kRate * 12;
    std::vector<int16_t> pcm(2 * static_cast<size_t>(frames));
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 1500.0);
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase +=
            2 * M_PI *
            (220.0 + 40.0 * std::sin(2 * M_PI * 0.3 * t) + 6.0 * std::sin(2 * M_PI * 5.5 * t)) /
            kRate;
        const double centre = 6000.0 * std::sin(phase) + 2000.0 * std::sin(3 * phase);
        pcm[2 * i] = static_cast<int16_t>(std::clamp(centre + noise(rng), -32768.0, 32767.0));
        pcm[2 * i + 1] = static_cast<int16_t>(std::clamp(centre + noise(rng), -32768.0, 32767.0));
    }
    std::ofstream f(path, std::ios::binary);
    auto put32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    f.write("RIFF", 4);
    put32(36 + bytes);
    f.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(2);
    put32(kRate);
    put32(kRate * 4);
    put16(4);
    put16(16);
    f.write("data", 4);
    put32(bytes);
    f.write(reinterpret_cast<const char*>(pcm.data()), bytes);
    return path;
}

std::vector<int16_t> ReadCapture(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

struct Start {
    bool reduction;
    int32_t n;
};

struct Command {
    const char* name;
    bool reduction; // the reduction's state before the command
    std::function<void(StreamChain&, int32_t n)> apply;
};

void SetStart(const Start& s) {
    VR.VREnable = s.reduction;
    VR.VRInverse = false;
    VR.VRAParam = 70.0;
    VR.VRPParam = 15.0;
    VR.VRPanPot = 0.0;
    VR.VRBand1 = kStartBand1;
    VR.VRBand2 = kStartBand2;
    TheReduceProcessor().ChangeFrameSize(s.n);
}

// Plays the song from its start; gives the command (if any) kCommandAt seconds in. Returns the
// capture, and in played the samples (per channel pair) the device had played at the command.
std::vector<int16_t> Play(const fs::path& song, const Start& start, const Command* command,
                          int64_t& played) {
    const fs::path capture = Dir() / "capture.raw";
    fs::remove(capture);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    if (!BASS_Init(-1, kRate, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "BASS_Init failed: %d\n", BASS_ErrorGetCode());
        std::exit(1);
    }
    BASS_SetConfig(BASS_CONFIG_BUFFER, 1100);
    SetStart(start);
    OutputTap tap(4096);
    {
        StreamChain chain(TheReduceProcessor(), tap);
        ChainControls controls;
        controls.Path = song.string();
        controls.Volume = 0.0f;
        chain.ProcessingButtonClick(ChainMode::Playback, controls);
        const auto begin = std::chrono::steady_clock::now();
        std::this_thread::sleep_until(begin + std::chrono::duration<double>(kCommandAt));
        played = static_cast<int64_t>(corvanel::audio::audioDiagnostics().callbacks) * kPeriod;
        if (command)
            command->apply(chain, start.n);
        std::this_thread::sleep_until(begin + std::chrono::duration<double>(kCommandAt + kAfter));
    }
    BASS_Free();
    return ReadCapture(capture);
}

size_t FirstSound(const std::vector<int16_t>& s) {
    const auto it = std::find_if(s.begin(), s.end(), [](int16_t v) { return v != 0; });
    return static_cast<size_t>(it - s.begin()) / 2;
}

// The frame of `changed` where it first departs from `untouched` (aligned on their first sound).
int64_t FirstDifference(const std::vector<int16_t>& untouched,
                        const std::vector<int16_t>& changed) {
    const size_t a = FirstSound(untouched), b = FirstSound(changed);
    const size_t frames = std::min(untouched.size() / 2 - a, changed.size() / 2 - b);
    for (size_t i = 0; i < frames; ++i)
        if (untouched[2 * (a + i)] != changed[2 * (b + i)] ||
            untouched[2 * (a + i) + 1] != changed[2 * (b + i) + 1])
            return static_cast<int64_t>(b + i);
    return -1;
}

int32_t OtherFrame(int32_t n) {
    return n == 32768 ? 16384 : 2 * n;
}

const Command kCommands[] = {
    {"reduction on", false, [](StreamChain& c, int32_t) { c.Switch1Switch(true); }},
    {"reduction off", true, [](StreamChain& c, int32_t) { c.Switch1Switch(false); }},
    {"inverse", true, [](StreamChain&, int32_t) { VR.VRInverse = true; }},
    {"A", true, [](StreamChain&, int32_t) { VR.VRAParam = 30.0; }},
    {"P", true, [](StreamChain&, int32_t) { VR.VRPParam = 40.0; }},
    {"pan", true, [](StreamChain&, int32_t) { VR.VRPanPot = 6.0; }},
    {"band edge", true, [](StreamChain&, int32_t) { VR.VRBand1 = 1000.0; }},
    {"frame length", true,
     [](StreamChain& c, int32_t n) { c.Processor().ChangeFrameSize(OtherFrame(n)); }},
    {"key, reduction off", false, [](StreamChain& c, int32_t) { c.SpinKeyChangeChange(2.0); }},
    {"key, reduction on", true, [](StreamChain& c, int32_t) { c.SpinKeyChangeChange(2.0); }},
    {"tempo, reduction off", false,
     [](StreamChain& c, int32_t) { c.TrackTempoChange(static_cast<float>(std::log10(1.25))); }},
    {"tempo, reduction on", true,
     [](StreamChain& c, int32_t) { c.TrackTempoChange(static_cast<float>(std::log10(1.25))); }},
    {"volume", true, [](StreamChain& c, int32_t) { c.VolumeBarChange(12.0f); }},
    {"seek, reduction off", false, [](StreamChain& c, int32_t) { c.TrackPositionChange(6.0f, 0); }},
    {"seek, reduction on", true, [](StreamChain& c, int32_t) { c.TrackPositionChange(6.0f, 0); }},
    {"pause", true, [](StreamChain& c, int32_t) { c.Button4Click(); }},
};

} // namespace

// Steady playback: the render thread's CPU time over the wall time, and the underruns.
int Load(double seconds, int32_t n, const char* engine) {
    if (!BASS_Init(-1, kRate, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "BASS_Init failed: %d\n", BASS_ErrorGetCode());
        return 1;
    }
    BASS_SetConfig(BASS_CONFIG_BUFFER, 1100);
    SetStart({true, n});
    OutputTap tap(4096);
    {
        StreamChain chain(TheReduceProcessor(), tap);
        ChainControls controls;
        controls.Path = Song().string();
        controls.Volume = 0.0f;
        if (engine != nullptr) {
            controls.KeyChange = 3.0;
            controls.HighQuality = std::string(engine) == "hq";
        }
        if (engine != nullptr) {
            controls.KeyChange = 3.0;
            controls.HighQuality = std::string(engine) == "hq";
        }
        chain.ProcessingButtonClick(ChainMode::Playback, controls);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto before = corvanel::audio::audioDiagnostics();
        const auto begin = std::chrono::steady_clock::now();
        // The song is 12 s long: seek back to its start every 10 s.
        for (double t = 0; t < seconds; t += 10.0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(std::min(10.0, seconds - t)));
            chain.TrackPositionChange(0.0f, 0);
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        const auto after = corvanel::audio::audioDiagnostics();
        std::printf("%s%sN %d, %.0f s: render thread %.2f %% of a core, device callback %.3f %%, "
                    "underruns %llu in %llu callbacks\n",
                    engine != nullptr ? engine : "", engine != nullptr ? ", key +3, " : "", n, wall,
                    100.0 * (after.updateCpuSeconds - before.updateCpuSeconds) / wall,
                    100.0 * (after.callbackSeconds - before.callbackSeconds) / wall,
                    static_cast<unsigned long long>(after.underruns - before.underruns),
                    static_cast<unsigned long long>(after.callbacks - before.callbacks));
    }
    BASS_Free();
    fs::remove_all(Dir());
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "load")
        return Load(argc > 2 ? std::atof(argv[2]) : 20.0, argc > 3 ? std::atoi(argv[3]) : 32768,
                    argc > 4 ? argv[4] : nullptr);
    const int tries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const fs::path song = Song();
    const int32_t frames[] = {8192, 16384, 32768};
    std::printf("| command | N 8192 | N 16384 | N 32768 |\n|---|---|---|---|\n");
    std::vector<int16_t> untouched[3][2];
    for (int f = 0; f < 3; ++f)
        for (int r = 0; r < 2; ++r) {
            int64_t played = 0;
            untouched[f][r] = Play(song, {r == 1, frames[f]}, nullptr, played);
        }
    for (const Command& command : kCommands) {
        std::printf("| %s |", command.name);
        for (int f = 0; f < 3; ++f) {
            std::vector<double> ms;
            for (int t = 0; t < tries; ++t) {
                int64_t played = 0;
                const auto heard = Play(song, {command.reduction, frames[f]}, &command, played);
                const int64_t at = FirstDifference(untouched[f][command.reduction ? 1 : 0], heard);
                if (at >= 0)
                    ms.push_back(1000.0 * static_cast<double>(at - played) / kRate);
            }
            std::sort(ms.begin(), ms.end());
            if (ms.empty())
                std::printf(" not heard |");
            else
                std::printf(" %.0f (worst %.0f) |", ms[ms.size() / 2], ms.back());
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    fs::remove_all(Dir());
}
