// A key and tempo engine behind the tempo stream: interleaved float samples in, the same
// number of channels out, played faster or slower and transposed.
//
// Units: tempo in percent (0 = unchanged, 100 = twice as fast), pitch in semitones. Frames are
// samples of every channel at one instant. The output is aligned with the input: its first
// frame is the first input frame's, and after finish() the engine has given
// round(sum of input frames / speed) frames, speed being the one in force when each frame went
// in. latency() tells how many output frames the engine holds back before any come out.
//
// Threads: one user at a time (the tempo stream's render lock). prepare() allocates; the other
// calls allocate nothing in the steady state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace corvanel::audio {

class StretchEngine {
  public:
    virtual ~StretchEngine() = default;

    virtual void prepare(uint32_t rate, uint32_t chans) = 0;
    virtual void setTempoAndPitch(float tempoPercent, float semitones) = 0;
    virtual size_t latency() const = 0;
    virtual void put(const float* interleaved, size_t frames) = 0;
    // The input has ended: what the engine holds comes out.
    virtual void finish() = 0;
    virtual size_t ready() const = 0;
    // Up to `frames` ready frames; returns how many.
    virtual size_t take(float* interleaved, size_t frames) = 0;
    // Forgets all input and output, keeps tempo and pitch; the next input starts aligned.
    virtual void reset() = 0;
};

// The tempo stream's engines, by BASS_ATTRIB_TEMPO_ENGINE value; both prepared.
std::unique_ptr<StretchEngine> makeStandardEngine(uint32_t rate, uint32_t chans);
// limitPreEcho off only to measure what the limit does.
std::unique_ptr<StretchEngine> makeHighQualityEngine(uint32_t rate, uint32_t chans,
                                                     bool limitPreEcho = true);

} // namespace corvanel::audio
