/*
 * Writes the reduction parameters' engine choice, key and tempo onto a tempo stream's attributes,
 * each read with relaxed order.
 */
#include "engine/TempoTuning.h"

namespace corvanel {

void TuneTempoStream(HSTREAM tempo, const ReduceParams& params) {
    constexpr auto r = std::memory_order_relaxed;
    BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO_ENGINE,
                             params.VRHighQuality.load(r) ? BASS_TEMPO_ENGINE_HQ
                                                          : BASS_TEMPO_ENGINE_STANDARD);
    // The key in semitones becomes the pitch attribute, converted to float.
    BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO_PITCH,
                             static_cast<float>(params.VRKeyChange.load(r)));
    BASS_ChannelSetAttribute(tempo, BASS_ATTRIB_TEMPO, static_cast<float>(params.VRTempo.load(r)));
}

} // namespace corvanel
