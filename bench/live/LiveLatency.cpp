// How long after a command its effect is heard, per control and per frame length, through the
// real stream chain and the device, measured as heard:
//  - SDL's disk driver (the default): it writes each device period to a file as a device is
//    handed one, in real time; a thread of ours reads the file as it grows and stamps each
//    piece on arrival with the steady clock, the clock the command is stamped with. A frame is
//    heard at its period's arrival plus its place in the period. A real device adds its own
//    output latency.
//  - a PulseAudio sink ("pulse"; bench/live/heard_latency.sh starts a private server with a
//    null sink): SDL plays into it and parec records its monitor, each chunk stamped on
//    arrival. A chunk arrives after its last frame was played, so the moment a frame was heard
//    is bounded from above by (arrival of a later chunk) - (frames between) / rate; the
//    smallest bound is taken. This holds SDL's and the server's buffers too.
//
// Each case plays a song from its start twice with the same settings: once untouched, once
// with one command given 1.5 s in. From 200 ms before the command on, the first frame where
// the two recordings part (aligned on a stretch of matching frames; the server's own gaps of
// silence stepped over) is where the command is heard; for a resume, the first sound after
// the pause's silence. The song holds something every control changes at once: a voice in the
// centre, stereo noise under 700 Hz (phases and levels for P and pan) and a 3 kHz tone 6 dB
// louder on the left than on the right (judged at A = 70 dB, not at 3 dB).
//
// Usage: bench_live_latency [tries=5] [disk|pulse] [part of a command's name]  the table:
//                                                  median and worst, ms
//        bench_live_latency tries disk|pulse filter hq  the same with the high-quality
//                                                  key and tempo engine chosen (a retune is
//                                                  bridged: also when the engine's own
//                                                  rendering takes over)
//        bench_live_latency drag [N=32768] [s=5]    the pan dragged 60 times a second
//        bench_live_latency loop [N=32768] [s=6]    an A-B loop of 1 s, either engine
//        bench_live_latency load [s=20] [N=32768] [standard|hq]  steady playback's cost (SDL's
//                                                  own driver); an engine named plays with
//                                                  it, the key 3 semitones up
// Every figure is printed with the load average it was taken at.
#include "audio/include/AudioDiagnostics.h"
#include "audio/include/bass.h"
#include "dsp/ReduceParams.h"
#include "engine/OutputTap.h"
#include "engine/StreamChain.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace corvanel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 44100;
constexpr double kCommandAt = 1.5, kAfter = 1.0;

fs::path Dir() {
    static const fs::path dir =
        fs::temp_directory_path() / ("corvanel-live-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

std::string LoadAverage() {
    std::ifstream f("/proc/loadavg");
    double one = 0, five = 0;
    f >> one >> five;
    char text[64];
    std::snprintf(text, sizeof text, "load %.1f/%.1f", one, five);
    return text;
}

void WriteWav(const fs::path& path, const std::vector<int16_t>& pcm) {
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
}

// 12 s: a voice-like centre (a gliding tone with vibrato), a 3 kHz tone 6 dB louder on the left
// than on the right (a bin is judged only within 12 dB of the pan's level difference, and
// within A), and, unless smooth, stereo noise under 700 Hz. The smooth song has no noise, so
// that a click stands out.
fs::path Song(bool smooth) {
    const fs::path path = Dir() / (smooth ? "smooth.wav" : "song.wav");
    const int frames = kRate * 12;
    std::vector<int16_t> pcm(2 * static_cast<size_t>(frames));
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, smooth ? 0.0 : 6000.0);
    // Four one-pole low passes per channel: -50 dB at the tone.
    const double a = 1.0 - std::exp(-2 * M_PI * 700.0 / kRate);
    double low[2][4] = {};
    auto lowPassed = [&](int c) {
        double x = noise(rng);
        for (double& y : low[c])
            x = y += a * (x - y);
        return x;
    };
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase +=
            2 * M_PI *
            (220.0 + 40.0 * std::sin(2 * M_PI * 0.3 * t) + 6.0 * std::sin(2 * M_PI * 5.5 * t)) /
            kRate;
        const double centre = 6000.0 * std::sin(phase) + 2000.0 * std::sin(3 * phase);
        const double tone = 5000.0 * std::sin(2 * M_PI * 3000.0 * t);
        const double left = centre + tone + lowPassed(0);
        const double right = centre + tone * std::pow(10.0, -6.0 / 20.0) + lowPassed(1);
        pcm[2 * i] = static_cast<int16_t>(std::clamp(left, -32768.0, 32767.0));
        pcm[2 * i + 1] = static_cast<int16_t>(std::clamp(right, -32768.0, 32767.0));
    }
    WriteWav(path, pcm);
    return path;
}

