// The values that steer the reduction processor and the key and tempo of playback (the
// rules that turn a control's value into one of them are the controls', controls/ControlRules.h).
//
// Units: VRAParam dB, VRPParam degrees, VRPanPot dB of expected right-over-left level,
// VRFFTPoint sample pairs per frame, VRMode the reduction's kind, VRKeyChange semitones, VRTempo
// percent, VRBand1/VRBand2 Hz; VRHighQuality chooses the high-quality key and tempo engine.
//
// Threads: the UI thread writes the values; the audio thread reads them without a lock.
// Each is one lock-free atomic word, read and written whole; no order between two values
// is promised.
#pragma once

#include <atomic>
#include <cstdint>

namespace corvanel {

// The edges the band starts with: 10 to the single-precision log10 of 200 and 16500 Hz.
inline constexpr double kStartBand1 = 199.99996948242188;
inline constexpr double kStartBand2 = 16500.001953125;

// Exact: the per-bin yes/no decision on long unwindowed frames. Soft: SoftReducer.h.
enum class ReduceMode : std::int32_t { Exact = 0, Soft = 1 };

struct ReduceParams {
    std::atomic<bool> VREnable{false};
    std::atomic<bool> VRInverse{false};
    std::atomic<double> VRAParam{70.0};
    std::atomic<double> VRPParam{15.0};
    std::atomic<double> VRPanPot{0.0};
    std::atomic<std::int32_t> VRFFTPoint{16384};
    std::atomic<double> VRKeyChange{0.0};
    std::atomic<double> VRTempo{0.0};
    std::atomic<double> VRBand1{kStartBand1};
    std::atomic<double> VRBand2{kStartBand2};
    std::atomic<ReduceMode> VRMode{ReduceMode::Exact};
    std::atomic<bool> VRHighQuality{false};
};

static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<double>::is_always_lock_free);
static_assert(std::atomic<std::int32_t>::is_always_lock_free);
static_assert(std::atomic<ReduceMode>::is_always_lock_free);

} // namespace corvanel
