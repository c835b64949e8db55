#include "audio/internal/PitchResampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvanel::audio {

namespace {

// Kaiser-windowed sinc, 24 zero crossings either side at full band: about 80 dB of stopband
// with a transition a fifth of the band wide, centred on the cutoff.
constexpr double kZeroCrossings = 24.0;
constexpr double kBeta = 7.857;
// The cutoff as a share of the lower of the two Nyquist frequencies: what lies above is
// removed before it could fold back.
constexpr double kCutoff = 0.9;
// Fractional positions tabled; between two the taps are interpolated.
constexpr int kPhases = 256;
constexpr double kMinRatio = 1.0 / 32.0, kMaxRatio = 32.0;
constexpr size_t kLanes = 8;

int HalfWidth(double ratio) {
    return static_cast<int>(std::ceil(kZeroCrossings / (std::min(1.0, ratio) * kCutoff)));
}

size_t Width(int half) {
    return (2 * static_cast<size_t>(half) + kLanes - 1) / kLanes * kLanes;
}

// The history always kept: what the widest filter reaches back to.
const int kMaxHalf = HalfWidth(kMinRatio);

double BesselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50 && term > 1e-12 * sum; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// In lanes the compiler turns into vector instructions.
float Dot(const float* a, const float* b, size_t n) {
    float lanes[kLanes] = {};
    for (size_t j = 0; j < n; j += kLanes)
        for (size_t k = 0; k < kLanes; ++k)
            lanes[k] += a[j + k] * b[j + k];
    float sum = 0.0f;
    for (float lane : lanes)
        sum += lane;
    return sum;
}

} // namespace

void PitchResampler::prepare(uint32_t chans, size_t maxPutFrames) {
    chans_ = chans;
    // Room for ratios down to 1/2: keys up to an octave.
    const size_t width = Width(HalfWidth(0.5));
    phases_.reserve(static_cast<size_t>(kPhases + 1) * width);
    steps_.reserve(static_cast<size_t>(kPhases) * width);
    history_.resize(chans);
    for (auto& h : history_)
        h.reserve(Width(kMaxHalf) + static_cast<size_t>(kMaxHalf) + maxPutFrames + 2);
    ratio_ = 0.0;
    setRatio(1.0);
    reset();
}

void PitchResampler::setRatio(double ratio) {
    ratio = std::clamp(ratio, kMinRatio, kMaxRatio);
    if (ratio == ratio_)
        return;
    ratio_ = ratio;
    step_ = 1.0 / ratio;
    const double cutoff = std::min(1.0, ratio) * kCutoff;
    half_ = HalfWidth(ratio);
    width_ = Width(half_);
    phases_.assign(static_cast<size_t>(kPhases + 1) * width_, 0.0f);
    const double norm = BesselI0(kBeta);
    for (int p = 0; p <= kPhases; ++p) {
        float* row = phases_.data() + static_cast<size_t>(p) * width_;
        double sum = 0.0;
        for (int j = 0; j < 2 * half_; ++j) {
            // Distance of this tap's input frame from the output instant.
            const double x = j - half_ + 1 - static_cast<double>(p) / kPhases;
            const double edge = x / half_;
            const double window =
                std::abs(edge) >= 1.0 ? 0.0 : BesselI0(kBeta * std::sqrt(1.0 - edge * edge)) / norm;
            const double arg = std::numbers::pi * cutoff * x;
            const double tap = (arg == 0.0 ? 1.0 : std::sin(arg) / arg) * window;
            row[j] = static_cast<float>(tap);
            sum += tap;
        }
        // Unity gain at every position: no ripple at the rate the position drifts.
        for (int j = 0; j < 2 * half_; ++j)
            row[j] = static_cast<float>(row[j] / sum);
    }
    steps_.resize(static_cast<size_t>(kPhases) * width_);
    for (size_t i = 0; i < steps_.size(); ++i)
        steps_[i] = phases_[i + width_] - phases_[i];
}

void PitchResampler::reset() {
    // A silent lead lets the first output frames reach back before the first input frame.
    for (auto& h : history_)
        h.assign(static_cast<size_t>(kMaxHalf), 0.0f);
    start_ = -kMaxHalf;
    at_ = 0;
    frac_ = 0.0;
}

void PitchResampler::put(const float* interleaved, size_t frames) {
    for (uint32_t c = 0; c < chans_; ++c) {
        auto& h = history_[c];
        const size_t old = h.size();
        h.resize(old + frames, 0.0f);
        if (interleaved)
            for (size_t i = 0; i < frames; ++i)
                h[old + i] = interleaved[i * chans_ + c];
    }
}

size_t PitchResampler::take(float* interleaved, size_t capacity) {
    const int64_t end = start_ + static_cast<int64_t>(history_[0].size());
    size_t n = 0;
    for (; n < capacity; ++n) {
        float* out = interleaved + n * chans_;
        if (ratio_ == 1.0 && frac_ == 0.0) {
            if (at_ >= end)
                break;
            for (uint32_t c = 0; c < chans_; ++c)
                out[c] = history_[c][static_cast<size_t>(at_ - start_)];
            ++at_;
            continue;
        }
        const int64_t first = at_ - half_ + 1;
        if (first + static_cast<int64_t>(width_) > end)
            break;
        const double position = frac_ * kPhases;
        const auto phase =
            std::min(static_cast<size_t>(position), static_cast<size_t>(kPhases - 1));
        const auto blend = static_cast<float>(position - static_cast<double>(phase));
        const float* taps = phases_.data() + phase * width_;
        const float* change = steps_.data() + phase * width_;
        for (uint32_t c = 0; c < chans_; ++c) {
            const float* in = history_[c].data() + (first - start_);
            out[c] = Dot(taps, in, width_) + blend * Dot(change, in, width_);
        }
        frac_ += step_;
        const double whole = std::floor(frac_);
        at_ += static_cast<int64_t>(whole);
        frac_ -= whole;
    }
    compact();
    return n;
}

void PitchResampler::compact() {
    const int64_t keepFrom = at_ - kMaxHalf;
    if (keepFrom <= start_)
        return;
    const auto drop = std::min(static_cast<size_t>(keepFrom - start_), history_[0].size());
    for (auto& h : history_)
        h.erase(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(drop));
    start_ += static_cast<int64_t>(drop);
}

} // namespace corvanel::audio
