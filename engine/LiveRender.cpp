#include "engine/LiveRender.h"
#include "engine/TempoTuning.h"

#include <algorithm>
#include <chrono>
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
// The share of a call's own duration (the frames it asks, in real time) that rendering ahead
// may take: the engine's speed on this machine at this minute, not a count of frames, sets how
// much that is. The tempo stage is pulled in pieces of kAheadPullFrames, so that a call
// overruns its share by one piece at most.
constexpr double kRenderShare = 0.6;
constexpr std::int64_t kAheadPullFrames = 1024;

// A retune of the high-quality engine: what the engine pads its start with and holds back
// before its first frame (post-tempo frames), the wall time a post-tempo frame is assumed to
// take until one has been measured (a quarter of real time), the share of the wall time the
// preparation is counted to get (below kRenderShare: a margin for a pull the system holds up),
// and the most kept rendered ahead for it.
constexpr std::int64_t kSlowEngineStartFrames = 4096;
constexpr double kAssumedRealTimeShare = 0.25;
constexpr double kPreparationShare = 0.5;
constexpr std::int64_t kMostAheadMilliseconds = 1000;
// An engine that takes more than this share of real time could not also render ahead (a
// thread-sanitizer build, a slow machine): changes then restart it at once, as before.
constexpr double kSlowestEngineToKeepAhead = 0.5;
// Each pull's pace moves the measured one by this share (a pull the system held up stays one
// among many).
constexpr double kPaceWeight = 0.05;
// Candidate takeover frames are this far apart.
constexpr std::int64_t kTakeoverStep = 256;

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
      FFade(2 * static_cast<std::size_t>(FFadeFrames)),
      FInputFade(2 * static_cast<std::size_t>(FFadeFrames)) {
    FProcessor.SetSourceRate(rate);
    for (const std::int32_t n : kOfferedFrames)
        FProcessor.PrepareFrameSize(n);
    FProcessor.PrepareFrameSize(program.VRFFTPoint.load());
    FSink = [this](const std::uint8_t* data, std::uint32_t length) { Collect(data, length); };
    FApplied = Read(program);
    FAsked = FApplied;
    Apply(FApplied);
    FSegment.Ratio = 1.0 + FApplied.Tempo / 100.0;
    FOldSegment = FSegment;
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

namespace {
// The processor's output runs a quarter frame behind its input.
std::int64_t DelayOf(bool enable, std::int32_t n) {
    return enable && ReduceProcessor::IsValidFrameSize(n) ? n / 4 : 0;
}
bool PassesThrough(double key, double tempo) {
    return key == 0.0 && tempo == 0.0;
}
// Frame i of a linear cross-fade `length` frames long: the new `frame` over the `old` one.
void FadeFrame(std::int16_t* frame, const std::int16_t* old, std::int64_t i, std::int64_t length) {
    const double w = (static_cast<double>(i) + 0.5) / static_cast<double>(length);
    for (int c = 0; c < 2; ++c) {
        const double v = old[c] * (1.0 - w) + frame[c] * w;
        frame[c] = static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
    }
}
// The processor's frame grid (counted from post-tempo frame 0) at its hop of 3N/4: the point
// early enough that the frame holding `at` and the one before it are whole.
std::int64_t GridStartBefore(std::int64_t at, std::int32_t n) {
    const std::int64_t hop = 3 * static_cast<std::int64_t>(n) / 4;
    return std::max<std::int64_t>(0, at - 5 * static_cast<std::int64_t>(n) / 4) / hop * hop;
}
} // namespace

std::int64_t LiveRender::Delay() const {
    return DelayOf(FApplied.Enable, FApplied.N);
}

std::int64_t LiveRender::Segment::SourceAt(std::int64_t t) const {
    const double at = static_cast<double>(Source) + static_cast<double>(t - Start) * Ratio;
    return std::max<std::int64_t>(0, std::llround(at));
}

std::int64_t LiveRender::SourceAt(std::int64_t t) const {
    return (t < FSegment.Start ? FOldSegment : FSegment).SourceAt(t);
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
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(kRenderShare * static_cast<double>(frames) /
                                          static_cast<double>(FRate)));
    RenderAhead(frames, deadline);
    ReadAhead(kReadAheadPerFrameAsked * frames, deadline);
    CrossFade(frames);
    std::int64_t n = std::min(frames, FOut.Size());
    if (FFadeLength > 0)
        n = std::min(n, FFadeAt - FOut.Begin()); // not past a takeover yet to be faded in
    if (n > 0) {
        Handout& h = FHandouts[FHandoutCount.load(std::memory_order_relaxed) % FHandouts.size()];
        h.Out.store(FHandedOut, std::memory_order_relaxed);
        h.Source.store(SourceAt(FOut.Begin()), std::memory_order_relaxed);
        h.Ratio.store((FOut.Begin() < FSegment.Start ? FOldSegment : FSegment).Ratio,
                      std::memory_order_relaxed);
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

std::int64_t LiveRender::Segment::Crossing(std::int64_t from, std::int64_t b) const {
    if (SourceAt(from) >= b)
        return -1;
    auto t = Start + static_cast<std::int64_t>(std::ceil(static_cast<double>(b - Source) / Ratio));
    t = std::max(t, from + 1);
    while (t > from + 1 && SourceAt(t - 1) >= b)
        --t;
    while (SourceAt(t) < b)
        ++t;
    return t;
}

std::int64_t LiveRender::Crossing(std::int64_t from, std::int64_t b) const {
    if (from < FSegment.Start) {
        // The old rendering plays up to a pending takeover: a crossing there counts; past
        // it, the new rendering's (a takeover at or beyond B, as after a seek, plays on).
        const std::int64_t t = FOldSegment.Crossing(from, b);
        if (t >= 0 && t <= FSegment.Start)
            return t;
        if (FSegment.SourceAt(FSegment.Start) >= b)
            return -1;
        from = FSegment.Start;
    }
    return FSegment.Crossing(from, b);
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
        const auto need = static_cast<std::int64_t>(std::ceil(5.0 * n / 4 * FSegment.Ratio));
        from = std::max<std::int64_t>(0, a - need) / hop * hop;
    }
    const bool passThrough = PassesThrough(FApplied.Key, FApplied.Tempo);
    if (FApplied.HighQuality && !passThrough && KeepsAhead()) {
        // The seam comes now: the standard engine bridges it, the high-quality one follows.
        FApplied.HighQuality = false;
        Apply(FApplied);
        TuneTempoStream(FTempo, FParams);
        FHighQualityToFollow = true;
    }
    const std::int64_t preroll = passThrough ? 0 : std::min(kTempoPrerollFrames, from);
    const std::int64_t start = at - std::llround(static_cast<double>(a - from) / FSegment.Ratio);
    FSegment.Start = at;
    FSegment.Source = a;
    FOldSegment = FSegment;
    FFadeAt = at;
    FSkip = std::llround(static_cast<double>(preroll) / FSegment.Ratio);
    FTempoOut.Reset(start);
    FInputFadeLength = 0;
    FEnd = -1;
    if (!BASS_ChannelSetPosition(FTempo, static_cast<QWORD>(from - preroll) * 4, BASS_POS_BYTE)) {
        FEnd = at;
        FSkip = 0;
    }
    RestartAt(start, delay, at);
}

void LiveRender::CheckChanges() {
    // A takeover about to be faded in is waited for; what came meanwhile is taken then, the
    // latest values only. One further ahead (the high-quality engine's, after a bridge) gives
    // way to a new change.
    if (FOut.Begin() < FLastChange && FLastChange - FOut.Begin() < 2 * FFadeFrames)
        return;
    const std::uint32_t seeks = FSeekRequests.load(std::memory_order_acquire);
    const Settings now = Read(FProgram);
    if (seeks != FSeeksSeen) {
        if (Take(now, true, FSeekFrame.load(std::memory_order_relaxed)))
            FSeeksSeen = seeks;
        return;
    }
    // A drag is followed, not replayed: one rendering per gap, with the latest values.
    if (!(now == FAsked) && FOut.Begin() - FTakenAt >= FMinGapFrames) {
        Take(now, false, 0);
        return;
    }
    // The bridge has got far enough ahead: the high-quality engine is prepared to take over
    // where it ends.
    if (FHighQualityToFollow && FOut.Begin() >= FLastChange &&
        FOut.Size() >= AheadFrames() + FFadeFrames) {
        FHighQualityToFollow = false;
        ReRender(FAsked, false, 0);
    }
}

bool LiveRender::Take(const Settings& now, bool seek, std::int64_t seekFrame) {
    // A retune of the high-quality engine is rendered by the standard engine at once (the
    // bridge) and by the high-quality one from where it can be ready. While the bridge plays,
    // other changes are taken at once on it; one while the high-quality takeover is still
    // ahead drops that takeover and bridges again.
    const bool pending = FOut.Begin() < FLastChange;
    const bool retune = seek || pending || now.Key != FApplied.Key || now.Tempo != FApplied.Tempo ||
                        now.HighQuality != (FApplied.HighQuality || FHighQualityToFollow);
    const bool bridge = now.HighQuality && !PassesThrough(now.Key, now.Tempo) && KeepsAhead() &&
                        (retune || FHighQualityToFollow);
    if (pending && !bridge)
        return false; // waited for: taken when the takeover is reached
    FAsked = now;
    FTakenAt = FOut.Begin();
    FHighQualityToFollow = bridge;
    Settings render = now;
    if (bridge)
        render.HighQuality = false;
    if (seek || pending || !(render == FApplied))
        ReRender(render, seek, seekFrame);
    return true;
}

void LiveRender::ReRender(const Settings& s, bool seek, std::int64_t seekFrame) {
    const bool passThrough = PassesThrough(s.Key, s.Tempo);
    // The engine does not run while key and tempo are 0: its choice alone changes nothing.
    const bool engineChanged = s.HighQuality != FApplied.HighQuality && !passThrough;
    const bool retuned =
        seek || engineChanged || s.Key != FApplied.Key || s.Tempo != FApplied.Tempo;
    const std::int64_t at = retuned ? TakeoverFrame(s) : FOut.Begin();
    const bool retune = retuned || at < FTempoOut.Begin() || at > FTempoOut.End();
    // What would have played from `at` on fades out under the new rendering.
    FFadeAt = at;
    FFadeLength = std::min(FFadeFrames, FOut.End() - at);
    FOut.CopyOut(at, FFade.data(), FFadeLength);
    const std::int64_t source = seek ? seekFrame : SourceAt(at);
    FApplied = s;
    Apply(s);
    if (retune) {
        TuneTempoStream(FTempo, FParams);
        const std::int64_t preroll = passThrough ? 0 : std::min(kTempoPrerollFrames, source);
        FOldSegment = FSegment; // still heard up to `at`
        FSegment = {at, source, 1.0 + s.Tempo / 100.0};
        FSkip = std::llround(static_cast<double>(preroll) / FSegment.Ratio);
        // The processor's input meets the new rendering in a fade too, not a step.
        FInputFadeAt = at;
        FInputFadeLength = DelayOf(s.Enable, s.N) > 0
                               ? std::clamp<std::int64_t>(FTempoOut.End() - at, 0, FFadeFrames)
                               : 0;
        FTempoOut.CopyOut(at, FInputFade.data(), FInputFadeLength);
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
        from = GridStartBefore(at, s.N);
        while (from < FTempoOut.Begin())
            from += hop;
        from = std::min(from, at);
    }
    RestartAt(from, delay, at);
}

LiveRender::RetuneCost LiveRender::CostOfRetune(const Settings& s, std::int64_t at) const {
    RetuneCost cost;
    // The tempo stage is pulled a block at a time.
    cost.Work = kBlockFrames + FFadeFrames;
    if (!PassesThrough(s.Key, s.Tempo))
        cost.Work +=
            kSlowEngineStartFrames +
            std::llround(static_cast<double>(kTempoPrerollFrames) / (1.0 + s.Tempo / 100.0));
    const std::int64_t delay = DelayOf(s.Enable, s.N);
    if (delay > 0) {
        // The processor restarts on its grid before `at` (as ReRender does), and a hop's
        // output ends `delay` before the input it took: the hops up to the one holding the
        // fade's end are needed, and their output covers that much beyond `at`.
        const std::int64_t hop = 3 * static_cast<std::int64_t>(s.N) / 4;
        const std::int64_t from = GridStartBefore(at, s.N);
        const std::int64_t hops = (at + FFadeFrames + delay - from + hop - 1) / hop;
        const std::int64_t input = from + hops * hop - at;
        cost.Work += input;
        cost.Covered = input - delay;
    }
    return cost;
}

double LiveRender::Pace() const {
    // Wall frames a post-tempo frame of the engine is counted to take while the old rendering
    // plays on: at its measured speed, with a share of the time for the rest.
    const double seconds = FSecondsPerFrame > 0.0
                               ? FSecondsPerFrame
                               : kAssumedRealTimeShare / static_cast<double>(FRate);
    return seconds * static_cast<double>(FRate) / kPreparationShare;
}

bool LiveRender::KeepsAhead() const {
    return FSecondsPerFrame * static_cast<double>(FRate) <= kSlowestEngineToKeepAhead;
}

std::int64_t LiveRender::AheadFrames() const {
    if (!(FApplied.HighQuality || FHighQualityToFollow) || !KeepsAhead())
        return 0;
    // Enough for the costliest takeover at the frame length in force: the processor's part of
    // the work at its worst (a whole hop past the fade's end), and the hop after it.
    const std::int64_t delay = Delay();
    const std::int64_t hop = delay > 0 ? 3 * static_cast<std::int64_t>(FApplied.N) / 4 : 0;
    Settings unreduced = FApplied;
    unreduced.Enable = false;
    const std::int64_t work = CostOfRetune(unreduced, 0).Work + delay + 2 * hop;
    return std::min<std::int64_t>(std::llround(static_cast<double>(work) * Pace()) + FFadeFrames,
                                  FRate * kMostAheadMilliseconds / 1000);
}

std::int64_t LiveRender::TakeoverFrame(const Settings& s) const {
    const std::int64_t begin = FOut.Begin();
    if (!s.HighQuality || PassesThrough(s.Key, s.Tempo))
        return begin;
    // The first frame late enough that the engine's work is done by the time it is heard;
    // where the first hop of the new rendering would end before the engine could make the
    // next one, that one is counted too. The old rendering plays until then.
    const double pace = Pace();
    const std::int64_t hop =
        DelayOf(s.Enable, s.N) > 0 ? 3 * static_cast<std::int64_t>(s.N) / 4 : 0;
    const std::int64_t last = FOut.End() - FFadeFrames;
    for (std::int64_t at = begin; at <= last; at += kTakeoverStep) {
        const RetuneCost cost = CostOfRetune(s, at);
        const bool nextHopToo = static_cast<double>(cost.Covered) < static_cast<double>(hop) * pace;
        const std::int64_t work = cost.Work + (nextHopToo ? hop : 0);
        if (static_cast<double>(at - begin) >= static_cast<double>(work) * pace)
            return at;
    }
    return std::max(begin, last);
}

void LiveRender::RestartAt(std::int64_t fed, std::int64_t delay, std::int64_t at) {
    FProcessor.RequestEmptyQueues();
    FFed = fed;
    FProduced = fed - delay;
    FKeepFrom = at;
    // What the old rendering still plays before `at` stays.
    FOut.Truncate(at);
    FLastChange = at;
    FLastChangeShown.store(at, std::memory_order_relaxed);
    FReRenders.fetch_add(1, std::memory_order_relaxed);
}

void LiveRender::RenderAhead(std::int64_t frames, Deadline deadline) {
    const std::int64_t target = frames + FFadeFrames + AheadFrames();
    // The engine's work is spread over the calls, up to the deadline in each; feeding the
    // processor what the tempo stage gave is quick.
    for (int step = 0; step < kMaxStepsPerCall && FOut.Size() < target && !AllRendered(); ++step) {
        if (FFed < FTempoOut.End() || FEnd >= 0) {
            if (!RenderStep())
                return;
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline || !PullTempo(kAheadPullFrames))
            return;
    }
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

void LiveRender::ReadAhead(std::int64_t budget, Deadline deadline) {
    // The processor takes a whole hop of post-tempo audio at once, and a high-quality engine
    // needs several times the processor's time for it; rendered only when the processor asks,
    // that work would come in one burst longer than the lead ahead of the device. Read ahead a
    // little each call instead, so the audio is there when asked for.
    const std::int64_t target =
        FFed + (Delay() > 0 ? 3 * static_cast<std::int64_t>(FApplied.N) / 4 : 0) + kBlockFrames;
    while (budget > 0 && FEnd < 0 && FTempoOut.End() < target &&
           std::chrono::steady_clock::now() < deadline) {
        const std::int64_t frames = std::min(budget, kAheadPullFrames);
        budget -= frames;
        if (!PullTempo(frames))
            return;
    }
}

bool LiveRender::PullTempo(std::int64_t frames) {
    const auto began = std::chrono::steady_clock::now();
    const DWORD got = FTempoReader.read(FBlock.data(), static_cast<DWORD>(frames * 4));
    if (FApplied.HighQuality && !PassesThrough(FApplied.Key, FApplied.Tempo) && got > 0 &&
        got != static_cast<DWORD>(-1)) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() /
            static_cast<double>(got / 4);
        FSecondsPerFrame = FSecondsPerFrame > 0.0
                               ? FSecondsPerFrame + kPaceWeight * (seconds - FSecondsPerFrame)
                               : seconds;
    }
    if (got == static_cast<DWORD>(-1)) {
        FEnd = FTempoOut.End();
        return true;
    }
    std::int64_t count = static_cast<std::int64_t>(got / 4);
    if (count == 0)
        return false;
    const std::int64_t skip = std::min(FSkip, count);
    FSkip -= skip;
    std::int16_t* pushed = FBlock.data() + 2 * skip;
    for (std::int64_t t = std::max(FTempoOut.End(), FInputFadeAt);
         t < std::min(FTempoOut.End() + count - skip, FInputFadeAt + FInputFadeLength); ++t) {
        const std::int64_t i = t - FInputFadeAt;
        FadeFrame(pushed + 2 * (t - FTempoOut.End()), &FInputFade[static_cast<std::size_t>(2 * i)],
                  i, FInputFadeLength);
    }
    FTempoOut.Push(pushed, count - skip);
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

void LiveRender::CrossFade(std::int64_t frames) {
    if (FFadeLength == 0)
        return;
    const std::int64_t at = FFadeAt;
    const std::int64_t ready = FOut.End() - at;
    if (ready < FFadeLength && FOut.Begin() + frames <= at && !AllRendered())
        return;
    const std::int64_t n = std::min(FFadeLength, ready);
    for (std::int64_t i = 0; i < n; ++i)
        FadeFrame(FOut.Frame(at + i), &FFade[static_cast<std::size_t>(2 * i)], i, FFadeLength);
    FFadeLength = 0;
}

} // namespace corvanel
