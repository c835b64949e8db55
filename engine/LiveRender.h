// LiveRender: playback rendered on demand, a short way ahead of the device, so that every
// change of the controls is heard at once. It is the stream procedure of the playback stream:
// each call pulls the decoding tempo stream, runs the result through a reduction processor of
// its own and hands out the next frames. Every frame carries its index in the post-tempo
// timeline, and the position in the source that index stands for is kept, so that a change can
// be rendered anew from the frame about to be handed out:
//  - reduction parameters (on/off, mode, inverse, A, P, pan, band, frame length): the processor is
//    restarted on its frame grid, two frames before that point, on the post-tempo audio it
//    already had, so that from that point on it gives exactly what it would have given with
//    the new values from the start;
//  - key, tempo or their engine, and a seek: the tempo stream is moved to the source position of
//    that point (or the sought one) and rendered again from there.
// The old and the new rendering meet in a short linear cross-fade (kFadeMilliseconds). With the
// high-quality engine, retuning takes longer than the lead ahead of the device. A retune is
// then rendered twice: at once by the standard engine (the bridge), which also gets further
// ahead, and by the high-quality engine from where that ends, early enough for the time its
// measured speed asks for, prepared within a share of each call's time; the bridge plays until
// then. The A–B loop is rendered the same way: where the frames handed out reach B in the
// source, the rendering goes back to A (bridged, with the high-quality engine), its tempo
// stage and processor run first over what precedes A, so that from the seam on it is what
// playback at A would have been.
// position, key and tempo carry on across a change; the output is aligned to the source,
// whatever the processor's own delay.
//
// Units: frames of 16-bit stereo at the source's rate; seek targets in source bytes.
// Threads: constructed, sought and destroyed on the chain's thread (the UI thread); Proc and
// Fill on the audio thread. The chain's parameters are read once per call; a change found
// there is rendered at that call (a burst of changes is rendered at most once every
// kMinChangeGapMilliseconds of audio; the values in between are skipped, never queued).
// Destroy only after the playback stream is freed.
#pragma once

#include "base/AudioThread.h"
#include "audio/include/ChannelReader.h"
#include "audio/include/bass.h"
#include "dsp/ReduceParams.h"
#include "dsp/ReduceProcessor.h"
#include "engine/FrameRing.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

namespace corvanel {

class LiveRender {
  public:
    static constexpr std::uint32_t kFadeMilliseconds = 10;
    static constexpr std::uint32_t kMinChangeGapMilliseconds = 20;
    // Source frames the tempo stream runs before the point it is rendered anew from, and whose
    // output is dropped: an engine's first output after a restart is not yet steady.
    static constexpr std::int64_t kTempoPrerollFrames = 4096;
    static constexpr std::uint32_t kLoopCatchMilliseconds = 500;

    // tempo: the decoding tempo stream on the source; program: the parameters the window
    // writes (read, never written); rate: the source's rate.
    LiveRender(HSTREAM tempo, const ReduceParams& program, std::uint32_t rate);
    LiveRender(const LiveRender&) = delete;
    LiveRender& operator=(const LiveRender&) = delete;

    // The stream procedure (user: the LiveRender).
    CORVANEL_AUDIO_THREAD static DWORD Proc(HSTREAM handle, void* buffer, DWORD length, void* user);
    // Up to `frames` frames into out; fewer only at the end, where `ended` is set once nothing
    // is left.
    CORVANEL_AUDIO_THREAD std::int64_t Fill(std::int16_t* out, std::int64_t frames, bool& ended);

    // The next frames handed out play the source from this byte on (after a short fade).
    void Seek(std::uint64_t sourceBytes);

