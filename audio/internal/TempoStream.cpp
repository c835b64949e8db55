/*
 * Drives a stretch engine from a decoding source. produce pulls blocks of 16-bit interleaved
 * samples from the source, scales them to floats and feeds the chosen engine, then converts the
 * engine's float output back to clamped 16-bit. The attribute setters only store atomics, and
 * applySettings hands them to the engine at the top of each turn of produce's loop. When tempo and
 * pitch are both exactly zero, the source's bytes are returned directly. A negative source result
 * flushes the engine once, and flushed_ then ends the stream as soon as the engine's output is
 * drained.
 */
#include "audio/internal/TempoStream.h"

#include "audio/internal/StretchEngine.h"

#include <algorithm>
#include <cmath>

namespace corvanel::audio {

namespace {
// Bounds on the source block read in one turn of produce's loop.
constexpr size_t kInputFrames = 4096, kMinInputFrames = 256;
// Capacity reserved for samples_, which carries both the converted input (at most kInputFrames
// frames) and the frames taken out.
constexpr size_t kWarmFrames = 4 * kInputFrames;
} // namespace

TempoStream::TempoStream(std::shared_ptr<Channel> source, uint32_t flags)
    : Channel(source->freq(), source->chans(), flags, BASS_CTYPE_STREAM_TEMPO, source->origres()),
      source_(std::move(source)), engines_{makeStandardEngine(freq(), chans()),
                                           makeHighQualityEngine(freq(), chans())},
      engine_(engines_[BASS_TEMPO_ENGINE_STANDARD].get()) {
    // Working sizes reserved here, not on the audio thread.
    input_.reserve(kInputFrames * frameBytes());
    // For stereo this is 4 * 4096 * 2 = 32768 floats, so a request of up to 16384 frames resizes
    // samples_ without allocating.
    samples_.reserve(kWarmFrames * chans());
}

TempoStream::~TempoStream() = default;

bool TempoStream::length(int64_t& bytes) {
    // Only the copy is made under the render lock. The copied shared_ptr keeps the source alive if
    // closeLocked runs meanwhile, and a slow length query does not hold the lock.
    std::shared_ptr<Channel> source;
    {
        std::lock_guard guard(renderLock_);
        source = source_;
    }
    if (!source) {
        setError(BASS_ERROR_HANDLE);
        return false;
    }
    return source->length(bytes);
}

bool TempoStream::setAttribute(uint32_t attrib, float value) {
    if (attrib == BASS_ATTRIB_TEMPO || attrib == BASS_ATTRIB_TEMPO_PITCH) {
        const bool tempo = attrib == BASS_ATTRIB_TEMPO;
        // Tempo runs from -95 (0.05 times the speed) to 5000 percent (51 times), and pitch runs 60
        // semitones either way.
        const float lo = tempo ? -95.0f : -60.0f, hi = tempo ? 5000.0f : 60.0f;
        // The negated test also rejects NaN, which fails both comparisons.
        if (!(value >= lo && value <= hi)) {
            setError(BASS_ERROR_ILLPARAM);
            return false;
        }
        (tempo ? tempo_ : pitch_) = value;
        return true;
    }
    if (attrib == BASS_ATTRIB_TEMPO_ENGINE) {
        // Only the exact engine values pass, so 1.5 is refused rather than truncated to 1.
        if (value != BASS_TEMPO_ENGINE_STANDARD && value != BASS_TEMPO_ENGINE_HQ) {
            setError(BASS_ERROR_ILLPARAM);
            return false;
        }
        const int kind = static_cast<int>(value);
        std::lock_guard guard(renderLock_);
        // Choosing the current engine again returns before reset, so its held output survives.
        if (kind == engineKind_)
            return true;
        engine_ = engines_[kind].get();
        // reset keeps whatever tempo and pitch this engine last had, so the applied values are set
        // explicitly. applySettings compares against appliedTempo_ and appliedPitch_ and would
        // otherwise never update the new engine.
        engine_->reset();
        engine_->setTempoAndPitch(appliedTempo_, appliedPitch_);
        engineKind_ = kind;
        engineFed_ = false;
        // The new engine holds nothing, so produce reads the source again. If the source has
        // ended, that read flushes the new engine.
        flushed_ = false;
        return true;
    }
    return Channel::setAttribute(attrib, value);
}

bool TempoStream::getAttribute(uint32_t attrib, float& value) {
    if (attrib == BASS_ATTRIB_TEMPO || attrib == BASS_ATTRIB_TEMPO_PITCH) {
        value = attrib == BASS_ATTRIB_TEMPO ? tempo_ : pitch_;
        return true;
    }
    if (attrib == BASS_ATTRIB_TEMPO_ENGINE) {
        value = static_cast<float>(engineKind_.load());
        return true;
    }
    return Channel::getAttribute(attrib, value);
}

bool TempoStream::applySettings() {
    // Each atomic is read once, so the comparison, the engine call and the stored copies all use
    // the same values.
    const float tempo = tempo_, pitch = pitch_;
    if (tempo != appliedTempo_ || pitch != appliedPitch_) {
        engine_->setTempoAndPitch(tempo, pitch);
        appliedTempo_ = tempo;
        appliedPitch_ = pitch;
    }
    return tempo == 0.0f && pitch == 0.0f;
}

size_t TempoStream::takeProcessed(uint8_t* out, size_t frames) {
    // Asks for at most `frames` frames; n may be fewer.
    samples_.resize(frames * chans());
    const size_t n = engine_->take(samples_.data(), frames);
    auto* dst = reinterpret_cast<int16_t*>(out);
    for (size_t i = 0; i < n * chans(); ++i) {
        // Scales float samples to 16-bit: 1.0 gives 32768, which the clamp turns into 32767, and
        // -1.0 gives -32768.
        const float v = std::nearbyint(samples_[i] * 32768.0f);
        dst[i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
    return n;
}

int64_t TempoStream::produce(uint8_t* out, size_t bytes) {
    if (!source_)
        return -1;
    // Rounded down to whole frames.
    const size_t frames = bytes / frameBytes();
    for (;;) {
        const bool passThrough = applySettings();
        // Ready output is drained before anything else, even when pass-through is now chosen, so
        // the call returns at most what is ready and not necessarily `bytes`.
        if (engine_->ready() > 0)
            return static_cast<int64_t>(takeProcessed(out, frames) * frameBytes());
        // Reached only once nothing is ready, so -1 comes after the flushed tail has been taken.
        if (flushed_)
            return -1;
        if (passThrough) {
            // What the engine still holds from before the switch is dropped.
            if (engineFed_) {
                // Without this reset, frames held from before the switch would come out later, out
                // of place.
                engine_->reset();
                engineFed_ = false;
            }
            return source_->render(out, bytes);
        }
        // No more input than asked for: a player asking for little gets a short burst of work.
        input_.resize(std::clamp(frames, kMinInputFrames, kInputFrames) * frameBytes());
        const int64_t n = source_->render(input_.data(), input_.size());
        // The source has ended: finish releases what the engine holds, and the next turn drains it
        // or returns -1.
        if (n < 0) {
            engine_->finish();
            flushed_ = true;
            continue;
        }
        // Nothing from the source yet, while the engine may still hold frames that are not ready;
        // 0 lets the caller ask again.
        if (n == 0)
            return 0;
        const size_t inFrames = static_cast<size_t>(n) / frameBytes();
        samples_.resize(inFrames * chans());
        const auto* src = reinterpret_cast<const int16_t*>(input_.data());
        for (size_t i = 0; i < inFrames * chans(); ++i)
            samples_[i] = static_cast<float>(src[i]) * (1.0f / 32768.0f);
        engine_->put(samples_.data(), inFrames);
        engineFed_ = true;
    }
}

bool TempoStream::seekLocked(int64_t bytes) {
    // The engine is reset only after the source has moved, so a failed seek leaves the pending
    // output in place.
    if (!source_ || !source_->seek(bytes)) {
        if (!source_)
            setError(BASS_ERROR_HANDLE);
        return false;
    }
    engine_->reset();
    engineFed_ = false;
    flushed_ = false;
    return true;
}

int64_t TempoStream::decodedPosition() const {
    // The source handle may be gone; its object lives while this stream holds it.
    auto* self = const_cast<TempoStream*>(this);
    std::lock_guard guard(self->renderLock_);
    int64_t pos = 0;
    if (source_ && source_->position(pos))
        return pos;
    // 0 when the stream is closed or the source reports no position.
    return 0;
}

void TempoStream::closeLocked() {
    // After this, length reports BASS_ERROR_HANDLE, produce returns -1 and decodedPosition gives
    // 0.
    source_.reset();
}

} // namespace corvanel::audio
