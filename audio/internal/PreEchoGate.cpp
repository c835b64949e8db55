#include "audio/internal/PreEchoGate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvanel::audio {

namespace {

// A cell is short against the smear (tens of milliseconds) and long enough to hold a
// period of the treble.
constexpr double kCellSeconds = 0.00075;
// Behind: a loud sound masks what follows it for longer than this.
constexpr double kBehindSeconds = 0.06;
// How much louder than its input the output may be: what a stretcher's phase and window
// changes do to steady sound stays far within it.
constexpr float kAllowance = 4.0f; // 6 dB
// Energy per frame and channel always allowed (-90 dB of full scale), so that silence
// against silence is left alone.
constexpr float kFloor = 1e-9f;
// Cells of the input's energy kept: the stretcher's delay in output frames, at the slowest
// tempo with a key up, fits many times over. Should the input run further ahead, the cells it
// would overwrite count as unknown, and unknown means untouched.
constexpr size_t kSlots = 16384;

constexpr float kUnknown = std::numeric_limits<float>::infinity();
constexpr int64_t kNoCell = std::numeric_limits<int64_t>::min();

} // namespace

void PreEchoGate::prepare(uint32_t rate, uint32_t chans) {
    chans_ = chans;
    cell_ = std::max<size_t>(1, static_cast<size_t>(std::lround(rate * kCellSeconds)));
    cellSeconds_ = static_cast<double>(cell_) / rate;
    ahead_ = 1;
    behind_ = std::lround(kBehindSeconds / cellSeconds_);
    floor_ = kFloor * static_cast<float>(chans);
    slotMask_ = kSlots - 1;
    slotPower_.assign(kSlots, 0.0f);
    slotCell_.assign(kSlots, kNoCell);
    held_.assign(2 * cell_ * chans, 0.0f);
    reset();
}

void PreEchoGate::setLookahead(double seconds) {
    ahead_ = std::max<int64_t>(1, std::lround(seconds / cellSeconds_));
}

void PreEchoGate::reset() {
    aside_ = false;
    std::fill(slotCell_.begin(), slotCell_.end(), kNoCell);
    inputEnd_ = std::numeric_limits<double>::infinity();
    blockStart_ = blockNext_ = blockEnergy_ = 0.0;
    blockFrames_ = 0;
    heldFrames_ = 0;
    outCell_ = 0;
    outEnergy_ = 0.0;
    heldRequired_ = priorRequired_ = 1.0f;
    holding_ = false;
    emitted_ = 0;
}

void PreEchoGate::input(const float* interleaved, size_t frames, double at, double step) {
    for (size_t i = 0; i < frames; ++i) {
        if (blockFrames_ == 0)
            blockStart_ = at + static_cast<double>(i) * step;
        double energy = 0.0;
        for (uint32_t c = 0; c < chans_; ++c) {
            const double v = interleaved[i * chans_ + c];
            energy += v * v;
        }
        blockEnergy_ += energy;
        if (++blockFrames_ == cell_) {
            landInput(blockStart_, at + static_cast<double>(i + 1) * step,
                      static_cast<float>(blockEnergy_ / static_cast<double>(cell_)));
            blockEnergy_ = 0.0;
            blockFrames_ = 0;
        }
    }
    blockNext_ = at + static_cast<double>(frames) * step;
}

void PreEchoGate::endInput(double at) {
    if (blockFrames_ > 0)
        landInput(blockStart_, blockNext_,
                  static_cast<float>(blockEnergy_ / static_cast<double>(blockFrames_)));
    blockEnergy_ = 0.0;
    blockFrames_ = 0;
    inputEnd_ = at;
}

// A block of input frames covering output positions [from, to) sets the reference of every
// cell it touches to at least its mean energy.
void PreEchoGate::landInput(double from, double to, float power) {
    const auto cellSize = static_cast<double>(cell_);
    const auto first = static_cast<int64_t>(std::floor(from / cellSize));
    const auto last = std::max(first, static_cast<int64_t>(std::ceil(to / cellSize)) - 1);
    // Cells the output side may still read.
    const int64_t oldestNeeded = outCell_ - 1 - behind_;
    for (int64_t cell = first; cell <= last; ++cell) {
        const size_t slot = static_cast<size_t>(cell) & slotMask_;
        const int64_t there = slotCell_[slot];
        if (there == cell) {
            slotPower_[slot] = std::max(slotPower_[slot], power);
        } else if (there < cell) {
            // A cell still needed would be lost: both count as unknown.
            slotPower_[slot] = there >= oldestNeeded ? kUnknown : power;
            slotCell_[slot] = cell;
        }
    }
}

