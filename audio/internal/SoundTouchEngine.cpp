// The standard engine: time-domain overlap-add, light on the processor.
#include "audio/internal/StretchEngine.h"

#include <soundtouch/SoundTouch.h>

namespace corvanel::audio {

namespace {

class SoundTouchEngine final : public StretchEngine {
  public:
    void prepare(uint32_t rate, uint32_t chans) override {
        touch_.setSampleRate(rate);
        touch_.setChannels(chans);
    }
    void setTempoAndPitch(float tempoPercent, float semitones) override {
        touch_.setTempoChange(tempoPercent);
        touch_.setPitchSemiTones(static_cast<double>(semitones));
    }
    size_t latency() const override {
        const int frames = touch_.getSetting(SETTING_INITIAL_LATENCY);
        return frames > 0 ? static_cast<size_t>(frames) : 0;
    }
    void put(const float* interleaved, size_t frames) override {
        touch_.putSamples(interleaved, static_cast<unsigned>(frames));
    }
    void finish() override { touch_.flush(); }
    size_t ready() const override { return touch_.numSamples(); }
    size_t take(float* interleaved, size_t frames) override {
        return touch_.receiveSamples(interleaved, static_cast<unsigned>(frames));
    }
    void reset() override { touch_.clear(); }

  private:
    mutable soundtouch::SoundTouch touch_; // getSetting is not const
};

} // namespace

std::unique_ptr<StretchEngine> makeStandardEngine(uint32_t rate, uint32_t chans) {
    auto engine = std::make_unique<SoundTouchEngine>();
    engine->prepare(rate, chans);
    return engine;
}

} // namespace corvanel::audio
