// ReduceProcessor: the spectral vocal reducer. It frames a stereo stream into overlapping
// frames of N = VRFFTPoint sample pairs (hop 3N/4), removes per frequency bin the sound at
// the target stereo position, cross-fades each frame into the previous one and sends three
// quarters of every frame on through a sink.
//
// Units: blocks are 16-bit signed little-endian stereo PCM, left first; lengths in bytes;
// N in sample pairs (a frame is 4·N bytes, a quarter N bytes); the source rate in Hz.
// Output runs one quarter frame (N bytes) behind the input.
//
// VRMode Soft hands the framing to SoftReducer: the same queue in, the same quarter frame
// behind, the output in hops of N/8 pairs, so playback, its held-back end and the aligned
// export treat both modes alike. Frame lengths SoftReducer does not take run the exact way.
//
// Threads: Process and ProcessTo run on the audio thread (or, for an export, on the export's
// thread while no audio-thread call can run); they are not re-entrant. The Request*
// functions, ChangeFrameSize and SetSourceRate may be called by the UI thread at any time;
// a requested emptying is done by the next call before it touches a queue, so a frame of an
// old size is never left behind. The queues have no lock: while calls can run only the calls change
// them (other threads may read their lengths); another thread empties them directly only
// while no call can run, and otherwise through the Request* functions.
#pragma once

#include "base/AudioThread.h"
#include "dsp/MemoryQueue.h"
#include "dsp/PackedFFT.h"
#include "dsp/ReduceParams.h"
#include "dsp/SoftReducer.h"
#include "dsp/Transform.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace corvanel {

// Receives bytes the processor sends on. Called on the thread that runs the processor.
using ReduceSink = std::function<void(const std::uint8_t* data, std::uint32_t length)>;

class ReduceProcessor {
  public:
    // The parameters must outlive the processor. path: the instruction set of the transform
    // and decision loops (every path gives the same bits; tests and benchmarks choose).
    explicit ReduceProcessor(ReduceParams& params, SimdPath path = BestSimdPath());
    ~ReduceProcessor();
    ReduceProcessor(const ReduceProcessor&) = delete;
    ReduceProcessor& operator=(const ReduceProcessor&) = delete;

    void SetSourceRate(std::uint32_t hz) { FSourceRate.store(hz, std::memory_order_relaxed); }
    std::uint32_t SourceRate() const { return FSourceRate.load(std::memory_order_relaxed); }

    // One block: it is queued (or passed through to sink when the reduction is off), every
    // complete frame is processed and sent to sink, and the block is overwritten with zeros.
    // An exception leaves the queues consistent and propagates.
    CORVANEL_AUDIO_THREAD void ProcessTo(const ReduceSink& sink, void* buffer,
                                         std::uint32_t length);
    // The same for a caller that may not throw (the DSP-routine form, ReduceProc.h): a
    // failure silences the block and leaves the queues consistent.
    CORVANEL_AUDIO_THREAD void Process(const ReduceSink& sink, void* buffer,
                                       std::uint32_t length) noexcept;

    // Empty all three queues (a new playback) or the overlap queues only (a resumed one)
    // before the next call touches them.
    void RequestEmptyQueues() { FPendingEmpty.fetch_or(kEmptyAll, std::memory_order_release); }
    void RequestEmptyOverlap() { FPendingEmpty.fetch_or(kEmptyOverlap, std::memory_order_release); }
    // A new frame length in sample pairs: its working storage is allocated here (once per
    // length), the three queues are emptied, then VRFFTPoint set.
    void ChangeFrameSize(std::int32_t pairs);
    // Allocates the working storage for a frame length, and the room the three queues need
    // at that length (handed to them by the first call that meets the length), ahead of the
    // audio thread (done by ChangeFrameSize and for the starting VRFFTPoint; a length met
    // without it is allocated by the calls that first need it). Once prepared, a call
    // allocates and frees nothing.
    void PrepareFrameSize(std::int32_t pairs);

    // True for the frame lengths the processor accepts: powers of two from 8 to 2^22.
    // Another VRFFTPoint silences every block and drops the queued input.
    static bool IsValidFrameSize(std::int32_t pairs);

    ReduceParams& Params() { return FParams; }
    TMemoryQueue& SoundQueue() { return FSoundQueue; }
    TMemoryQueue& HistoryQueue() { return FHistoryQueue; }
    TMemoryQueue& TailQueue() { return FTailQueue; }

  private:
    static constexpr std::uint32_t kEmptyOverlap = 1;
    static constexpr std::uint32_t kEmptyAll = 3;
    static constexpr int kSizeSlots = 23; // log2 of the frame lengths accepted

    struct Workspace;

    void Run(const ReduceSink& sink, std::uint8_t* block, std::uint32_t length);
    void ApplyPendingEmpty();
    Workspace& WorkspaceFor(std::int32_t n);
    void ProcessFrame(Workspace& ws, const ReduceSink& sink);
    void ProcessSoftHops(Workspace& ws, const ReduceSink& sink);

    ReduceParams& FParams;
    SimdPath FSimdPath;
    TMemoryQueue FSoundQueue, FHistoryQueue, FTailQueue;
    SoftReducer FSoft;
    std::atomic<std::uint32_t> FSourceRate{44100};
    std::atomic<std::uint32_t> FPendingEmpty{0};

    // Audio-thread state. The frame length that the overlap queues hold data of (0: none).
    std::int32_t FQueuedN = 0;
    // The mode the held overlap belongs to.
    ReduceMode FQueuedMode = ReduceMode::Exact;
    // Set while a frame has read from the queues but not yet written its tail back.
    bool FFrameOpen = false;
    // Working storage per frame length, created at most once each and kept until the end.
    std::array<std::atomic<Workspace*>, kSizeSlots> FWorkspaces{};
};

} // namespace corvanel