float PreEchoGate::reference(int64_t cell) const {
    if (cell < 0)
        return 0.0f;
    const size_t slot = static_cast<size_t>(cell) & slotMask_;
    if (slotCell_[slot] == cell)
        return slotPower_[slot];
    return static_cast<double>(cell) * static_cast<double>(cell_) >= inputEnd_ ? 0.0f : kUnknown;
}

// The gain that brings a cell of `frames` output frames with this mean energy within the
// allowance.
float PreEchoGate::required(int64_t cell, double power, size_t frames) const {
    if (frames == 0 || aside_)
        return 1.0f;
    float most = 0.0f;
    for (int64_t c = cell - behind_; c <= cell + ahead_; ++c)
        most = std::max(most, reference(c));
    const double allowed = kAllowance * static_cast<double>(most) + floor_;
    return power > allowed ? static_cast<float>(std::sqrt(allowed / power)) : 1.0f;
}

void PreEchoGate::emit(const float* frames, size_t count, float from, float to, float* out) {
    emitted_ += count;
    if (from == 1.0f && to == 1.0f) {
        std::copy_n(frames, count * chans_, out);
        return;
    }
    const float slope = (to - from) / static_cast<float>(cell_);
    for (size_t i = 0; i < count; ++i) {
        const float gain = from + slope * (static_cast<float>(i) + 0.5f);
        for (uint32_t c = 0; c < chans_; ++c)
            out[i * chans_ + c] = frames[i * chans_ + c] * gain;
    }
}

size_t PreEchoGate::pass(const float* interleaved, size_t frames, float* out) {
    size_t written = 0;
    while (frames > 0) {
        // Fill the cell after the held one.
        const size_t filled = heldFrames_ - (holding_ ? cell_ : 0);
        const size_t n = std::min(frames, cell_ - filled);
        float* dst = held_.data() + heldFrames_ * chans_;
        double energy = 0.0;
        for (size_t i = 0; i < n * chans_; ++i) {
            dst[i] = interleaved[i];
            energy += static_cast<double>(interleaved[i]) * interleaved[i];
        }
        outEnergy_ += energy;
        heldFrames_ += n;
        interleaved += n * chans_;
        frames -= n;
        if (filled + n < cell_)
            break;
        // The cell is complete: the one held before it now knows both its edges' gains.
        const float now = required(outCell_, outEnergy_ / static_cast<double>(cell_), cell_);
        if (holding_) {
            emit(held_.data(), cell_, std::min(priorRequired_, heldRequired_),
                 std::min(heldRequired_, now), out + written * chans_);
            written += cell_;
            std::copy(held_.begin() + static_cast<std::ptrdiff_t>(cell_ * chans_),
                      held_.begin() + static_cast<std::ptrdiff_t>(2 * cell_ * chans_),
                      held_.begin());
            heldFrames_ -= cell_;
            priorRequired_ = heldRequired_;
        }
        heldRequired_ = now;
        holding_ = true;
        ++outCell_;
        outEnergy_ = 0.0;
    }
    return written;
}

size_t PreEchoGate::finish(uint64_t end, float* out) {
    // What is held: the complete cell, if any, then the cell being filled.
    const size_t keep =
        static_cast<size_t>(std::min<uint64_t>(heldFrames_, end - std::min(end, emitted_)));
    const size_t first = holding_ ? std::min(keep, cell_) : 0;
    const size_t second = keep - first;
    auto energy = [&](const float* frames, size_t count) {
        double sum = 0.0;
        for (size_t i = 0; i < count * chans_; ++i)
            sum += static_cast<double>(frames[i]) * frames[i];
        return count ? sum / static_cast<double>(count) : 0.0;
    };
    const float* secondFrames = held_.data() + first * chans_;
    float firstRequired = heldRequired_;
    if (holding_ && first < cell_)
        firstRequired = required(outCell_ - 1, energy(held_.data(), first), first);
    const float secondRequired = required(outCell_, energy(secondFrames, second), second);
    size_t written = 0;
    if (first > 0) {
        const float to = second > 0 ? std::min(firstRequired, secondRequired) : firstRequired;
        emit(held_.data(), first, std::min(priorRequired_, firstRequired), to, out);
        written += first;
    }
    if (second > 0) {
        const float from = first > 0 ? std::min(firstRequired, secondRequired)
                                     : std::min(priorRequired_, secondRequired);
        emit(secondFrames, second, from, secondRequired, out + written * chans_);
        written += second;
    }
    heldFrames_ = 0;
    holding_ = false;
    return written;
}

} // namespace corvanel::audio
