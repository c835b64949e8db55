/*
 * Implements the behaviour every stream shares. render() is the one path audio leaves a channel
 * by: under the render lock it calls the subclass's produce(), runs the DSP chain, counts the
 * bytes and fires the end syncs. pull() loops render() for BASS_ChannelGetData. service() runs on
 * the audio thread for a playing channel: it renders, resamples to the device rate and writes into
 * the Voice ring that play() attached to the device. onRelease() takes all of this down in a fixed
 * order.
 */
#include "audio/internal/Channel.h"

#include "audio/internal/PlaybackDevice.h"

#include <algorithm>

namespace corvanel::audio {

namespace {
// Frames of device audio: render when at least 10 ms of buffer is free, at most 100 ms a block.
uint32_t minChunkFrames(uint32_t rate) {
    // Ten milliseconds of frames, e.g. 480 at 48000 Hz; the floor of 1 keeps very low rates from
    // giving 0.
    return std::max(1u, rate / 100);
}
uint32_t maxBlockFrames(uint32_t rate) {
    // A hundred milliseconds of frames, e.g. 4800 at 48000 Hz.
    return std::max(1u, rate / 10);
}
// Output frames held back from the ring's free space, so that a resampled block stays within the
// space that was measured.
constexpr size_t kResamplerMargin = 64;
} // namespace

Channel::Channel(uint32_t freq, uint32_t chans, uint32_t flags, uint32_t ctype, uint32_t origres)
    : freq_(freq), chans_(chans), flags_(flags), ctype_(ctype), origres_(origres),
      state_((flags & BASS_STREAM_DECODE) ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED) {}

Channel::~Channel() = default;

int64_t Channel::render(uint8_t* out, size_t bytes) {
    // The lock is recursive because pull() already holds it when it calls here.
    std::lock_guard guard(renderLock_);
    if (released_)
        return -1;
    // Rounds down to whole frames: with 2 channels (4 bytes a frame), 10 bytes become 8.
    bytes -= bytes % frameBytes();
    if (bytes == 0)
        return 0;
    const int64_t n = produce(out, bytes);
    if (n > 0) {
        dsp_.run(handle_, out, static_cast<DWORD>(n));
        renderedBytes_ += n;
    } else if (n < 0 && !ended_.exchange(true)) {
        for (auto& sync : endSyncs_)
            sync();
    }
    return n;
}

int64_t Channel::pull(uint8_t* out, size_t bytes) {
    std::lock_guard guard(renderLock_);
    if (decoding())
        state_ = BASS_ACTIVE_PLAYING;
    size_t filled = 0;
    bytes -= bytes % frameBytes();
    while (filled < bytes) {
        // A partial block followed by the end returns what was filled, so the caller sees -1 only
        // on its next call.
        const int64_t n = render(out + filled, bytes - filled);
        if (n < 0) {
            if (filled == 0) {
                setError(BASS_ERROR_ENDED);
                return -1;
            }
            break;
        }
        if (n == 0)
            break;
        filled += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(filled);
}

bool Channel::length(int64_t&) {
    setError(BASS_ERROR_NOTAVAIL);
    return false;
}

bool Channel::position(int64_t& bytes) {
    // Subclasses that know their decoder's position report it; the others fall back to the bytes
    // rendered so far.
    int64_t pos = decodedPosition();
    if (pos < 0)
        pos = renderedBytes_;
    if (!decoding() && positionIsRendered()) {
        std::lock_guard guard(renderLock_);
        auto device = device_.lock();
        if (voice_ && device) {
            // What is rendered but not yet heard is not part of the position.
            const double frames = static_cast<double>(voice_->ring.size() / 2) * freq_ /
                                  static_cast<double>(device->rate());
            pos -= static_cast<int64_t>(frames) * frameBytes();
        }
    }
    // Clamped because the subtraction can pass zero just after a seek or restart.
    bytes = std::max<int64_t>(pos, 0);
    return true;
}

bool Channel::seek(int64_t bytes) {
    if (bytes < 0) {
        setError(BASS_ERROR_POSITION);
        return false;
    }
    std::lock_guard guard(renderLock_);
    // The target is rounded down to a whole frame. The base seekLocked() fails with
    // BASS_ERROR_NOTFILE, so only subclasses that override it can seek.
    if (!seekLocked(bytes - bytes % frameBytes()))
        return false;
    ended_ = false;
    // Drops the audio buffered at the old position and resets the resampler, so nothing from
    // before the seek is heard.
    clearPlaybackLocked();
    return true;
}

bool Channel::seekLocked(int64_t) {
    setError(BASS_ERROR_NOTFILE);
    return false;
}

bool Channel::setAttribute(uint32_t attrib, float value) {
    if (attrib != BASS_ATTRIB_VOL) {
        setError(BASS_ERROR_ILLTYPE);
        return false;
    }
    // Written as !(value >= 0) so that NaN is rejected too.
    if (!(value >= 0.0f) || value > 1000.0f) {
        setError(BASS_ERROR_ILLPARAM);
        return false;
    }
    // Kept on the channel as well, so that a Voice created later by play() starts at this volume.
    volume_ = value;
    std::lock_guard guard(renderLock_);
    if (voice_)
        voice_->volume = value;
    return true;
}

bool Channel::getAttribute(uint32_t attrib, float& value) {
    if (attrib != BASS_ATTRIB_VOL) {
        setError(BASS_ERROR_ILLTYPE);
        return false;
    }
    value = volume_;
    return true;
}

bool Channel::addDsp(const DspChain::Entry& entry) {
    std::lock_guard guard(renderLock_);
    if (released_) {
        setError(BASS_ERROR_HANDLE);
        return false;
    }
    dsp_.add(entry);
    return true;
}

bool Channel::removeDsp(HDSP dsp) {
    std::lock_guard guard(renderLock_);
    if (!dsp_.remove(dsp)) {
        setError(BASS_ERROR_HANDLE);
        return false;
    }
    return true;
}

bool Channel::addFreeHook(std::function<void()> hook) {
    // Uses its own lock rather than the render lock, so a hook can be added without waiting for a
    // block being rendered.
    std::lock_guard guard(hooksLock_);
    if (released_) {
        setError(BASS_ERROR_HANDLE);
        return false;
    }
    freeHooks_.push_back(std::move(hook));
    return true;
}

bool Channel::addEndSync(std::function<void()> sync) {
    std::lock_guard guard(renderLock_);
    if (released_) {
        setError(BASS_ERROR_HANDLE);
        return false;
    }
    endSyncs_.push_back(std::move(sync));
    return true;
}

bool Channel::play(bool restart) {
    if (decoding()) {
        setError(BASS_ERROR_DECODE);
        return false;
    }
    auto device = currentDevice();
    if (!device) {
        setError(BASS_ERROR_INIT);
        return false;
    }
    std::shared_ptr<Voice> voice;
    {
        std::lock_guard guard(renderLock_);
        if (released_) {
            setError(BASS_ERROR_HANDLE);
            return false;
        }
        // A new Voice is made on first play or when the current device differs; the Voice is first
        // detached from the old device. Buffer size example: 500 ms at a 48000 Hz device gives
        // 24000 frames.
        if (!voice_ || device_.lock() != device) {
            if (auto old = device_.lock(); old && voice_)
                old->detach(this, voice_.get());
            const size_t frames =
                static_cast<size_t>(configValue(BASS_CONFIG_BUFFER)) * device->rate() / 1000;
            voice_ = std::make_shared<Voice>(frames);
            voice_->volume = volume_.load();
            resampler_ = std::make_unique<Resampler>(freq_, chans_, device->rate());
            device_ = device;
        }
        if (restart) {
            // Restarting a push stream keeps what was queued: only the played part is dropped.
            if (seekLocked(0) || isPush())
                ended_ = false;
            clearPlaybackLocked();
            voice_->primed = false;
        }
        voice_->sourceEnded = ended_.load();
        state_ = BASS_ACTIVE_PLAYING;
        voice_->audible = true;
        voice = voice_;
    }
    // Attaching happens after the render lock is released.
    return device->attach(shared_from_this(), voice.get());
}

bool Channel::pause() {
    if (decoding()) {
        setError(BASS_ERROR_DECODE);
        return false;
    }
    std::lock_guard guard(renderLock_);
    // A paused channel gives BASS_ERROR_ALREADY; a stopped one gives BASS_ERROR_NOPLAY.
    if (state_ == BASS_ACTIVE_PAUSED) {
        setError(BASS_ERROR_ALREADY);
        return false;
    }
    if (state_ != BASS_ACTIVE_PLAYING) {
        setError(BASS_ERROR_NOPLAY);
        return false;
    }
    state_ = BASS_ACTIVE_PAUSED;
    if (voice_)
        voice_->audible = false;
    return true;
}

bool Channel::stop() {
    std::lock_guard guard(renderLock_);
    state_ = BASS_ACTIVE_STOPPED;
    // For a push stream this drops the queue, unlike a restart.
    discardLocked();
    if (voice_) {
        voice_->audible = false;
        voice_->primed = false;
    }
    clearPlaybackLocked();
    return true;
}

void Channel::clearPlaybackLocked() {
    if (!voice_)
        return;
    if (auto device = device_.lock())
        device->withCallbackLocked([&] { voice_->ring.clear(); });
    else
        voice_->ring.clear();
    voice_->sourceEnded = ended_.load();
    if (resampler_)
        resampler_->reset();
}

uint32_t Channel::activeState() {
    if (released_)
        return BASS_ACTIVE_STOPPED;
    if (decoding()) {
        if (state_ == BASS_ACTIVE_STOPPED || ended_)
            return BASS_ACTIVE_STOPPED;
        return hasPendingData() ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STALLED;
    }
    const int state = state_;
    if (state != BASS_ACTIVE_PLAYING)
        return static_cast<uint32_t>(state);
    std::lock_guard guard(renderLock_);
    if (!voice_ || voice_->ring.size() > 0)
        return BASS_ACTIVE_PLAYING;
    // A playing channel stops here only when its source has ended and the ring has drained.
    if (ended_) {
        state_ = BASS_ACTIVE_STOPPED;
        voice_->audible = false;
        return BASS_ACTIVE_STOPPED;
    }
    // A push stream with nothing queued reports stalled.
    return hasPendingData() ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STALLED;
}

CORVANEL_AUDIO_THREAD bool Channel::service(PlaybackDevice& device) {
    bool rendered = false;
    bool autoFree = false;
    {
        std::lock_guard guard(renderLock_);
        if (released_ || state_ != BASS_ACTIVE_PLAYING || !voice_ || !resampler_)
            return false;
        const uint32_t rate = device.rate();
        const size_t lead =
            static_cast<size_t>(leadMs_.load(std::memory_order_relaxed)) * rate / 1000;
        while (!ended_) {
            size_t space = voice_->ring.space() / 2;
            if (lead > 0) {
                const size_t held = voice_->ring.size() / 2;
                // With a lead, the space is capped to what tops the ring up to the lead. Example:
                // a 50 ms lead at 48000 Hz is 2400 frames; with 1000 frames held the cap is 1400 +
                // 64.
                space = std::min(space, held < lead ? lead - held + kResamplerMargin : 0);
            }
            // Renders nothing until at least 10 ms plus the margin is free, which avoids tiny
            // blocks.
            if (space < minChunkFrames(rate) + kResamplerMargin)
                break;
            const size_t wantOut = std::min<size_t>(space - kResamplerMargin, maxBlockFrames(rate));
            // Converts device frames into source frames. The loop below then trims the count until
            // the resampler's largest possible output fits in the space.
            size_t frames = wantOut * freq_ / rate;
            while (frames > 0 && resampler_->maxOutFrames(frames) > space)
                --frames;
            if (frames == 0)
                break;
            scratch_.resize(frames * frameBytes());
            const int64_t n = render(scratch_.data(), scratch_.size());
            if (n <= 0)
                break;
            const size_t inFrames = static_cast<size_t>(n) / frameBytes();
            converted_.resize(resampler_->maxOutFrames(inFrames) * 2);
            const size_t out =
                resampler_->convert(reinterpret_cast<const int16_t*>(scratch_.data()), inFrames,
                                    converted_.data(), converted_.size() / 2);
            voice_->ring.write(converted_.data(), out * 2);
            rendered = true;
        }
        // The end is reported to the device at once, but the channel is stopped only after its
        // buffered audio has played out.
        if (ended_) {
            voice_->sourceEnded = true;
            if (voice_->ring.size() == 0) {
                state_ = BASS_ACTIVE_STOPPED;
                voice_->audible = false;
                autoFree = (flags_ & BASS_STREAM_AUTOFREE) != 0;
            }
        }
    }
    // An AUTOFREE channel is released here, after the render lock has been let go.
    if (autoFree)
        releaseHandle(handle_);
    return rendered;
}

void Channel::onRelease() {
    std::vector<HDSP> dsps;
    {
        std::lock_guard guard(renderLock_);
        // Once released_ is set, render() and addDsp() fail, so no block starts after this point.
        released_ = true;
        state_ = BASS_ACTIVE_STOPPED;
        if (voice_)
            voice_->audible = false;
        dsps = dsp_.clear();
        endSyncs_.clear();
    }
    if (auto device = device_.lock())
        device->detach(this, voice_.get());
    for (HDSP h : dsps)
        releaseHandle(h);
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard guard(hooksLock_);
        hooks.swap(freeHooks_);
    }
    // The hooks run outside both locks, after the detach and after the DSP handles are released.
    for (auto& hook : hooks) {
        try {
            hook();
        } catch (...) {
            // A failing hook must not keep the channel's resources alive.
        }
    }
    std::lock_guard guard(renderLock_);
    // closeLocked() comes last, once nothing can render any more.
    closeLocked();
}

std::optional<ChannelFormat> channelFormat(uint32_t channel) {
    auto c = lookupAs<Channel>(channel);
    if (!c) {
        setError(BASS_ERROR_HANDLE);
        return std::nullopt;
    }
    return ChannelFormat{c->freq(), c->chans(), c->decoding(), c->isPush()};
}

bool addFreeHook(uint32_t channel, std::function<void()> hook) {
    auto c = lookupAs<Channel>(channel);
    if (!c) {
        setError(BASS_ERROR_HANDLE);
        return false;
    }
    return c->addFreeHook(std::move(hook));
}

} // namespace corvanel::audio
