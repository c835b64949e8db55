// How clean each key and tempo engine of the tempo stream sounds, and what it costs.
//
// Triad: A minor (220, 261.63, 329.63 Hz sines), 8 s, through the tempo stream; off-partial
// energy is the share of the output's energy (middle 6 s, Blackman-Harris spectra averaged)
// that lies more than 16 Hz from the partials the setting should give, in dB.
// Clicks: 2-ms noise bursts every 0.5 s, 8 s. For each click, the share of its energy within
// 10 ms (5 ms either side of its loudest sample) of the energy from the midpoint before it to
// the midpoint after it; pre-echo is the energy 50 ms to 5 ms before the loudest sample
// relative to that within 10 ms, in dB: the worst click's and the median click's.
// Speed: audio seconds per second of processor time, triad at the setting.
// With --tool CMD, a row per setting for an external command run on the same files in the
// same minute, as a reference: `CMD -p KEY -T SPEED in.wav out.wav` (its children's
// processor time).
//
// Usage: bench_stretch_quality [--tool CMD]   (prints one table row per engine and setting)
#include "audio/include/bass.h"
#include "bench/stretch/Decibels.h"

#include <fftw3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

using corvanel::bench::Db;
using corvanel::bench::DbText;

constexpr int kRate = 44100;
constexpr double kPi = std::numbers::pi;

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void WriteWav(const std::filesystem::path& path, const std::vector<int16_t>& stereo) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<uint32_t>(stereo.size() * 2);
    f.write("RIFF", 4);
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(kRate);
    u32(kRate * 4);
    u16(4);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    f.write(reinterpret_cast<const char*>(stereo.data()), bytes);
}

// Both channels alike, as a centred part of a song.
std::vector<int16_t> Triad(double seconds) {
    const auto frames = static_cast<size_t>(seconds * kRate);
    std::vector<int16_t> s(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double v =
            6000.0 * (std::sin(2 * kPi * 220.0 * t) + std::sin(2 * kPi * 261.6256 * t) +
                      std::sin(2 * kPi * 329.6276 * t));
        s[2 * i] = s[2 * i + 1] = static_cast<int16_t>(std::lround(v));
    }
    return s;
}

constexpr double kClickSpacing = 0.5, kFirstClick = 0.25;

std::vector<int16_t> Clicks(double seconds) {
    const auto frames = static_cast<size_t>(seconds * kRate);
    std::vector<int16_t> s(frames * 2, 0);
    uint32_t seed = 12345;
    const size_t burst = kRate / 500;
    for (double at = kFirstClick; at + 0.1 < seconds; at += kClickSpacing) {
        const auto start = static_cast<size_t>(at * kRate);
        for (size_t i = 0; i < burst; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = static_cast<double>(seed >> 8) / (1 << 24) * 2.0 - 1.0;
            const double window = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) /
                                                       static_cast<double>(burst - 1));
            s[2 * (start + i)] = s[2 * (start + i) + 1] =
                static_cast<int16_t>(std::lround(20000.0 * noise * window));
        }
    }
    return s;
}

struct Setting {
    const char* name;
    float key;
    float tempo;
};

// The left channel of what the tempo stream gives for this file; cpu receives its time.
std::vector<double> Render(const std::string& file, int engine, const Setting& setting,
                           double& cpu) {
    const HSTREAM src = BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, BASS_STREAM_DECODE);
    const HSTREAM fx = BASS_FX_TempoCreate(src, BASS_STREAM_DECODE);
    BASS_ChannelSetAttribute(fx, BASS_ATTRIB_TEMPO_ENGINE, static_cast<float>(engine));
    BASS_ChannelSetAttribute(fx, BASS_ATTRIB_TEMPO_PITCH, setting.key);
    BASS_ChannelSetAttribute(fx, BASS_ATTRIB_TEMPO, setting.tempo);
    std::vector<double> left;
    std::vector<int16_t> block(8192);
    const double t0 = CpuSeconds();
    for (;;) {
        const DWORD got = BASS_ChannelGetData(fx, block.data(), 16384);
        if (got == static_cast<DWORD>(-1) || got == 0)
            break;
        for (size_t i = 0; i < got / 2; i += 2)
            left.push_back(block[i]);
    }
    cpu = CpuSeconds() - t0;
    BASS_StreamFree(fx);
    BASS_StreamFree(src);
    return left;
}

double ChildCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// The left channel of what `tool` makes of this file at the setting; cpu receives its time.
std::vector<double> RunTool(const std::string& tool, const std::string& file,
                            const Setting& setting, double& cpu) {
    const std::string out = file + ".tool.wav";
    char args[64];
    std::snprintf(args, sizeof args, " -q -p %g -T %g ", static_cast<double>(setting.key),
                  1.0 + static_cast<double>(setting.tempo) / 100.0);
    const double t0 = ChildCpuSeconds();
    const int status = std::system((tool + args + file + " " + out).c_str());
    cpu = ChildCpuSeconds() - t0;
    if (status != 0)
        return {};
    // The tempo stream at key and tempo 0 passes the file through.
    double ignored = 0;
    return Render(out, BASS_TEMPO_ENGINE_STANDARD, {"", 0, 0}, ignored);
}

double OffPartialDb(const std::vector<double>& s, const std::vector<double>& partials) {
    constexpr int n = 16384;
    std::vector<double> in(n), power(n / 2 + 1, 0.0);
    std::vector<fftw_complex> out(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in.data(), out.data(), FFTW_ESTIMATE);
    const size_t from = kRate, to = s.size() > 2 * kRate ? s.size() - kRate : s.size();
    for (size_t at = from; at + n <= to; at += n / 2) {
        for (int i = 0; i < n; ++i) {
            const double x = 2 * kPi * i / (n - 1);
            const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) -
                             0.01168 * std::cos(3 * x);
            in[static_cast<size_t>(i)] = s[at + static_cast<size_t>(i)] * w;
        }
        fftw_execute(plan);
        for (int k = 0; k <= n / 2; ++k)
            power[static_cast<size_t>(k)] +=
                out[static_cast<size_t>(k)][0] * out[static_cast<size_t>(k)][0] +
                out[static_cast<size_t>(k)][1] * out[static_cast<size_t>(k)][1];
    }
    fftw_destroy_plan(plan);
    double total = 0, on = 0;
    for (int k = 1; k <= n / 2; ++k) {
        const double hz = static_cast<double>(k) * kRate / n;
        total += power[static_cast<size_t>(k)];
        for (double p : partials)
            if (std::abs(hz - p) <= 16.0) {
                on += power[static_cast<size_t>(k)];
                break;
            }
    }
    return Db((total - on) / total);
}

double Energy(const std::vector<double>& s, long from, long to) {
    double e = 0;
    for (long i = std::max(0L, from); i < std::min<long>(to, static_cast<long>(s.size())); ++i)
        e += s[static_cast<size_t>(i)] * s[static_cast<size_t>(i)];
    return e;
}

struct ClickFigures {
    double shareWithin10ms = 1.0; // the mean over the clicks
    double preEchoDb = -300.0;    // the worst click's
    double preEchoMedianDb = -300.0;
    double worstOffsetMs = 0.0; // the largest distance of a click from its place
};