// A recording of what was heard, with the moments its pieces were taken (seconds of the steady
// clock, the clock commands are stamped with).
struct Chunk {
    int64_t start, end; // frames of the recording
    double arrival;
};

double Now() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

struct Recording {
    std::vector<int16_t> samples;
    std::vector<Chunk> chunks;
    // True where a piece is taken as it starts to play (SDL's disk driver writes a device
    // period before playing it, as a device is handed one); false where it is taken after its
    // last frame was played (a monitor).
    bool takenAtStart = false;

    // When frame `frame` was heard; from a monitor the smallest bound any later piece gives.
    double HeardAt(int64_t frame) const {
        double best = HUGE_VAL;
        for (const Chunk& c : chunks) {
            if (takenAtStart && c.start <= frame && frame < c.end)
                return c.arrival + static_cast<double>(frame - c.start) / kRate;
            if (!takenAtStart && c.end > frame && c.end < frame + kRate)
                best = std::min(best, c.arrival - static_cast<double>(c.end - frame) / kRate);
        }
        return best;
    }
};

// Reads a growing stream of 16-bit stereo frames on a thread of its own, stamping each piece
// on arrival.
class Reader {
  public:
    explicit Reader(int fd, bool poll) : FFd(fd), FPoll(poll) {
        FThread = std::thread([this] { Run(); });
    }
    ~Reader() { Stop(); }
    void Stop() {
        FQuit = true;
        if (FThread.joinable())
            FThread.join();
    }
    int64_t Frames() {
        std::lock_guard guard(FLock);
        return FBase + static_cast<int64_t>(FSamples.size() / 2);
    }
    // Frames [from, now), their pieces counted from `from`; forgets what is before `from`.
    Recording Take(int64_t from, bool takenAtStart) {
        std::lock_guard guard(FLock);
        const size_t skip = static_cast<size_t>(std::max<int64_t>(0, from - FBase)) * 2;
        Recording r;
        r.takenAtStart = takenAtStart;
        r.samples.assign(FSamples.begin() + static_cast<std::ptrdiff_t>(skip), FSamples.end());
        for (const Chunk& c : FChunks)
            if (c.end > from)
                r.chunks.push_back({c.start - from, c.end - from, c.arrival});
        FSamples.erase(FSamples.begin(), FSamples.begin() + static_cast<std::ptrdiff_t>(skip));
        FBase += static_cast<int64_t>(skip / 2);
        std::erase_if(FChunks, [&](const Chunk& c) { return c.end <= FBase; });
        return r;
    }

  private:
    void Run() {
        // Stamped late, a piece would read as heard late: real-time scheduling where granted.
        sched_param param{};
        param.sched_priority = 5;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        std::vector<char> buffer(1 << 16);
        size_t odd = 0; // bytes of an incomplete frame carried to the next read
        while (!FQuit) {
            const ssize_t n = read(FFd, buffer.data() + odd, buffer.size() - odd);
            if (n < 0 || (n == 0 && !FPoll))
                return;
            if (n == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                continue;
            }
            const double now = Now();
            const size_t have = odd + static_cast<size_t>(n), whole = have / 4 * 4;
            std::lock_guard guard(FLock);
            const size_t old = FSamples.size();
            const int64_t start = FBase + static_cast<int64_t>(old / 2);
            FSamples.resize(old + whole / 2);
            std::memcpy(FSamples.data() + old, buffer.data(), whole);
            FChunks.push_back({start, FBase + static_cast<int64_t>(FSamples.size() / 2), now});
            odd = have - whole;
            std::memmove(buffer.data(), buffer.data() + whole, odd);
        }
    }

