// The high-quality engine: a phase vocoder with finer frequency resolution, several times the
// standard engine's processor time. Channels are processed together (as mid and side), so
// what both channels share goes through as one signal: the reduction relies on it cancelling
// in left - right.
//
// The stretcher only stretches; the key comes from resampling, before it when the key goes up
// (its input shrinks) and after it when the key goes down, so it analyses the fewest frames.
// The library's own resampling in real-time mode recomputes its filter for every sample and
// took a sixth of the engine's time.
//
// The stretcher smears a transient back over its window; the output is held to the input's
// loudness around the same place (audio/internal/PreEchoGate.h).
#include "audio/internal/PitchResampler.h"
#include "audio/internal/PreEchoGate.h"
#include "audio/internal/StretchEngine.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvanel::audio {

namespace {

using RubberBand::RubberBandStretcher;

// The most frames handed to the stretcher or taken from it at once.
constexpr size_t kBlock = 1024;

// How far ahead of where the input puts it the stretcher may place an event, fitted above the
// earliest onsets measured on click tracks (1 % of a click's energy): 1.6 ms at time ratio 1.19
// (key +3), 2.2 ms at 1.25 (tempo -20 %), 3.8 ms at 1.5, 7.2 ms at 2 (tempo -50 %), 22 ms at 3
// (key +7, tempo -50 %), and on the fast side 1.2 ms at 2/3 and 6 ms at 1/3 (key -7, tempo
// +100 %).
double LeadOfEvents(double timeRatio) {
    const double octaves = std::log2(timeRatio);
    return 0.002 + (timeRatio > 1.0 ? 0.009 : 0.002) * octaves * octaves;
}

// Single threaded: the tempo stream's caller is the one thread it may use. The stretcher is
// never asked to transpose, so its pitch and formant options have nothing to act on (formant
// preservation, tried when it did transpose, raised the energy off a transposed triad's
// partials from about -70 dB to about -40 dB).
constexpr RubberBandStretcher::Options kOptions =
    RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFiner |
    RubberBandStretcher::OptionThreadingNever | RubberBandStretcher::OptionChannelsTogether;

class RubberBandEngine final : public StretchEngine {
  public:
    explicit RubberBandEngine(bool limitPreEcho) : limitPreEcho_(limitPreEcho) {}

    void prepare(uint32_t rate, uint32_t chans) override {
        chans_ = chans;
        stretcher_ = std::make_unique<RubberBandStretcher>(rate, chans, kOptions);
        stretcher_->setMaxProcessSize(kBlock);
        before_.prepare(chans, kBlock);
        after_.prepare(chans, kBlock);
        resampled_.resize(kBlock * chans);
        stretched_.resize(kBlock * chans);
        gate_.prepare(rate, chans);
        gateIn_.resize(kBlock * chans);
        planes_.assign(chans, std::vector<float>(kBlock));
        inPlanes_.assign(chans, std::vector<float>(kBlock));
        inPointers_.resize(chans);
        for (uint32_t c = 0; c < chans; ++c)
            inPointers_[c] = inPlanes_[c].data();
        pointers_.resize(chans);
        for (uint32_t c = 0; c < chans; ++c)
            pointers_[c] = planes_[c].data();
        output_.reserve(8 * kBlock * chans);
        reset();
    }

    void setTempoAndPitch(float tempoPercent, float semitones) override {
        speed_ = 1.0 + static_cast<double>(tempoPercent) / 100.0;
        const double pitch = std::pow(2.0, static_cast<double>(semitones) / 12.0);
        // Either way round the stretcher lengthens by pitch / speed and the resampling
        // shortens by the pitch.
        stretcher_->setTimeRatio(pitch / speed_);
        gate_.setLookahead(LeadOfEvents(pitch / speed_));
        // Input already in the stretcher comes out at the new ratio, so events no longer land
        // where the positions given to the gate say (17 ms off after -20 % to +20 %). The
        // tempo stream's users seek at a change, which resets.
        if (padded_)
            gate_.standAside();
        before_.setRatio(pitch > 1.0 ? 1.0 / pitch : 1.0);
        after_.setRatio(pitch < 1.0 ? 1.0 / pitch : 1.0);
    }

    size_t latency() const override {
        return stretcher_->getStartDelay() + (limitPreEcho_ ? gate_.delay() : 0);
    }

    void put(const float* interleaved, size_t frames) override {
        if (!padded_) {
            // Padding the start and dropping the delay (both for the settings now in force)
            // aligns the first output frame with the first input frame.
            padded_ = true;
            stretch(nullptr, stretcher_->getPreferredStartPad());
            toDrop_ = stretcher_->getStartDelay();
        }
        gate_.input(interleaved, frames, owed_, 1.0 / speed_);
        feed(interleaved, frames);
        owed_ += static_cast<double>(frames) / speed_;
    }

