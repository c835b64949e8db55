// The standard engine: time-domain overlap-add, light on the processor.
#include "audio/internal/StretchEngine.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <vector>

namespace corvanel::audio {

namespace {

// The engine refuses faster rates. Above it, its windows are set as for this rate: the same
// number of samples, so a shorter time, which still stretches cleanly (352.8 and 384 kHz
// masters).
constexpr uint32_t kStretchRateLimit = 192000;
// Frames of silence stretched once when the engine is made (see prepare).
constexpr size_t kWarmFrames = 16384;

class SoundTouchEngine final : public StretchEngine {
  public:
    void prepare(uint32_t rate, uint32_t chans) override {
        touch_.setSampleRate(std::min(rate, kStretchRateLimit));
        touch_.setChannels(chans);
        // The engine's buffers grow to their working size here, not on the audio thread: a
        // stretch of silence goes through at the slowest tempo and lowest key the window offers
        // and is dropped (clear keeps the storage).
        std::vector<float> silence(kWarmFrames * chans);
        touch_.setTempoChange(-50.0);
        touch_.setPitchSemiTones(-7.0);
        touch_.putSamples(silence.data(), kWarmFrames);
        touch_.setTempoChange(0.0);
        touch_.setPitchSemiTones(0.0);
        touch_.clear();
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
