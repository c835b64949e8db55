#include "engine/LiveRender.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvanel {

namespace {

constexpr std::int64_t kBlockFrames = 4096;
// The longest frame the window offers; the rings hold four of them (or of the frame length
// met at construction, if longer).
constexpr std::int32_t kLongestFrame = 32768;
constexpr std::int32_t kOfferedFrames[] = {8192, 16384, 32768};
// A call renders at most this many blocks, so that a stalled processor cannot hold the audio
// thread for a whole song.
constexpr int kMaxStepsPerCall = 48;
// Beyond what a call needs, it renders ahead at most this many post-tempo frames for each frame
// asked: enough to get ahead, small enough that one call's work stays short.
constexpr std::int64_t kReadAheadPerFrameAsked = 2;

std::int64_t RingFrames(const ReduceParams& program) {
    const std::int32_t n = std::max(kLongestFrame, program.VRFFTPoint.load());
    // Four frames back for a restart, and the post-tempo audio read ahead of the processor.
    return 5 * static_cast<std::int64_t>(n) + 2 * kBlockFrames;
}

} // namespace

LiveRender::LiveRender(HSTREAM tempo, const ReduceParams& program, std::uint32_t rate)
    : FTempo(tempo), FTempoReader(tempo), FProgram(program), FRate(rate),
      FFadeFrames(std::max<std::int64_t>(1, rate * kFadeMilliseconds / 1000)),
      FMinGapFrames(rate * kMinChangeGapMilliseconds / 1000), FProcessor(FParams),
      FTempoOut(RingFrames(program)), FOut(RingFrames(program)),
      FBlock(2 * static_cast<std::size_t>(kBlockFrames)),
      FFade(2 * static_cast<std::size_t>(FFadeFrames)) {
    FProcessor.SetSourceRate(rate);
    for (const std::int32_t n : kOfferedFrames)
        FProcessor.PrepareFrameSize(n);
    FProcessor.PrepareFrameSize(program.VRFFTPoint.load());
    FSink = [this](const std::uint8_t* data, std::uint32_t length) { Collect(data, length); };
    FApplied = Read(program);
    Apply(FApplied);
    FSegmentRatio = 1.0 + FApplied.Tempo / 100.0;
    FProduced = -Delay();
}

LiveRender::Settings LiveRender::Read(const ReduceParams& p) {
    constexpr auto r = std::memory_order_relaxed;
    Settings s;
    s.Enable = p.VREnable.load(r);
    s.Inverse = p.VRInverse.load(r);
    s.A = p.VRAParam.load(r);
    s.P = p.VRPParam.load(r);
    s.Pan = p.VRPanPot.load(r);
    s.Band1 = p.VRBand1.load(r);
    s.Band2 = p.VRBand2.load(r);
    s.Key = p.VRKeyChange.load(r);
    s.Tempo = p.VRTempo.load(r);
    s.Mode = p.VRMode.load(r);
    s.HighQuality = p.VRHighQuality.load(r);
    s.N = p.VRFFTPoint.load(std::memory_order_acquire);
    return s;
}

void LiveRender::Apply(const Settings& s) {
    constexpr auto r = std::memory_order_relaxed;
    FParams.VREnable.store(s.Enable, r);
    FParams.VRInverse.store(s.Inverse, r);
    FParams.VRAParam.store(s.A, r);
    FParams.VRPParam.store(s.P, r);
    FParams.VRPanPot.store(s.Pan, r);
    FParams.VRBand1.store(s.Band1, r);
    FParams.VRBand2.store(s.Band2, r);
    FParams.VRKeyChange.store(s.Key, r);
    FParams.VRTempo.store(s.Tempo, r);
    FParams.VRMode.store(s.Mode, r);
    FParams.VRHighQuality.store(s.HighQuality, r);
    FParams.VRFFTPoint.store(s.N, std::memory_order_release);
}

std::int64_t LiveRender::Delay() const {
    // The processor's output runs a quarter frame behind its input.
    if (!FApplied.Enable || !ReduceProcessor::IsValidFrameSize(FApplied.N))
        return 0;
    return FApplied.N / 4;
}

std::int64_t LiveRender::SourceAt(std::int64_t t) const {
    const double at = static_cast<double>(FSegmentSource) +
                      static_cast<double>(t - FSegmentStart) * FSegmentRatio;
    return std::max<std::int64_t>(0, std::llround(at));
}

