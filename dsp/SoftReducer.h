// SoftReducer: the soft reduction mode. A windowed short-time transform of W = N/4 points per
// hop of W/2 sample pairs (the square root of Hann on analysis and on synthesis, which add up
// to one at half overlap). Per bin, the channels' statistics smoothed over three bins and a
// few hops give the strongest coherent component and its direction; the closer that
// direction's level and phase difference are to the target's (A and P set the tolerances)
// and the more coherent the channels, the larger the share of that component taken out of
// both channels. What is not coherent (panned sound, stereo reverb) stays, and
// so does every bin outside the band, where nothing is worked out.
//
// The target is found within the level tolerance around the set position: the level at which
// the coherent in-band energy of the last seconds gathers most, so a voice mixed a few dB off
// the set position is taken out as fully as a centred one.
//
// It works hop by hop on input the caller has framed: each hop takes W/2 sample pairs and
// gives back as many, W = N/4 pairs behind the input (the same quarter frame the exact mode
// runs behind), starting with W pairs of silence after a reset.
//
// Units: 16-bit interleaved stereo; N = VRFFTPoint in sample pairs; rates in Hz; the level
// tolerance in dB, the phase tolerance in degrees, the pan as in ReduceParams.
// Threads: Prepare may run on any thread at any time; Reset and ProcessHop run on the
// thread that runs the processor (not re-entrant). Once a length is prepared, a hop
// allocates nothing.
#pragma once

#include "base/AudioThread.h"
#include "dsp/PackedFFT.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace corvanel {

// What one hop reads of the reduction's parameters.
struct SoftSettings {
    double band1 = 200.0, band2 = 16500.0; // Hz, either order, edges excluded
    double rate = 44100.0;                 // Hz
    double panPot = 0.0;                   // the target: -panPot dB of left over right
    double aParam = 70.0;                  // level tolerance (0: nothing is removed)
    double pParam = 15.0;                  // phase tolerance
    bool inverse = false;                  // output what was removed
};

class SoftReducer {
  public:
    explicit SoftReducer(SimdPath path = BestSimdPath());
    ~SoftReducer();
    SoftReducer(const SoftReducer&) = delete;
    SoftReducer& operator=(const SoftReducer&) = delete;

    // Frame lengths N the mode runs at: the exact mode's, from 64 pairs on (shorter ones
    // leave no room for a window).
    static bool Supports(std::int32_t framePairs);
    static std::int32_t HopPairs(std::int32_t framePairs) { return framePairs / 8; }

    // Makes the storage of a frame length ahead of the first hop that needs it.
    void Prepare(std::int32_t framePairs);
    // Forgets the input and output held: the next hop starts from silence.
    CORVANEL_AUDIO_THREAD void Reset() { FResetPending = true; }
    // One hop of HopPairs(framePairs) pairs from in to out (they may be the same buffer).
    CORVANEL_AUDIO_THREAD void ProcessHop(std::int32_t framePairs, const SoftSettings& settings,
                                          const std::int16_t* in, std::int16_t* out);

  private:
    struct Workspace;
    static constexpr int kSizeSlots = 23;

    Workspace& WorkspaceFor(std::int32_t framePairs);
    // Moves the target to where this hop's votes and the earlier ones, fading, gather most.
    // The votes are those of the bins [first, last).
    CORVANEL_AUDIO_THREAD void SearchTarget(const Workspace& ws, std::size_t first,
                                            std::size_t last, const SoftSettings& settings,
                                            double hopSeconds);

    // Votes per level step of kSearchStepDb around the set position, ±kSearchSteps steps.
    static constexpr int kSearchSteps = 40;
    static constexpr double kSearchStepDb = 0.5;

    SimdPath FPath;
    std::array<std::atomic<Workspace*>, kSizeSlots> FWorkspaces{};
    Workspace* FCurrent = nullptr;
    bool FResetPending = true;
    std::size_t FBandFirst = 0, FBandLast = 0; // the bins the statistics were kept for
    std::array<double, 2 * kSearchSteps + 1> FVotes{};
    double FTargetShiftDb = 0.0;
    double FVotedPan = 0.0, FVotedTolerance = 0.0; // what the votes were cast against
};

} // namespace corvanel
