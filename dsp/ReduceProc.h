// ReduceProc: the reduction in the audio library's DSP-routine form, for code that attaches a
// processor to a stream. user is a ReduceRoute: the processor and where its output goes.
// Each block is queued (or passed through while the reduction is off), every complete frame
// is reduced and sent to the route's sink, and the block is overwritten with zeros; a failure
// silences the block. handle and channel are not read.
//
// Threads: as ReduceProcessor::Process; the route outlives every call.
#pragma once

#include "base/AudioThread.h"
#include "dsp/ReduceProcessor.h"

#include <cstdint>

namespace corvanel {

struct ReduceRoute {
    ReduceProcessor& Processor;
    ReduceSink Sink;
};

CORVANEL_AUDIO_THREAD void ReduceProc(std::uint32_t handle, std::uint32_t channel, void* buffer,
                                      std::uint32_t length, void* user) noexcept;

} // namespace corvanel