    // From the frame handed out that reaches source byte toBytes, playback goes back to
    // fromBytes, again each time it gets there. A loop whose end was set where playback
    // just was (less than kLoopCatchMilliseconds behind it) goes back at once; otherwise only
    // a crossing counts: played past B (a seek beyond it), the song plays on. toBytes <=
    // fromBytes: no loop.
    void SetLoop(std::uint64_t fromBytes, std::uint64_t toBytes);
    void ClearLoop() { SetLoop(0, 0); }
    // The source byte of the next frame handed out (as of the audio thread's last call).
    std::uint64_t HandedOutBytes() const {
        return static_cast<std::uint64_t>(FHandedOutSource.load(std::memory_order_relaxed)) * 4;
    }

    // Changes rendered so far (a seek and a loop's return count).
    std::uint64_t ReRenders() const { return FReRenders.load(std::memory_order_relaxed); }
    // The post-tempo index of the next frame handed out.
    std::int64_t NextFrame() const { return FOut.Begin(); }
    // The post-tempo frame where the last change took over (cross-fade start). Any thread.
    std::int64_t LastChangeFrame() const {
        return FLastChangeShown.load(std::memory_order_relaxed);
    }
    // The source frame of the output frame `handedOut` (counted from the first frame handed
    // out), as the last calls handed it out; the nearest they tell for one outside them. Any
    // thread.
    std::int64_t SourceFrameOf(std::int64_t handedOut) const;

  private:
    struct Settings {
        bool Enable = false, Inverse = false, HighQuality = false;
        double A = 0, P = 0, Pan = 0, Band1 = 0, Band2 = 0, Key = 0, Tempo = 0;
        std::int32_t N = 0;
        ReduceMode Mode = ReduceMode::Exact;
        bool operator==(const Settings&) const = default;
    };
    static Settings Read(const ReduceParams& params);
    void Apply(const Settings& s);

    // Source frame Source plays at post-tempo frame Start, then Ratio source frames per
    // post-tempo frame.
    struct Segment {
        std::int64_t Start = 0, Source = 0;
        double Ratio = 1.0;
        std::int64_t SourceAt(std::int64_t t) const;
        // The post-tempo frame (after `from`) that reaches source frame b, or -1.
        std::int64_t Crossing(std::int64_t from, std::int64_t b) const;
    };

    void CheckChanges();
    // Takes the values asked for: at once, or with a bridge ahead of the high-quality engine;
    // false when they must wait for a takeover about to come.
    bool Take(const Settings& now, bool seek, std::int64_t seekFrame);
    void ReRender(const Settings& s, bool seek, std::int64_t seekFrame);
    // Where a retune to `s` takes over: the next frame handed out, or later where the engine
    // is slow and there is rendered audio to play meanwhile.
    std::int64_t TakeoverFrame(const Settings& s) const;
    struct RetuneCost {
        std::int64_t Work = 0;    // post-tempo frames pulled before the fade is rendered
        std::int64_t Covered = 0; // frames beyond the takeover that work renders
    };
    RetuneCost CostOfRetune(const Settings& s, std::int64_t at) const;
    // Wall frames a post-tempo frame of the engine is counted to take.
    double Pace() const;
    // Whether the high-quality engine runs fast enough here to keep rendered audio ahead.
    bool KeepsAhead() const;
    // Frames kept rendered beyond what the device asks (0 but with the high-quality engine).
    std::int64_t AheadFrames() const;
    // The post-tempo frame (after `from`) that reaches source frame b, or -1 when the frames
    // from `from` on do not cross it.
    std::int64_t Crossing(std::int64_t from, std::int64_t b) const;
    void LoopBack(std::int64_t a);
    // The processor restarts fed from post-tempo frame `fed` (its output `delay` behind), and
    // what is handed out from `at` on is the new rendering.
    void RestartAt(std::int64_t fed, std::int64_t delay, std::int64_t at);
    std::int64_t HandOut(std::int16_t* out, std::int64_t frames);
    bool RenderStep();
    using Deadline = std::chrono::steady_clock::time_point;
    // Renders on until AheadFrames() more than asked are ready, pulling until the deadline.
    void RenderAhead(std::int64_t frames, Deadline deadline);
    // Up to `frames` post-tempo frames from the tempo stream; false when none came.
    bool PullTempo(std::int64_t frames);
    void ReadAhead(std::int64_t budget, Deadline deadline);
    void Feed(const std::int16_t* frames, std::int64_t count);
    void Collect(const std::uint8_t* data, std::uint32_t length);
    // Applies a pending cross-fade once its frames are rendered, or before `frames` handed
    // out would reach it.
    void CrossFade(std::int64_t frames);
    bool AllRendered() const { return FEnd >= 0 && FOut.End() >= FEnd; }
    std::int64_t Delay() const;
    std::int64_t SourceAt(std::int64_t t) const;