std::int64_t LiveRender::SourceFrameOf(std::int64_t handedOut) const {
    const std::uint64_t count = FHandoutCount.load(std::memory_order_acquire);
    // The older half of the slots is left alone: the audio thread may be overwriting it.
    const std::uint64_t oldest = count > FHandouts.size() / 2 ? count - FHandouts.size() / 2 : 0;
    std::int64_t source = 0;
    for (std::uint64_t k = count; k > oldest; --k) {
        const Handout& h = FHandouts[(k - 1) % FHandouts.size()];
        const std::int64_t out = h.Out.load(std::memory_order_relaxed);
        source = h.Source.load(std::memory_order_relaxed);
        if (out <= handedOut)
            return source + std::llround(static_cast<double>(handedOut - out) *
                                         h.Ratio.load(std::memory_order_relaxed));
    }
    return source;
}

void LiveRender::Seek(std::uint64_t sourceBytes) {
    FSeekFrame.store(static_cast<std::int64_t>(sourceBytes / 4), std::memory_order_relaxed);
    FSeekRequests.fetch_add(1, std::memory_order_release);
}

DWORD LiveRender::Proc(HSTREAM, void* buffer, DWORD length, void* user) {
    bool ended = false;
    const std::int64_t frames = static_cast<LiveRender*>(user)->Fill(
        static_cast<std::int16_t*>(buffer), static_cast<std::int64_t>(length / 4), ended);
    return static_cast<DWORD>(frames * 4) | (ended ? BASS_STREAMPROC_END : 0u);
}

std::int64_t LiveRender::Fill(std::int16_t* out, std::int64_t frames, bool& ended) {
    CheckChanges();
    const std::uint64_t loop = FLoop.load(std::memory_order_acquire);
    const auto a = static_cast<std::int64_t>(loop >> 32);
    const auto b = static_cast<std::int64_t>(loop & 0xffffffffu);
    std::int64_t n = 0;
    bool stopsShort = false; // fewer frames than up to B: the seam waits for the next call
    const bool newLoop = loop != FLoopSeen;
    FLoopSeen = loop;
    if (b > a && newLoop) {
        // B set where playback was: by now playback is a little past it.
        const std::int64_t behind = SourceAt(FOut.Begin()) - b;
        if (behind >= 0 &&
            behind < static_cast<std::int64_t>(FRate) * kLoopCatchMilliseconds / 1000)
            LoopBack(a);
    }
    if (b > a) {
        const std::int64_t seam = Crossing(FOut.Begin(), b);
        // A seam right after this call's last frame is taken now: the next call starts past B.
        if (seam >= 0 && seam <= FOut.Begin() + frames) {
            const std::int64_t before = seam - FOut.Begin();
            n = HandOut(out, before);
            if (n == before)
                LoopBack(a);
            else
                stopsShort = true;
        }
    }
    if (!stopsShort)
        n += HandOut(out + 2 * n, frames - n);
    ended = n < frames && FOut.Size() == 0 && AllRendered();
    FHandedOutSource.store(SourceAt(FOut.Begin()), std::memory_order_relaxed);
    return n;
}

std::int64_t LiveRender::HandOut(std::int16_t* out, std::int64_t frames) {
    for (int step = 0;
         step < kMaxStepsPerCall && FOut.Size() < frames + FFadeFrames && !AllRendered(); ++step)
        if (!RenderStep())
            break;
    ReadAhead(kReadAheadPerFrameAsked * frames);
    CrossFade();
    const std::int64_t n = std::min(frames, FOut.Size());
    if (n > 0) {
        Handout& h = FHandouts[FHandoutCount.load(std::memory_order_relaxed) % FHandouts.size()];
        h.Out.store(FHandedOut, std::memory_order_relaxed);
        h.Source.store(SourceAt(FOut.Begin()), std::memory_order_relaxed);
        h.Ratio.store(FSegmentRatio, std::memory_order_relaxed);
        FHandoutCount.fetch_add(1, std::memory_order_release);
        FHandedOut += n;
    }
    FOut.CopyOut(FOut.Begin(), out, n);
    FOut.DropFront(FOut.Begin() + n);
    return n;
}

void LiveRender::SetLoop(std::uint64_t fromBytes, std::uint64_t toBytes) {
    const auto frames = [](std::uint64_t bytes) {
        return std::min<std::uint64_t>(bytes / 4, 0xffffffffu);
    };
    FLoop.store(frames(fromBytes) << 32 | frames(toBytes), std::memory_order_release);
}

std::int64_t LiveRender::Crossing(std::int64_t from, std::int64_t b) const {
    if (SourceAt(from) >= b)
        return -1;
    auto t = FSegmentStart + static_cast<std::int64_t>(std::ceil(
                                 static_cast<double>(b - FSegmentSource) / FSegmentRatio));
    t = std::max(t, from + 1);
    while (t > from + 1 && SourceAt(t - 1) >= b)
        --t;
    while (SourceAt(t) < b)
        ++t;
    return t;
}

