// The tempo stream's key, tempo and engine, as the reduction's parameters hold them: one home
// for a new chain's tempo stream and for the live renderer's restarts.
#pragma once

#include "audio/include/bass.h"
#include "dsp/ReduceParams.h"

namespace corvanel {

void TuneTempoStream(HSTREAM tempo, const ReduceParams& params);

} // namespace corvanel
