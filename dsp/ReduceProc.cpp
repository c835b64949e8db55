/*
 * Hands each DSP callback's block to the route's processor, whose output goes to the route's sink.
 */
#include "dsp/ReduceProc.h"

namespace corvanel {

void ReduceProc(std::uint32_t, std::uint32_t, void* buffer, std::uint32_t length,
                void* user) noexcept {
    auto& route = *static_cast<ReduceRoute*>(user);
    route.Processor.Process(route.Sink, buffer, length);
}

} // namespace corvanel