void LiveRender::LoopBack(std::int64_t a) {
    const std::int64_t at = FOut.Begin();
    // What would have played after B fades out under A.
    FFadeLength = std::min(FFadeFrames, FOut.Size());
    FOut.CopyOut(at, FFade.data(), FFadeLength);

    // The processor starts on its frame grid, counted from the song's start, early enough that
    // the frame holding A and the one before it are whole: as if the song had played up to A.
    const std::int64_t delay = Delay();
    std::int64_t from = a;
    if (delay > 0) {
        const std::int64_t n = FApplied.N, hop = 3 * n / 4;
        const auto need = static_cast<std::int64_t>(std::ceil(5.0 * n / 4 * FSegmentRatio));
        from = std::max<std::int64_t>(0, a - need) / hop * hop;
    }
    const bool passThrough = FApplied.Key == 0.0 && FApplied.Tempo == 0.0;
    const std::int64_t preroll = passThrough ? 0 : std::min(kTempoPrerollFrames, from);
    const std::int64_t start = at - std::llround(static_cast<double>(a - from) / FSegmentRatio);
    FSegmentStart = at;
    FSegmentSource = a;
    FSkip = std::llround(static_cast<double>(preroll) / FSegmentRatio);
    FTempoOut.Reset(start);
    FEnd = -1;
    if (!BASS_ChannelSetPosition(FTempo, static_cast<QWORD>(from - preroll) * 4, BASS_POS_BYTE)) {
        FEnd = at;
        FSkip = 0;
    }
    RestartAt(start, delay, at);
}

void LiveRender::CheckChanges() {
    const std::uint32_t seeks = FSeekRequests.load(std::memory_order_acquire);
    const Settings now = Read(FProgram);
    if (seeks != FSeeksSeen) {
        FSeeksSeen = seeks;
        ReRender(now, true, FSeekFrame.load(std::memory_order_relaxed));
        return;
    }
    // A drag is followed, not replayed: one rendering per gap, with the latest values.
    if (!(now == FApplied) && FOut.Begin() - FLastChange >= FMinGapFrames)
        ReRender(now, false, 0);
}

void LiveRender::ReRender(const Settings& s, bool seek, std::int64_t seekFrame) {
    const std::int64_t at = FOut.Begin();
    // What would have played next fades out under the new rendering.
    FFadeLength = std::min(FFadeFrames, FOut.Size());
    FOut.CopyOut(at, FFade.data(), FFadeLength);

    const bool passThrough = s.Key == 0.0 && s.Tempo == 0.0;
    // The engine does not run while key and tempo are 0: its choice alone changes nothing.
    const bool engineChanged = s.HighQuality != FApplied.HighQuality && !passThrough;
    const bool retune = seek || engineChanged || s.Key != FApplied.Key ||
                        s.Tempo != FApplied.Tempo || at < FTempoOut.Begin() || at > FTempoOut.End();
    const std::int64_t source = seek ? seekFrame : SourceAt(at);
    FApplied = s;
    Apply(s);
    if (retune) {
        BASS_ChannelSetAttribute(FTempo, BASS_ATTRIB_TEMPO_PITCH, static_cast<float>(s.Key));
        BASS_ChannelSetAttribute(FTempo, BASS_ATTRIB_TEMPO, static_cast<float>(s.Tempo));
        BASS_ChannelSetAttribute(FTempo, BASS_ATTRIB_TEMPO_ENGINE,
                                 s.HighQuality ? BASS_TEMPO_ENGINE_HQ : BASS_TEMPO_ENGINE_STANDARD);
        const std::int64_t preroll = passThrough ? 0 : std::min(kTempoPrerollFrames, source);
        FSegmentStart = at;
        FSegmentSource = source;
        FSegmentRatio = 1.0 + s.Tempo / 100.0;
        FSkip = std::llround(static_cast<double>(preroll) / FSegmentRatio);
        FTempoOut.Truncate(at);
        FEnd = -1;
        if (!BASS_ChannelSetPosition(FTempo, static_cast<QWORD>(source - preroll) * 4,
                                     BASS_POS_BYTE)) {
            FEnd = at; // past the end: nothing more to play
            FSkip = 0;
        }
    }
    // The processor restarts on its frame grid (counted from post-tempo frame 0) early enough
    // that the frame holding `at` and the one before it are whole: from `at` on, its output is
    // then what it would have been with these values from the start.
    const std::int64_t delay = Delay();
    std::int64_t from = at;
    if (delay > 0) {
        const std::int64_t hop = 3 * static_cast<std::int64_t>(s.N) / 4;
        from = std::max<std::int64_t>(0, at - 5 * static_cast<std::int64_t>(s.N) / 4) / hop * hop;
        while (from < FTempoOut.Begin())
            from += hop;
        from = std::min(from, at);
    }
    RestartAt(from, delay, at);
}