ClickFigures MeasureClicks(const std::vector<double>& s, double speed, double seconds) {
    ClickFigures f;
    const long ms = kRate / 1000;
    const auto spacing = static_cast<long>(kClickSpacing / speed * kRate);
    double shares = 0;
    int count = 0;
    std::vector<double> preEchoes;
    for (double at = kFirstClick; at + 0.1 < seconds; at += kClickSpacing) {
        const auto expected = static_cast<long>((at + 0.001) / speed * kRate);
        long peak = expected;
        for (long i = expected - 30 * ms; i < expected + 30 * ms; ++i)
            if (i >= 0 && i < static_cast<long>(s.size()) &&
                std::abs(s[static_cast<size_t>(i)]) > std::abs(s[static_cast<size_t>(peak)]))
                peak = i;
        const double within = Energy(s, peak - 5 * ms, peak + 5 * ms);
        const double around = Energy(s, peak - spacing / 2, peak + spacing / 2);
        const double before = Energy(s, peak - 50 * ms, peak - 5 * ms);
        if (around <= 0)
            continue;
        shares += within / around;
        ++count;
        f.preEchoDb = std::max(f.preEchoDb, Db(before / within));
        preEchoes.push_back(Db(before / within));
        f.worstOffsetMs =
            std::max(f.worstOffsetMs, std::abs(static_cast<double>(peak - expected)) / ms);
    }
    f.shareWithin10ms = count ? shares / count : 0.0;
    if (!preEchoes.empty()) {
        std::sort(preEchoes.begin(), preEchoes.end());
        f.preEchoMedianDb = preEchoes[preEchoes.size() / 2];
    }
    return f;
}

} // namespace

int main(int argc, char** argv) {
    const std::string tool = argc == 3 && std::string(argv[1]) == "--tool" ? argv[2] : "";
    const auto dir = std::filesystem::temp_directory_path() /
                     ("corvanel-stretch-" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(dir);
    constexpr double kSeconds = 8.0;
    const std::string triad = (dir / "triad.wav").string();
    const std::string clicks = (dir / "clicks.wav").string();
    WriteWav(triad, Triad(kSeconds));
    WriteWav(clicks, Clicks(kSeconds));

    const Setting settings[] = {{"key +3", 3, 0}, {"tempo +20 %", 0, 20}, {"tempo -20 %", 0, -20}};
    const struct {
        const char* name;
        int kind;
    } engines[] = {{"standard", BASS_TEMPO_ENGINE_STANDARD}, {"hq", BASS_TEMPO_ENGINE_HQ}};

    std::printf("| engine | setting | off-partial energy | click energy in 10 ms | pre-echo "
                "(worst, median) | click offset | speed (× real time, one core) |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const auto& engine : engines)
        for (const Setting& setting : settings) {
            const double factor = std::pow(2.0, setting.key / 12.0);
            const double speed = 1.0 + setting.tempo / 100.0;
            double cpu = 0, clickCpu = 0;
            const auto t = Render(triad, engine.kind, setting, cpu);
            const auto c = Render(clicks, engine.kind, setting, clickCpu);
            const double offDb =
                OffPartialDb(t, {220.0 * factor, 261.6256 * factor, 329.6276 * factor});
            const ClickFigures f = MeasureClicks(c, speed, kSeconds);
            std::printf("| %s | %s | %.1f dB | %.1f %% | %s, %s | %.1f ms | %.1f |\n", engine.name,
                        setting.name, offDb, 100.0 * f.shareWithin10ms, DbText(f.preEchoDb).c_str(),
                        DbText(f.preEchoMedianDb).c_str(), f.worstOffsetMs, kSeconds / cpu);
        }
    for (const Setting& setting : settings) {
        if (tool.empty())
            break;
        const double factor = std::pow(2.0, setting.key / 12.0);
        const double speed = 1.0 + setting.tempo / 100.0;
        double cpu = 0, clickCpu = 0;
        const auto t = RunTool(tool, triad, setting, cpu);
        const auto c = RunTool(tool, clicks, setting, clickCpu);
        if (t.empty() || c.empty()) {
            std::fprintf(stderr, "%s failed\n", tool.c_str());
            return 1;
        }
        const double offDb =
            OffPartialDb(t, {220.0 * factor, 261.6256 * factor, 329.6276 * factor});
        const ClickFigures f = MeasureClicks(c, speed, kSeconds);
        std::printf("| `%s` | %s | %.1f dB | %.1f %% | %s, %s | %.1f ms | %.1f |\n", tool.c_str(),
                    setting.name, offDb, 100.0 * f.shareWithin10ms, DbText(f.preEchoDb).c_str(),
                    DbText(f.preEchoMedianDb).c_str(), f.worstOffsetMs, kSeconds / cpu);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
