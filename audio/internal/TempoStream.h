// A tempo and pitch stream on a decoding source: the source's rate and channels.
// Tempo in percent (0 = unchanged), pitch in semitones (0 = unchanged); both may change while
// data flows. With both at 0 the source's samples pass through untouched (bit-exact).
// BASS_ATTRIB_TEMPO_ENGINE chooses the engine (audio/internal/StretchEngine.h); a change drops
// what the old engine held (a player renders anew from the source position it needs). Both
// engines are made with the stream, so a change allocates nothing. The output is aligned with
// the source and, at the end, as long as the source played at the tempo in force.
//
// Position and length are the source's (bytes of the source stream); seeking seeks the source.
// Threads: as Channel. Attributes are atomics taken up at the next rendered block.
#pragma once

#include "audio/internal/Channel.h"

#include <atomic>
#include <memory>
#include <vector>

namespace corvanel::audio {

class StretchEngine;

class TempoStream final : public Channel {
  public:
    TempoStream(std::shared_ptr<Channel> source, uint32_t flags);
    ~TempoStream() override;

    bool length(int64_t& bytes) override;
    bool setAttribute(uint32_t attrib, float value) override;
    bool getAttribute(uint32_t attrib, float& value) override;

  protected:
    int64_t produce(uint8_t* out, size_t bytes) override;
    bool seekLocked(int64_t bytes) override;
    int64_t decodedPosition() const override;
    bool positionIsRendered() const override { return false; }
    void closeLocked() override;

  private:
    bool applySettings(); // true: pass the source through
    size_t takeProcessed(uint8_t* out, size_t frames);

    std::shared_ptr<Channel> source_;           // empty once the stream is freed
    std::unique_ptr<StretchEngine> engines_[2]; // by BASS_ATTRIB_TEMPO_ENGINE value
    StretchEngine* engine_ = nullptr;           // the chosen one, changed under the render lock
    std::atomic<int> engineKind_{BASS_TEMPO_ENGINE_STANDARD};
    std::atomic<float> tempo_{0.0f};
    std::atomic<float> pitch_{0.0f};
    float appliedTempo_ = 0.0f, appliedPitch_ = 0.0f;
    bool engineFed_ = false;
    bool flushed_ = false;
    std::vector<uint8_t> input_;
    std::vector<float> samples_;
};

} // namespace corvanel::audio