void LiveRender::RestartAt(std::int64_t fed, std::int64_t delay, std::int64_t at) {
    FProcessor.RequestEmptyQueues();
    FFed = fed;
    FProduced = fed - delay;
    FKeepFrom = at;
    FOut.Reset(at);
    FLastChange = at;
    FReRenders.fetch_add(1, std::memory_order_relaxed);
}

bool LiveRender::RenderStep() {
    if (FFed < FTempoOut.End()) {
        const std::int64_t count = std::min(kBlockFrames, FTempoOut.End() - FFed);
        FTempoOut.CopyOut(FFed, FBlock.data(), count);
        Feed(FBlock.data(), count);
        return true;
    }
    if (FEnd >= 0) {
        // The song's end: zeros push out what the processor still holds.
        if (FProduced >= FEnd)
            return false;
        std::fill(FBlock.begin(), FBlock.end(), std::int16_t{0});
        Feed(FBlock.data(), kBlockFrames);
        return true;
    }
    return PullTempo(kBlockFrames);
}

void LiveRender::ReadAhead(std::int64_t budget) {
    // The processor takes a whole hop of post-tempo audio at once, and a high-quality engine
    // needs several times the processor's time for it; rendered only when the processor asks,
    // that work would come in one burst longer than the lead ahead of the device. Read ahead a
    // little each call instead, so the audio is there when asked for.
    const std::int64_t target =
        FFed + (Delay() > 0 ? 3 * static_cast<std::int64_t>(FApplied.N) / 4 : 0) + kBlockFrames;
    while (budget > 0 && FEnd < 0 && FTempoOut.End() < target) {
        const std::int64_t frames = std::min(budget, kBlockFrames);
        budget -= frames;
        if (!PullTempo(frames))
            return;
    }
}

bool LiveRender::PullTempo(std::int64_t frames) {
    const DWORD got = FTempoReader.read(FBlock.data(), static_cast<DWORD>(frames * 4));
    if (got == static_cast<DWORD>(-1)) {
        FEnd = FTempoOut.End();
        return true;
    }
    std::int64_t count = static_cast<std::int64_t>(got / 4);
    if (count == 0)
        return false;
    const std::int64_t skip = std::min(FSkip, count);
    FSkip -= skip;
    FTempoOut.Push(FBlock.data() + 2 * skip, count - skip);
    return true;
}

void LiveRender::Feed(const std::int16_t* frames, std::int64_t count) {
    if (FApplied.Enable && !ReduceProcessor::IsValidFrameSize(FApplied.N)) {
        // The processor silences a frame length it does not accept; time goes on.
        std::fill(FBlock.begin(), FBlock.begin() + 2 * count, std::int16_t{0});
        Collect(reinterpret_cast<const std::uint8_t*>(FBlock.data()),
                static_cast<std::uint32_t>(count * 4));
    } else {
        if (frames != FBlock.data())
            std::copy_n(frames, 2 * count, FBlock.data());
        FProcessor.ProcessTo(FSink, FBlock.data(), static_cast<std::uint32_t>(count * 4));
    }
    FFed += count;
}

void LiveRender::Collect(const std::uint8_t* data, std::uint32_t length) {
    const std::int64_t count = length / 4;
    const std::int64_t lo = std::max(FProduced, FKeepFrom);
    std::int64_t hi = FProduced + count;
    if (FEnd >= 0)
        hi = std::min(hi, FEnd);
    if (hi > lo)
        FOut.Push(reinterpret_cast<const std::int16_t*>(data) + 2 * (lo - FProduced), hi - lo);
    FProduced += count;
}

void LiveRender::CrossFade() {
    if (FFadeLength == 0)
        return;
    const std::int64_t at = FOut.Begin();
    const std::int64_t n = std::min(FFadeLength, FOut.Size());
    for (std::int64_t i = 0; i < n; ++i) {
        const double w = (static_cast<double>(i) + 0.5) / static_cast<double>(FFadeLength);
        std::int16_t* frame = FOut.Frame(at + i);
        for (int c = 0; c < 2; ++c) {
            const double v = FFade[static_cast<std::size_t>(2 * i + c)] * (1.0 - w) + frame[c] * w;
            frame[c] = static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
        }
    }
    FFadeLength = 0;
}

} // namespace corvanel
