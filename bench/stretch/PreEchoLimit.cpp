// What the high-quality engine's pre-echo limit takes out of a recording: each file goes
// through the engine with the limit and without it (the same stretcher, so the two outputs
// line up sample for sample and differ only by the limit's gain).
//
// Per file and setting: the energy removed against the output's, how many 10-ms windows lost
// more than 1 dB, and of those the one loudest against the loudest window within 100 ms of it
// (a window near 0 dB there would be the music itself pumping; pre-echo lies far below the
// transient that follows it).
//
// Usage: bench_stretch_gate FILE...   (any file the audio layer decodes; prints one table row each)
#include "audio/include/bass.h"
#include "audio/internal/StretchEngine.h"
#include "bench/stretch/Decibels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using corvanel::bench::Db;
using corvanel::bench::DbText;

struct Audio {
    uint32_t rate = 0, chans = 0;
    std::vector<float> samples; // interleaved
};

Audio Decode(const std::string& file) {
    Audio a;
    const HSTREAM s = BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, BASS_STREAM_DECODE);
    if (!s)
        return a;
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(s, &info);
    a.rate = info.freq;
    a.chans = info.chans;
    std::vector<int16_t> block(16384);
    for (;;) {
        const DWORD got = BASS_ChannelGetData(s, block.data(), 2 * 16384);
        if (got == static_cast<DWORD>(-1) || got == 0)
            break;
        for (size_t i = 0; i < got / 2; ++i)
            a.samples.push_back(static_cast<float>(block[i]) / 32768.0f);
    }
    BASS_StreamFree(s);
    return a;
}

std::vector<float> Stretch(const Audio& a, float key, float tempo, bool limit) {
    auto engine = corvanel::audio::makeHighQualityEngine(a.rate, a.chans, limit);
    engine->setTempoAndPitch(tempo, key);
    std::vector<float> out, block(4096 * a.chans);
    auto drain = [&] {
        while (engine->ready() > 0) {
            const size_t n = engine->take(block.data(), 4096);
            out.insert(out.end(), block.begin(), block.begin() + n * a.chans);
        }
    };
    const size_t frames = a.samples.size() / a.chans;
    for (size_t at = 0; at < frames; at += 4096) {
        engine->put(a.samples.data() + at * a.chans, std::min<size_t>(4096, frames - at));
        drain();
    }
    engine->finish();
    drain();
    return out;
}

struct Row {
    double removedDb = -300;        // energy removed against the unlimited output's
    double changedShare = 0;        // 10-ms windows that lost more than 1 dB
    double loudestChangedDb = -300; // the loudest of those against its neighbourhood
};

Row Compare(const std::vector<float>& free, const std::vector<float>& held, uint32_t rate,
            uint32_t chans) {
    Row r;
    const size_t window = rate / 100, frames = std::min(free.size(), held.size()) / chans;
    std::vector<double> freeLevel, heldLevel;
    double total = 0, removed = 0;
    for (size_t at = 0; at + window <= frames; at += window) {
        double f = 0, h = 0;
        for (size_t i = at * chans; i < (at + window) * chans; ++i) {
            f += static_cast<double>(free[i]) * free[i];
            h += static_cast<double>(held[i]) * held[i];
        }
        freeLevel.push_back(f);
        heldLevel.push_back(h);
        total += f;
        removed += f - h;
    }
    r.removedDb = Db(removed / total);
    size_t changed = 0;
    for (size_t w = 0; w < freeLevel.size(); ++w) {
        if (Db(freeLevel[w] / std::max(heldLevel[w], 1e-30)) <= 1.0)
            continue;
        ++changed;
        double around = 0;
        for (size_t v = w >= 10 ? w - 10 : 0; v <= std::min(freeLevel.size() - 1, w + 10); ++v)
            around = std::max(around, freeLevel[v]);
        r.loudestChangedDb = std::max(r.loudestChangedDb, Db(freeLevel[w] / around));
    }
    r.changedShare = freeLevel.empty() ? 0 : static_cast<double>(changed) / freeLevel.size();
    return r;
}

} // namespace

int main(int argc, char** argv) {
    // The bench's three settings, then the ends of the window's range: the stretcher's time
    // ratio from 1/3 (key -7, twice as fast) to 3 (key +7, half as fast).
    const struct {
        const char* name;
        float key, tempo;
    } settings[] = {{"key +3", 3, 0},
                    {"tempo +20 %", 0, 20},
                    {"tempo -20 %", 0, -20},
                    {"tempo -50 %", 0, -50},
                    {"key +7, tempo -50 %", 7, -50},
                    {"key -7, tempo +100 %", -7, 100}};
    std::printf("| file | setting | energy removed | 10-ms windows changed > 1 dB | loudest "
                "changed window against its neighbours |\n|---|---|---|---|---|\n");
    for (int i = 1; i < argc; ++i) {
        const Audio a = Decode(argv[i]);
        if (a.samples.empty()) {
            std::fprintf(stderr, "%s: cannot read (%d)\n", argv[i], BASS_ErrorGetCode());
            return 1;
        }
        for (const auto& s : settings) {
            const auto fr = Stretch(a, s.key, s.tempo, false);
            const auto he = Stretch(a, s.key, s.tempo, true);
            const Row r = Compare(fr, he, a.rate, a.chans);
            std::printf("| %s | %s | %s | %.2f %% | %s |\n", argv[i], s.name,
                        DbText(r.removedDb).c_str(), 100.0 * r.changedShare,
                        DbText(r.loudestChangedDb).c_str());
            std::fflush(stdout);
        }
    }
    return 0;
}
