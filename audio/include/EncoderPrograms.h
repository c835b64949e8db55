// The encoder programs' ends beyond BASS_Encode_Stop: a stopped export that does not wait long
// for its program, and a process that ends on a signal without leaving one running.
// Threads: any.
#pragma once

#include "audio/include/bass.h"

namespace corvanel::audio::encode {

// The export was stopped: at BASS_Encode_Stop the encoder's program gets a few seconds to
// finish its file once its input is closed, not the long wait of a whole export; then it is
// ended with its process group (SIGTERM, then SIGKILL). False when the handle is no encoder.
bool cutShort(HENCODE encoder);

// Ends every encoder program still running, each with its process group: SIGTERM, then
// SIGKILL about a second later.
void endEncoderPrograms();

} // namespace corvanel::audio::encode
