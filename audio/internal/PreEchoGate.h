// Holds a stretcher's output to the loudness of what it was made from. A phase vocoder smears
// a transient back over its window, heard as a soft swell before a drum hit in a quiet
// passage; here the output's short-time energy may exceed the input's around the same place
// by an allowance and no more. The input counts from as far ahead as the stretcher may place
// an event early, so a transient is never touched, and from tens of milliseconds behind, where
// a louder sound just heard masks what follows it anyway; steady sound is left as it is.
//
// Positions are output frames since the reset: the caller tells where each input frame lands
// and hands the output over in order from frame 0. Output comes out delayed by up to delay()
// frames, the gain interpolated across each short cell so it never steps.
//
// Threads: one user at a time. prepare() allocates; nothing else does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvanel::audio {

class PreEchoGate {
  public:
    void prepare(uint32_t rate, uint32_t chans);
    // Forgets all input and output; the gate acts again.
    void reset();
    // How far ahead the input counts: at least how far the stretcher may place an event ahead
    // of where the input puts it.
    void setLookahead(double seconds);
    // The positions given no longer hold: from the next cell on, the output passes untouched
    // until the reset.
    void standAside() { aside_ = true; }
    // Input frames that land from output position `at` on, `step` output frames apart.
    void input(const float* interleaved, size_t frames, double at, double step);
    // No input lands at or after output position `at`: the reference there is silence.
    void endInput(double at);
    // The most output frames held back.
    size_t delay() const { return 2 * cell_ - 1; }
    // The next output frames; the gated frames now due go to `out` (room for frames + delay()
    // frames), how many is returned.
    size_t pass(const float* interleaved, size_t frames, float* out);
    // The output ends at frame `end`: what is held before it is gated into `out` (room for
    // delay() frames) and the rest dropped; returns how many frames were written.
    size_t finish(uint64_t end, float* out);

  private:
    void landInput(double from, double to, float power);
    float reference(int64_t cell) const;
    float required(int64_t cell, double power, size_t frames) const;
    void emit(const float* frames, size_t count, float from, float to, float* out);

    uint32_t chans_ = 0;
    size_t cell_ = 0; // output frames per cell
    double cellSeconds_ = 0.0;
    int64_t ahead_ = 0;   // cells of input ahead of an output cell that count
    int64_t behind_ = 0;  // and behind it
    float floor_ = 0.0f;  // energy per frame always allowed, summed over the channels
    size_t slotMask_ = 0; // the ring of the input's energy per output cell
    std::vector<float> slotPower_;
    std::vector<int64_t> slotCell_;
    double inputEnd_ = 0.0;
    bool aside_ = false;

    // The input block being summed.
    double blockStart_ = 0.0, blockNext_ = 0.0, blockEnergy_ = 0.0;
    size_t blockFrames_ = 0;

    // The output: the cell held (complete, its gain waiting on the next one's) and the one
    // being filled, interleaved.
    std::vector<float> held_;
    size_t heldFrames_ = 0;
    int64_t outCell_ = 0;       // the cell being filled
    double outEnergy_ = 0.0;    // of the frames of the cell being filled
    float heldRequired_ = 1.0f; // gain the held cell needs
    float priorRequired_ = 1.0f;
    bool holding_ = false;
    uint64_t emitted_ = 0;
};

} // namespace corvanel::audio