    int FFd;
    bool FPoll;
    std::atomic<bool> FQuit{false};
    std::thread FThread;
    std::mutex FLock;
    std::vector<int16_t> FSamples;
    int64_t FBase = 0;
    std::vector<Chunk> FChunks;
};

// The default PulseAudio sink's monitor, recorded by parec for as long as this lives.
class MonitorRecorder {
  public:
    MonitorRecorder() {
        int fds[2];
        if (pipe(fds) != 0)
            Fail("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const char* argv[] = {
            "parec",        "--device=@DEFAULT_MONITOR@", "--raw", "--format=s16le", "--rate=44100",
            "--channels=2", "--latency-msec=5",           nullptr};
        if (posix_spawnp(&FPid, "parec", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            Fail("parec");
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        FFd = fds[0];
        FReader = std::make_unique<Reader>(FFd, false);
        // Connecting can take a while on a busy machine: the first playback waits for it.
        while (FReader->Frames() < kRate / 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~MonitorRecorder() {
        kill(FPid, SIGTERM);
        waitpid(FPid, nullptr, 0);
        FReader.reset();
        close(FFd);
    }
    int64_t Frames() { return FReader->Frames(); }
    Recording Take(int64_t from) {
        // What the server still holds reaches the monitor.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return FReader->Take(from, false);
    }

  private:
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr,
                     "monitor recording: %s failed (is a PulseAudio server running? see "
                     "heard_latency.sh)\n",
                     what);
        std::exit(1);
    }
    pid_t FPid = 0;
    int FFd = -1;
    std::unique_ptr<Reader> FReader;
};

struct Start {
    bool reduction;
    int32_t n;
};

// The key and tempo engine every playback of the table starts with; the high-quality one
// starts a semitone up, so that it is at work before the command too.
bool gHighQuality = false;

void SetStart(StreamChain& chain, const Start& s) {
    ReduceParams& p = chain.Params();
    p.VREnable = s.reduction;
    p.VRInverse = false;
    p.VRAParam = 70.0;
    p.VRPParam = 15.0;
    p.VRPanPot = 0.0;
    p.VRBand1 = kStartBand1;
    p.VRBand2 = kStartBand2;
    p.VRKeyChange = gHighQuality ? 1.0 : 0.0;
    p.VRTempo = 0.0;
    p.VRHighQuality = gHighQuality;
    chain.Processor().ChangeFrameSize(s.n);
}

struct Command {
    const char* name;
    bool reduction; // the reduction's state before the command
    std::function<void(StreamChain&, int32_t n)> apply;
    bool resume = false; // paused 0.5 s before the command, which resumes
};

// One playback from the song's start, recorded by the monitor or, without one, through SDL's
// disk driver; at kCommandAt the command (if any).
struct Run {
    Recording heard;
    double commandTime = 0;
    uint64_t underruns = 0;
    // With the high-quality engine: how much later than the change (the bridge's takeover)
    // the engine's own takeover plays, in seconds of audio; -1 if there was none.
    double engineLater = -1;
};

Run Play(MonitorRecorder* monitor, const fs::path& song, const Start& start,
         const Command* command) {
    const fs::path disk = Dir() / "capture.raw";
    if (!monitor)
        fs::remove(disk);
    if (!BASS_Init(-1, kRate, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "BASS_Init failed: %d\n", BASS_ErrorGetCode());
        std::exit(1);
    }
    BASS_SetConfig(BASS_CONFIG_BUFFER, 1100);
    OutputTap tap(4096);
    Run run;
    const int64_t first = monitor ? monitor->Frames() : 0;
    const int fd = monitor ? -1 : open(disk.c_str(), O_RDONLY);
    std::unique_ptr<Reader> reader;
    if (!monitor)
        reader = std::make_unique<Reader>(fd, true);
    {
        StreamChain chain(tap);
        SetStart(chain, start);
        ChainControls controls;
        controls.Path = song.string();
        controls.Volume = 0.0f;
        chain.Play(controls);
        const auto begin = Clock::now();
        if (command && command->resume) {
            std::this_thread::sleep_until(begin + std::chrono::duration<double>(kCommandAt - 0.5));
            chain.Pause();
        }
        std::this_thread::sleep_until(begin + std::chrono::duration<double>(kCommandAt));
        run.commandTime = Now();
        const uint64_t rendersBefore = chain.Live() ? chain.Live()->ReRenders() : 0;
        if (command)
            command->apply(chain, start.n);
        const auto end = begin + std::chrono::duration<double>(kCommandAt + kAfter);
        if (gHighQuality && command && chain.Live()) {
            // The takeovers as the render thread makes them: the bridge's, then the engine's.
            int64_t takeovers[2] = {-1, -1};
            while (Clock::now() < end && takeovers[1] < 0) {
                const uint64_t renders = chain.Live()->ReRenders() - rendersBefore;
                if (renders >= 1 && renders <= 2)
                    takeovers[renders - 1] = chain.Live()->LastChangeFrame();
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            if (takeovers[0] >= 0 && takeovers[1] >= 0)
                run.engineLater = static_cast<double>(takeovers[1] - takeovers[0]) / kRate;
        }
        std::this_thread::sleep_until(end);
        run.underruns = audio::audioDiagnostics().underruns;
    }
    BASS_Free();
    if (monitor) {
        run.heard = monitor->Take(first);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reader->Stop();
        run.heard = reader->Take(0, true);
        close(fd);
    }
    return run;
}

size_t FirstSound(const std::vector<int16_t>& s, size_t from = 0) {
    const auto it = std::find_if(s.begin() + static_cast<std::ptrdiff_t>(2 * from), s.end(),
                                 [](int16_t v) { return v != 0; });
    return static_cast<size_t>(it - s.begin()) / 2;
}

bool SameFrame(const std::vector<int16_t>& a, size_t i, const std::vector<int16_t>& b, size_t j) {
    return a[2 * i] == b[2 * j] && a[2 * i + 1] == b[2 * j + 1];
}

// True where both channels are silent for a few frames from `at` on: a gap of the server's
// (SDL's output thread was late), where the song never has one.
bool GapAt(const std::vector<int16_t>& s, int64_t at) {
    for (int64_t i = at; i < at + 3; ++i)
        if (i < 0 || static_cast<size_t>(i) >= s.size() / 2 || s[2 * i] != 0 || s[2 * i + 1] != 0)
            return false;
    return true;
}

// The frame of `changed` where, from frame `from` on, it first departs from `untouched`; -1 if
// it never does. The server's gaps in either (silence pushing the rest later) are stepped
// over: past a gap the two are aligned again on a stretch of matching frames.
int64_t FirstDifference(const std::vector<int16_t>& untouched, const std::vector<int16_t>& changed,
                        size_t from = 0) {
    constexpr size_t kStretch = 1024;
    const size_t nu = untouched.size() / 2, nc = changed.size() / 2;
    from = std::max(from, FirstSound(changed));
    int64_t shift =
        static_cast<int64_t>(FirstSound(untouched)) - static_cast<int64_t>(FirstSound(changed));
    auto matches = [&](size_t at, int64_t d) {
        const int64_t u = static_cast<int64_t>(at) + d;
        if (u < 0 || static_cast<size_t>(u) + kStretch > nu || at + kStretch > nc)
            return false;
        for (size_t i = 0; i < kStretch; ++i)
            if (!SameFrame(untouched, static_cast<size_t>(u) + i, changed, at + i))
                return false;
        return true;
    };
    for (;;) {
        if (from + kStretch > nc)
            return -1;
        const int64_t guess = shift;
        for (int64_t d = 0; !matches(from, shift); ++d) {
            if (d > kRate)
                return static_cast<int64_t>(from); // nothing like the untouched song here
            shift = guess + ((d % 2) ? -(d + 1) / 2 : d / 2);
        }
        size_t i = from;
        while (
            i < nc && static_cast<int64_t>(i) + shift < static_cast<int64_t>(nu) &&
            SameFrame(untouched, static_cast<size_t>(static_cast<int64_t>(i) + shift), changed, i))
            ++i;
        if (i >= nc || static_cast<int64_t>(i) + shift >= static_cast<int64_t>(nu))
            return -1;
        if (!GapAt(changed, static_cast<int64_t>(i)) &&
            !GapAt(untouched, static_cast<int64_t>(i) + shift))
            return static_cast<int64_t>(i);
        // On past the gap, and aligned again there.
        from = i;
        while (from < nc && changed[2 * from] == 0 && changed[2 * from + 1] == 0)
            ++from;
        if (from + kRate / 10 > nc)
            return static_cast<int64_t>(i); // silent to the end: a pause, not a gap
        from += 64;
    }
}

// The first sound after the longest silence (a resume after a pause); -1 if there is none.
int64_t SoundAfterSilence(const std::vector<int16_t>& s) {
    size_t best = 0, bestEnd = 0, run = 0;
    for (size_t i = FirstSound(s); i < s.size() / 2; ++i) {
        run = s[2 * i] == 0 && s[2 * i + 1] == 0 ? run + 1 : 0;
        if (run > best) {
            best = run;
            bestEnd = i + 1;
        }
    }
    return best > static_cast<size_t>(kRate / 10) && bestEnd < s.size() / 2
               ? static_cast<int64_t>(bestEnd)
               : -1;
}

int32_t OtherFrame(int32_t n) {
    return n == 32768 ? 16384 : 2 * n;
}

const Command kCommands[] = {
    {"reduction on", false, [](StreamChain& c, int32_t) { c.SetReduction(true); }},
    {"reduction off", true, [](StreamChain& c, int32_t) { c.SetReduction(false); }},
    {"inverse", true, [](StreamChain& c, int32_t) { c.Params().VRInverse = true; }},
    {"A (70 to 3 dB)", true, [](StreamChain& c, int32_t) { c.Params().VRAParam = 3.0; }},
    {"P (15 to 40 degrees)", true, [](StreamChain& c, int32_t) { c.Params().VRPParam = 40.0; }},
    {"pan (0 to 6)", true, [](StreamChain& c, int32_t) { c.Params().VRPanPot = 6.0; }},
    {"band edge (200 to 1000 Hz)", true,
     [](StreamChain& c, int32_t) { c.Params().VRBand1 = 1000.0; }},
    {"frame length", true,
     [](StreamChain& c, int32_t n) { c.Processor().ChangeFrameSize(OtherFrame(n)); }},
    {"key, reduction off", false, [](StreamChain& c, int32_t) { c.SetKey(2.0); }},
    {"key, reduction on", true, [](StreamChain& c, int32_t) { c.SetKey(2.0); }},
    {"tempo, reduction off", false, [](StreamChain& c, int32_t) { c.SetTempo(25.0); }},
    {"tempo, reduction on", true, [](StreamChain& c, int32_t) { c.SetTempo(25.0); }},
    {"volume, reduction on", true, [](StreamChain& c, int32_t) { c.SetVolume(12.0f); }},
    {"seek, reduction off", false, [](StreamChain& c, int32_t) { c.Seek(6.0f); }},
    {"seek, reduction on", true, [](StreamChain& c, int32_t) { c.Seek(6.0f); }},
    {"pause, reduction on", true, [](StreamChain& c, int32_t) { c.Pause(); }},
    {"resume, reduction on", true, [](StreamChain& c, int32_t) { c.Play(ChainControls{}); }, true},
};

int Latency(int tries, bool pulse, const std::string& only) {
    std::unique_ptr<MonitorRecorder> recorder;
    if (pulse) {
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        recorder = std::make_unique<MonitorRecorder>();
    } else {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (Dir() / "capture.raw").c_str(), 1);
    }
    const fs::path song = Song(false);
    const int32_t frames[] = {8192, 16384, 32768};
    std::printf("%s, %s engine, %s, %d tries per case\n\n",
                pulse ? "PulseAudio sink" : "SDL disk driver",
                gHighQuality ? "high-quality" : "standard", LoadAverage().c_str(), tries);
    std::printf("| command | N 8192 | N 16384 | N 32768 |\n|---|---|---|---|\n");
    std::vector<int16_t> untouched[3][2];
    for (int f = 0; f < 3; ++f)
        for (int r = 0; r < 2; ++r)
            // The chain is deterministic: two untouched playbacks must match (until the
            // server stops the second), or the comparison would measure the server's gaps.
            for (int attempt = 0; attempt < 4; ++attempt) {
                untouched[f][r] =
                    Play(recorder.get(), song, {r == 1, frames[f]}, nullptr).heard.samples;
                const auto again =
                    Play(recorder.get(), song, {r == 1, frames[f]}, nullptr).heard.samples;
                const int64_t parted = FirstDifference(untouched[f][r], again);
                const size_t stopped =
                    FirstSound(again) + static_cast<size_t>((kCommandAt + kAfter) * kRate);
                if (parted == -1 || static_cast<size_t>(parted) + kRate / 4 > stopped)
                    break;
                std::fprintf(stderr, "untouched playbacks part at frame %lld; again\n",
                             static_cast<long long>(parted));
            }
    uint64_t underruns = 0, setAside = 0;
    for (const Command& command : kCommands) {
        if (std::string(command.name).find(only) == std::string::npos)
            continue;
        std::printf("| %s |", command.name);
        for (int f = 0; f < 3; ++f) {
            std::vector<double> ms, engineMs;
            for (int t = 0, attempts = 0; t < tries && attempts < 3 * tries; ++attempts) {
                const Run run =
                    Play(recorder.get(), song, {command.reduction, frames[f]}, &command);
                underruns += run.underruns;
                // Compared from 200 ms before the command on: nothing before can have changed.
                size_t from = FirstSound(run.heard.samples);
                while (from < run.heard.samples.size() / 2 &&
                       run.heard.HeardAt(static_cast<int64_t>(from)) < run.commandTime - 0.2)
                    from += 64;
                const int64_t at = command.resume
                                       ? SoundAfterSilence(run.heard.samples)
                                       : FirstDifference(untouched[f][command.reduction ? 1 : 0],
                                                         run.heard.samples, from);
                const double heard = at >= 0 ? run.heard.HeardAt(at) - run.commandTime : -1;
                if (heard < 0) {
                    ++setAside; // not found, or before the command: the server's doing
                    continue;
                }
                ms.push_back(1000.0 * heard);
                if (run.engineLater >= 0)
                    engineMs.push_back(1000.0 * (heard + run.engineLater));
                ++t;
            }
            std::sort(ms.begin(), ms.end());
            std::sort(engineMs.begin(), engineMs.end());
            if (ms.empty())
                std::printf(" not heard |");
            else if (engineMs.empty())
                std::printf(" %.0f (%.0f) |", ms[ms.size() / 2], ms.back());
            else
                std::printf(" %.0f (%.0f), engine %.0f (%.0f) |", ms[ms.size() / 2], ms.back(),
                            engineMs[engineMs.size() / 2], engineMs.back());
            std::fflush(stdout);
        }
        std::printf("  %s\n", LoadAverage().c_str());
    }
    std::printf("\nmedian (worst) ms from the command to the first changed sample in the sink; "
                "%sunderruns in all runs: %llu; tries set aside (no change found, or one before "
                "the command): %llu\n",
                gHighQuality ? "\"engine\": to the high-quality engine's own takeover after the "
                               "bridge (the first changed sample plus the audio between the two "
                               "takeovers); "
                             : "",
                static_cast<unsigned long long>(underruns),
                static_cast<unsigned long long>(setAside));
    return 0;
}

// The largest second difference of either channel over frames [from, to): a step or a
// kink (a click) stands far above that of the smooth song.
double Roughness(const std::vector<int16_t>& s, size_t from, size_t to) {
    double worst = 0;
    for (size_t i = std::max<size_t>(from, 1); i + 1 < std::min(to, s.size() / 2); ++i)
        for (size_t c = 0; c < 2; ++c)
            worst = std::max(worst, std::abs(static_cast<double>(s[2 * (i + 1) + c]) -
                                             2.0 * s[2 * i + c] + s[2 * (i - 1) + c]));
    return worst;
}

// What SDL's disk driver wrote to `capture`, from past the song's fade-in to just before
// playback was stopped: its gaps (silences the song never has) and the largest second
// difference (a click stands far above the smooth song's).
struct Heard {
    size_t gaps = 0;
    double roughness = 0, seconds = 0;
};

Heard Examine(const fs::path& capture) {
    std::ifstream f(capture, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    const size_t start = FirstSound(s) + kRate / 4;
    size_t end = s.size() / 2;
    while (end > start && s[2 * end - 1] == 0 && s[2 * end - 2] == 0)
        --end;
    end = end > start + kRate / 20 ? end - kRate / 20 : start;
    Heard heard;
    for (size_t i = start; i + 3 < end; ++i)
        if (GapAt(s, static_cast<int64_t>(i)) && !GapAt(s, static_cast<int64_t>(i) - 1))
            ++heard.gaps;
    heard.roughness = Roughness(s, start, end);
    heard.seconds = static_cast<double>(end - start) / kRate;
    return heard;
}

// The pan dragged from -10 to 10 and back, 60 changes a second, with the reduction on, through
// SDL's disk driver: what the program itself hands the device, gaps and clicks included.
int Drag(int32_t n, double seconds) {
    const fs::path song = Song(true), capture = Dir() / "drag.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    for (int dragged = 0; dragged < 2; ++dragged) {
        fs::remove(capture);
        if (!BASS_Init(-1, kRate, 0, nullptr, nullptr))
            return 1;
        BASS_SetConfig(BASS_CONFIG_BUFFER, 1100);
        OutputTap tap(4096);
        uint64_t reRenders = 0, changes = 0;
        audio::AudioDiagnostics before, after;
        {
            StreamChain chain(tap);
            SetStart(chain, {true, n});
            ChainControls controls;
            controls.Path = song.string();
            controls.Volume = 0.0f;
            chain.Play(controls);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            before = audio::audioDiagnostics();
            const uint64_t rendersBefore = chain.Live() ? chain.Live()->ReRenders() : 0;
            const auto begin = Clock::now();
            for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
                std::this_thread::sleep_until(begin + std::chrono::microseconds(16667 * i));
                if (dragged) {
                    const double x = std::fmod(i / 60.0, 2.0);
                    chain.Params().VRPanPot = x < 1.0 ? -10.0 + 20.0 * x : 30.0 - 20.0 * x;
                    ++changes;
                }
            }
            after = audio::audioDiagnostics();
            reRenders = (chain.Live() ? chain.Live()->ReRenders() : 0) - rendersBefore;
        }
        BASS_Free();
        const Heard heard = Examine(capture);
        const double cpu = after.updateCpuSeconds - before.updateCpuSeconds;
        std::printf("N %d, %s: %llu changes, %llu re-renders, render thread %.2f %% of a core "
                    "(%.2f ms a re-render), underruns %llu, gaps %zu, largest second "
                    "difference %.0f over %.1f s; %s\n",
                    n, dragged ? "pan dragged" : "untouched",
                    static_cast<unsigned long long>(changes),
                    static_cast<unsigned long long>(reRenders), 100.0 * cpu / seconds,
                    reRenders ? 1000.0 * cpu / static_cast<double>(reRenders) : 0.0,
                    static_cast<unsigned long long>(after.underruns - before.underruns), heard.gaps,
                    heard.roughness, heard.seconds, LoadAverage().c_str());
    }
    return 0;
}

// An A-B loop of one second (A at 1 s) played for `seconds` with the reduction on at N, the key
// a semitone up, with the standard engine and with the high-quality one, through SDL's disk
// driver: gaps, clicks and underruns at the seams, against the same playback without a loop.
int Loop(int32_t n, double seconds) {
    const fs::path song = Song(true), capture = Dir() / "loop.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    for (const bool highQuality : {false, true})
        for (const bool looped : {false, true}) {
            fs::remove(capture);
            if (!BASS_Init(-1, kRate, 0, nullptr, nullptr))
                return 1;
            BASS_SetConfig(BASS_CONFIG_BUFFER, 1100);
            OutputTap tap(4096);
            uint64_t reRenders = 0;
            audio::AudioDiagnostics before, after;
            {
                StreamChain chain(tap);
                gHighQuality = highQuality;
                SetStart(chain, {true, n});
                chain.Params().VRKeyChange = 1.0;
                ChainControls controls;
                controls.Path = song.string();
                controls.Volume = 0.0f;
                chain.Play(controls);
                if (looped)
                    chain.SetLoop(1.0, 2.0);
                before = audio::audioDiagnostics();
                const uint64_t rendersBefore = chain.Live() ? chain.Live()->ReRenders() : 0;
                std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
                after = audio::audioDiagnostics();
                reRenders = (chain.Live() ? chain.Live()->ReRenders() : 0) - rendersBefore;
            }
            BASS_Free();
            const Heard heard = Examine(capture);
            std::printf("N %d, %s engine, %s: %llu re-renders, underruns %llu, gaps %zu, largest "
                        "second difference %.0f over %.1f s; %s\n",
                        n, highQuality ? "high-quality" : "standard",
                        looped ? "A-B loop of 1 s" : "no loop",
                        static_cast<unsigned long long>(reRenders),
                        static_cast<unsigned long long>(after.underruns - before.underruns),
                        heard.gaps, heard.roughness, heard.seconds, LoadAverage().c_str());
        }
    return 0;
}

} // namespace