    const HSTREAM FTempo;
    // Pulled every block without the handle registry's lock.
    audio::ChannelReader FTempoReader;
    const ReduceParams& FProgram;
    const std::uint32_t FRate;
    const std::int64_t FFadeFrames, FMinGapFrames;

    ReduceParams FParams;
    ReduceProcessor FProcessor;
    ReduceSink FSink;
    // The values the rendering in force uses, and the latest asked for: they differ while a
    // bridge plays (the standard engine in place of the high-quality one, which is to follow).
    Settings FApplied, FAsked;
    bool FHighQualityToFollow = false;

    // Post-tempo audio (FTempoOut) and the output about to be handed out (FOut), both indexed
    // by post-tempo frame.
    FrameRing FTempoOut, FOut;
    std::int64_t FFed = 0;        // next post-tempo frame for the processor
    std::int64_t FProduced = 0;   // post-tempo frame of the processor's next output frame
    std::int64_t FKeepFrom = 0;   // output before this frame is dropped
    std::int64_t FEnd = -1;       // post-tempo frame where the song ends (-1: not yet known)
    std::int64_t FSkip = 0;       // post-tempo frames of the tempo pre-roll still to drop
    std::int64_t FLastChange = 0; // where a change last took over
    std::atomic<std::int64_t> FLastChangeShown{0};
    std::int64_t FTakenAt = 0; // where the values asked for were last taken
    // The frames from FSegment.Start on; those before it (the old rendering still to play
    // before a deferred takeover) follow FOldSegment.
    Segment FSegment, FOldSegment;
    // Wall seconds per post-tempo frame the high-quality engine took lately (0: not yet seen).
    double FSecondsPerFrame = 0.0;

    std::vector<std::int16_t> FBlock, FFade;
    std::int64_t FFadeLength = 0; // old frames in FFade still to be faded out (0: none)
    std::int64_t FFadeAt = 0;     // the frame FFade's first frame stands for
    // The post-tempo audio a retune replaced from FInputFadeAt on, faded out under the new.
    std::vector<std::int16_t> FInputFade;
    std::int64_t FInputFadeAt = 0, FInputFadeLength = 0;

    // What each of the last calls handed out: from output frame Out on, source frame Source
    // on, Ratio source frames a frame. Written by the audio thread (slot FHandouts % size,
    // then the count), read by any.
    struct Handout {
        std::atomic<std::int64_t> Out{0}, Source{0};
        std::atomic<double> Ratio{1.0};
    };
    std::array<Handout, 32> FHandouts;
    std::atomic<std::uint64_t> FHandoutCount{0};
    std::int64_t FHandedOut = 0;

    std::atomic<std::int64_t> FSeekFrame{0};
    std::atomic<std::uint32_t> FSeekRequests{0};
    std::uint32_t FSeeksSeen = 0;
    std::atomic<std::uint64_t> FReRenders{0};
    // The loop's ends in source frames, packed as one value so a call sees both together.
    std::atomic<std::uint64_t> FLoop{0};
    std::uint64_t FLoopSeen = 0; // the loop as the audio thread last read it
    // The source frame of the next frame handed out, for HandedOutBytes.
    std::atomic<std::int64_t> FHandedOutSource{0};
};

} // namespace corvanel
