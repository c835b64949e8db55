// Band-limited resampling for the high-quality key engine: a stream of interleaved float
// frames comes out with `ratio` times as many frames, so its pitch and tempo both move by
// 1 / ratio. Timing is kept: output frame k stands for input time k / ratio, the first output
// frame for the first input frame. The ratio may change between calls.
//
// At ratio 1 after a reset the frames pass through untouched.
//
// Threads: one user at a time. prepare() allocates; setRatio() only below 1/2 (a key more
// than an octave up) and lower than any ratio before; put() and take() never while take() is
// called after each put() until it gives nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvanel::audio {

class PitchResampler {
  public:
    // The most frames one put() may hand over.
    void prepare(uint32_t chans, size_t maxPutFrames);
    // Output frames per input frame, from 1/32 to 32.
    void setRatio(double ratio);
    // Forgets all input; the next frame put is input time 0 again.
    void reset();
    // Null input: silence.
    void put(const float* interleaved, size_t frames);
    // Up to `capacity` frames for which enough input has come; returns how many.
    size_t take(float* interleaved, size_t capacity);

  private:
    void compact();

    uint32_t chans_ = 0;
    double ratio_ = 1.0, step_ = 1.0;         // step: input frames per output frame
    int half_ = 0;                            // taps before the output instant, itself included
    size_t width_ = 0;                        // taps in all, a multiple of 8
    std::vector<float> phases_;               // per tabled position, width_ taps
    std::vector<float> steps_;                // per tabled position, the change to the next one's
    std::vector<std::vector<float>> history_; // per channel, input from frame start_ on
    int64_t start_ = 0; // input frame of history_'s first frame (negative: the silent lead)
    int64_t at_ = 0;    // input frame at or before the next output instant
    double frac_ = 0.0; // and how far past it
};

} // namespace corvanel::audio
