// How far ahead of the device a playing channel renders. By default a channel keeps its whole
// playback buffer (BASS_CONFIG_BUFFER) filled; with a lead it renders only that much audio
// ahead of what the device is playing, so what its stream produces next is heard after about
// the lead. The buffer's size stays the ceiling.
//
// Threads: any; taken up at the channel's next rendering.
#pragma once

#include <cstdint>

namespace corvanel::audio {

// Frames the output device takes at a time: a period is handed to it before it is played, so
// what the device has taken is heard up to a period later.
inline constexpr std::uint32_t kDevicePeriodFrames = 1024;

// milliseconds: 0 for the whole buffer. False (BASS_ERROR_HANDLE) if the handle is not a
// live channel.
bool setPlaybackLead(std::uint32_t channel, std::uint32_t milliseconds);

} // namespace corvanel::audio
