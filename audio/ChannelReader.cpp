/*
 * Reads decoded bytes straight from a decoding channel; the handle is checked once, at
 * construction, so a reader made from an unknown, released or non-decoding handle fails each read
 * with BASS_ERROR_HANDLE.
 */
#include "audio/include/ChannelReader.h"

#include "audio/internal/ApiGuard.h"
#include "audio/internal/Channel.h"

namespace corvanel::audio {

namespace {
constexpr DWORD kBadDword = static_cast<DWORD>(-1);
}

ChannelReader::ChannelReader(DWORD handle) {
    auto channel = lookupAs<Channel>(handle);
    if (channel && !channel->released() && channel->decoding())
        channel_ = std::move(channel);
}

ChannelReader::~ChannelReader() = default;

DWORD ChannelReader::read(void* buffer, DWORD length) {
    return apiCall<DWORD>(kBadDword, [&]() -> DWORD {
        if (!channel_)
            return fail<DWORD>(BASS_ERROR_HANDLE, kBadDword);
        // A length with any of the top four bits set, 0x10000000 or more, is refused.
        if (buffer == nullptr || (length & 0xF0000000u) != 0)
            return fail<DWORD>(BASS_ERROR_ILLPARAM, kBadDword);
        const int64_t n = channel_->pull(static_cast<std::uint8_t*>(buffer), length);
        // A negative result from pull is returned as -1.
        return n < 0 ? kBadDword : static_cast<DWORD>(n);
    });
}

} // namespace corvanel::audio