// Steady playback: the render thread's CPU time over the wall time, and the underruns.
int Load(double seconds, int32_t n, const char* engine) {
    if (!BASS_Init(-1, kRate, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "BASS_Init failed: %d\n", BASS_ErrorGetCode());
        return 1;
    }
    BASS_SetConfig(BASS_CONFIG_BUFFER, 1100);
    OutputTap tap(4096);
    {
        StreamChain chain(tap);
        SetStart(chain, {true, n});
        ChainControls controls;
        controls.Path = Song(false).string();
        controls.Volume = 0.0f;
        if (engine != nullptr) {
            chain.Params().VRKeyChange = 3.0;
            chain.Params().VRHighQuality = std::string(engine) == "hq";
        }
        chain.Play(controls);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto before = audio::audioDiagnostics();
        const auto begin = Clock::now();
        // The song is 12 s long: seek back to its start every 10 s.
        for (double t = 0; t < seconds; t += 10.0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(std::min(10.0, seconds - t)));
            chain.Seek(0.0f);
        }
        const double wall = std::chrono::duration<double>(Clock::now() - begin).count();
        const auto after = audio::audioDiagnostics();
        std::printf("%s%sN %d, %.0f s, uid %d: render thread %.2f %% of a core, device callback "
                    "%.3f %%, underruns %llu in %llu callbacks; %s\n",
                    engine != nullptr ? engine : "", engine != nullptr ? ", key +3, " : "", n, wall,
                    static_cast<int>(getuid()),
                    100.0 * (after.updateCpuSeconds - before.updateCpuSeconds) / wall,
                    100.0 * (after.callbackSeconds - before.callbackSeconds) / wall,
                    static_cast<unsigned long long>(after.underruns - before.underruns),
                    static_cast<unsigned long long>(after.callbacks - before.callbacks),
                    LoadAverage().c_str());
    }
    BASS_Free();
    return 0;
}

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    int result = 0;
    if (mode == "load")
        result = Load(argc > 2 ? std::atof(argv[2]) : 20.0, argc > 3 ? std::atoi(argv[3]) : 32768,
                      argc > 4 ? argv[4] : nullptr);
    else if (mode == "drag")
        result = Drag(argc > 2 ? std::atoi(argv[2]) : 32768, argc > 3 ? std::atof(argv[3]) : 5.0);
    else if (mode == "loop")
        result = Loop(argc > 2 ? std::atoi(argv[2]) : 32768, argc > 3 ? std::atof(argv[3]) : 6.0);
    else {
        gHighQuality = argc > 4 && std::string(argv[4]) == "hq";
        result = Latency(argc > 1 ? std::max(1, std::atoi(argv[1])) : 5,
                         argc > 2 && std::string(argv[2]) == "pulse", argc > 3 ? argv[3] : "");
    }
    fs::remove_all(Dir());
    return result;
}
