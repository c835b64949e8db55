// ChannelReader: a decoding channel resolved once, for code that pulls it block after block on
// the render thread (a stream procedure pulling its source). BASS_ChannelGetData looks the
// handle up under the registry's lock, which the UI thread and every export worker share;
// a reader goes to the channel directly.
//
// read() answers as BASS_ChannelGetData does (bytes read, or (DWORD)-1 with the error code:
// BASS_ERROR_ENDED at the end, BASS_ERROR_HANDLE for a reader of no channel). The reader keeps
// the channel's object alive, not its handle: once the handle is freed, read() gives the end.
//
// Threads: made on any thread; read() from one thread at a time, like BASS_ChannelGetData.
#pragma once

#include "base/AudioThread.h"
#include "audio/include/bass.h"

#include <memory>

namespace corvanel::audio {

class Channel;

class ChannelReader {
  public:
    // Empty (every read fails with BASS_ERROR_HANDLE) when the handle is not a live decoding
    // channel.
    explicit ChannelReader(DWORD handle);
    ~ChannelReader();
    ChannelReader(const ChannelReader&) = delete;
    ChannelReader& operator=(const ChannelReader&) = delete;

    bool valid() const { return static_cast<bool>(channel_); }
    CORVANEL_AUDIO_THREAD DWORD read(void* buffer, DWORD length);

  private:
    std::shared_ptr<Channel> channel_;
};

} // namespace corvanel::audio
