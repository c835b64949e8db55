/*
 * Sets a channel's playback lead in milliseconds, failing with BASS_ERROR_HANDLE for an unknown or
 * released channel.
 */
#include "audio/include/PlaybackLead.h"

#include "audio/include/bass.h"
#include "audio/internal/Channel.h"
#include "audio/internal/Registry.h"

namespace corvanel::audio {

bool setPlaybackLead(std::uint32_t channel, std::uint32_t milliseconds) {
    const auto c = lookupAs<Channel>(channel);
    if (!c || c->released()) {
        setError(BASS_ERROR_HANDLE);
        return false;
    }
    c->setLead(milliseconds);
    return true;
}

} // namespace corvanel::audio