    void finish() override {
        if (finished_)
            return;
        finished_ = true;
        gate_.endInput(owed_);
        const auto owed = static_cast<uint64_t>(std::llround(owed_));
        // Silence pushes out what the stretcher holds; a bound keeps a fault from looping.
        for (int i = 0; made_ < owed && i < 10000; ++i)
            feed(nullptr, kBlock);
        if (limitPreEcho_) {
            const size_t old = output_.size();
            output_.resize(old + gate_.delay() * chans_);
            const size_t got = gate_.finish(owed, output_.data() + old);
            output_.resize(old + got * chans_);
            given_ += got;
        }
        if (given_ > owed) {
            const size_t extra = static_cast<size_t>(given_ - owed);
            const size_t keep = output_.size() - std::min(output_.size(), extra * chans_);
            output_.resize(std::max(keep, read_));
            given_ = owed;
        }
    }

    size_t ready() const override { return (output_.size() - read_) / chans_; }

    size_t take(float* interleaved, size_t frames) override {
        const size_t n = std::min(frames, ready());
        std::copy_n(output_.begin() + static_cast<std::ptrdiff_t>(read_), n * chans_, interleaved);
        read_ += n * chans_;
        if (read_ == output_.size()) {
            output_.clear();
            read_ = 0;
        }
        return n;
    }

    void reset() override {
        stretcher_->reset();
        before_.reset();
        after_.reset();
        gate_.reset();
        output_.clear();
        read_ = 0;
        owed_ = 0.0;
        given_ = 0;
        made_ = 0;
        pending_ = 0;
        finished_ = false;
        padded_ = false;
        toDrop_ = 0;
    }

  private:
    // Null input: silence.
    void feed(const float* interleaved, size_t frames) {
        while (frames > 0) {
            const size_t n = std::min(frames, kBlock);
            before_.put(interleaved, n);
            for (;;) {
                const size_t got = before_.take(resampled_.data(), kBlock);
                if (got == 0)
                    break;
                stretch(resampled_.data(), got);
            }
            if (interleaved)
                interleaved += n * chans_;
            frames -= n;
        }
    }

    // Straight into the stretcher; null input: silence.
    // Always whole blocks: the stretcher's output depends on how its input is cut, and
    // playback reads in pieces that follow the calls' timing; this way a song sounds the same
    // in every playback and in its export.
    void stretch(const float* interleaved, size_t frames) {
        while (frames > 0) {
            const size_t n = std::min(frames, kBlock - pending_);
            for (uint32_t c = 0; c < chans_; ++c)
                for (size_t i = 0; i < n; ++i)
                    inPlanes_[c][pending_ + i] = interleaved ? interleaved[i * chans_ + c] : 0.0f;
            pending_ += n;
            if (pending_ == kBlock) {
                stretcher_->process(inPointers_.data(), kBlock, false);
                pending_ = 0;
                drain();
            }
            if (interleaved)
                interleaved += n * chans_;
            frames -= n;
        }
    }

    void drain() {
        for (;;) {
            const int available = stretcher_->available();
            if (available <= 0)
                return;
            const size_t n = std::min(static_cast<size_t>(available), kBlock);
            stretcher_->retrieve(pointers_.data(), n);
            const size_t skip = std::min(n, toDrop_);
            toDrop_ -= skip;
            for (size_t i = skip; i < n; ++i)
                for (uint32_t c = 0; c < chans_; ++c)
                    stretched_[(i - skip) * chans_ + c] = planes_[c][i];
            after_.put(stretched_.data(), n - skip);
            collect();
        }
    }

    // What the resampling after the stretcher can give, through the gate onto the output.
    void collect() {
        if (read_ > 0 && read_ == output_.size()) {
            output_.clear();
            read_ = 0;
        }
        for (;;) {
            const size_t got = after_.take(gateIn_.data(), kBlock);
            made_ += got;
            const size_t old = output_.size();
            if (limitPreEcho_) {
                output_.resize(old + (got + gate_.delay()) * chans_);
                const size_t passed = gate_.pass(gateIn_.data(), got, output_.data() + old);
                output_.resize(old + passed * chans_);
                given_ += passed;
            } else {
                output_.insert(output_.end(), gateIn_.begin(),
                               gateIn_.begin() + static_cast<std::ptrdiff_t>(got * chans_));
                given_ += got;
            }
            if (got < kBlock)
                return;
        }
    }

    uint32_t chans_ = 0;
    std::unique_ptr<RubberBandStretcher> stretcher_;
    PitchResampler before_, after_;
    const bool limitPreEcho_;
    PreEchoGate gate_;
    std::vector<float> resampled_, stretched_, gateIn_; // interleaved, between the stages
    std::vector<std::vector<float>> planes_, inPlanes_; // out of and into the stretcher
    std::vector<float*> pointers_, inPointers_;
    size_t pending_ = 0;        // frames in inPlanes_ not yet handed to the stretcher
    std::vector<float> output_; // interleaved, from read_ on not yet taken
    size_t read_ = 0;
    size_t toDrop_ = 0;
    double speed_ = 1.0;
    double owed_ = 0.0;  // output frames the input given so far stands for
    uint64_t made_ = 0;  // frames out of the stretcher and resampling since the reset
    uint64_t given_ = 0; // output frames put in output_ since the reset
    bool finished_ = false;
    bool padded_ = false;
};

} // namespace

std::unique_ptr<StretchEngine> makeHighQualityEngine(uint32_t rate, uint32_t chans,
                                                     bool limitPreEcho) {
    auto engine = std::make_unique<RubberBandEngine>(limitPreEcho);
    engine->prepare(rate, chans);
    return engine;
}

} // namespace corvanel::audio
