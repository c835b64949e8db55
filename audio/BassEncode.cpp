// The encoder operations: a WAV (or headerless) file written here, or a command-line program
// fed 16-bit samples on its standard input. Data comes from BASS_Encode_Write and from what
// the channel renders (a DSP routine of lowest priority, so it sees the final samples).

#include "base/AudioThread.h"
#include "audio/include/bass.h"
#include "base/CommandLine.h"
#include "audio/include/EncodeFailure.h"
#include "audio/include/EncoderPrograms.h"
#include "audio/encode/ChildProcess.h"
#include "audio/encode/EncodeQueue.h"
#include "audio/encode/Outputs.h"
#include "audio/encode/WavFileWriter.h"
#include "audio/internal/PathText.h"
#include "base/TextCodec.h"
#include "audio/internal/Registry.h"

#include <climits>
#include <cstdint>
#include <memory>

namespace corvanel::audio {

namespace {

using encode::EncodeFault;
using encode::EncodeQueue;
using encode::EncodeResult;

// Any flag bit outside this set makes BASS_Encode_Start fail with BASS_ERROR_ILLPARAM.
constexpr DWORD kKnownFlags = BASS_ENCODE_NOHEAD | BASS_ENCODE_PCM | BASS_ENCODE_QUEUE |
                              BASS_ENCODE_AUTOFREE | BASS_ENCODE_STDOUT | BASS_UNICODE;

// A registered handle object tying a channel to the queue that carries data to the output; dsp_ is
// the DSP feeding it, 0 when none was set.
class Encoder final : public HandleObject {
  public:
    Encoder(DWORD channel, std::unique_ptr<EncodeQueue> queue)
        : channel_(channel), queue_(std::move(queue)) {}

    DWORD channel() const { return channel_; }
    HDSP dsp() const { return dsp_; }
    void setDsp(HDSP dsp) { dsp_ = dsp; }
    EncodeQueue& queue() { return *queue_; }

    // Freed with its channel, by BASS_Free, or after BASS_Encode_Stop: the output is ended.
    void onRelease() override { queue_->finish(); }

  private:
    // Kept so BASS_Encode_Stop can remove the DSP from the right channel.
    const DWORD channel_;
    HDSP dsp_ = 0;
    std::unique_ptr<EncodeQueue> queue_;
};

// Start and create faults map to BASS_ERROR_CREATE, pipe, program and closed faults to
// BASS_ERROR_ENDED; the return after the switch covers values outside the enumeration.
int errorCodeFor(EncodeFault fault) {
    switch (fault) {
    case EncodeFault::None:
        return 0;
    case EncodeFault::CannotStart:
    case EncodeFault::CannotCreate:
        return BASS_ERROR_CREATE;
    case EncodeFault::BrokenPipe:
    case EncodeFault::ProgramFailed:
    case EncodeFault::Closed:
        return BASS_ERROR_ENDED;
    case EncodeFault::WriteFailed:
        return BASS_ERROR_UNKNOWN;
    }
    return BASS_ERROR_UNKNOWN;
}

// Stores the code together with a readable detail and the program's messages; succeed clears all
// three, so a detail from an earlier failure never survives a successful call.
void fail(int code, std::string detail, std::string programMessages = {}) {
    setError(code);
    encode::setLastFailureDetail(std::move(detail));
    encode::setLastProgramMessages(std::move(programMessages));
}

void succeed() {
    setError(0);
    encode::setLastFailureDetail({});
    encode::setLastProgramMessages({});
}

// Feeds the encoder what the channel rendered.
CORVANEL_AUDIO_THREAD void feedFromChannel(HDSP, DWORD, void* buffer, DWORD length, void* user) {
    // The encoder handle travels as an integer in the DSP's user pointer and is looked up on each
    // call, so once the encoder is released this writes nothing.
    const auto handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(user));
    if (auto enc = lookupAs<Encoder>(handle))
        enc->queue().write(buffer, length);
}

} // namespace

} // namespace corvanel::audio

using namespace corvanel::audio;

extern "C" DWORD BASS_Encode_GetVersion(void) {
    return CORVANEL_AUDIO_VERSION;
}

extern "C" HENCODE BASS_Encode_Start(DWORD handle, const void* cmdline, DWORD flags,
                                     ENCODEPROC proc, void* user) {
    (void)user;
    // The user pointer is ignored; an output callback is refused.
    if (proc != nullptr) {
        fail(BASS_ERROR_NOTAVAIL, "an encoder output callback is not supported");
        return 0;
    }
    if ((flags & ~kKnownFlags) != 0 || cmdline == nullptr) {
        fail(BASS_ERROR_ILLPARAM, "unknown encoder flags or no file name / command line");
        return 0;
    }
    // Checked first because the WAV header and file output need the channel's rate and channel
    // count.
    const std::optional<ChannelFormat> format = channelFormat(handle);
    if (!format) {
        fail(BASS_ERROR_HANDLE, "not a channel");
        return 0;
    }
    // A file name's bytes come through as they are, also where they are not UTF-8.
    std::string text;
    // With BASS_UNICODE the command line is UTF-16: PathFromUtf16 is tried first, and a lossy
    // UTF-8 conversion is used when it gives nothing.
    if ((flags & BASS_UNICODE) != 0) {
        const auto* wide = static_cast<const char16_t*>(cmdline);
        text = corvanel::PathFromUtf16(wide).value_or(corvanel::Utf16ToUtf8Lossy(wide));
    } else {
        text = static_cast<const char*>(cmdline);
    }

    EncodeResult started;
    std::unique_ptr<encode::EncoderOutput> output;
    // BASS_ENCODE_PCM writes to the file named by the text instead of starting a program;
    // BASS_ENCODE_NOHEAD picks the raw container over WAV.
    const bool toFile = (flags & BASS_ENCODE_PCM) != 0;
    const bool header = (flags & BASS_ENCODE_NOHEAD) == 0;
    if (toFile) {
        output = encode::createFileOutput(
            std::filesystem::u8path(text), static_cast<int>(format->freq),
            static_cast<int>(format->chans),
            header ? encode::WavFileWriter::Container::Wave : encode::WavFileWriter::Container::Raw,
            started);
    } else {
        // The text is split into program and arguments; blank text yields no argv and fails with
        // BASS_ERROR_ILLPARAM.
        const std::vector<std::string> argv = corvanel::splitCommandLine(text);
        if (argv.empty()) {
            fail(BASS_ERROR_ILLPARAM, "empty command line");
            return 0;
        }
        output = encode::startProgramOutput(argv, (flags & BASS_ENCODE_STDOUT) != 0, started);
    }
    // On failure the fault reported in started is turned into the BASS error code.
    if (!output) {
        fail(errorCodeFor(started.fault), started.detail);
        return 0;
    }

    // BASS_ENCODE_QUEUE selects queued writing; the queue's size comes from
    // BASS_CONFIG_ENCODE_QUEUE.
    const auto mode =
        (flags & BASS_ENCODE_QUEUE) != 0 ? EncodeQueue::Mode::Queued : EncodeQueue::Mode::Direct;
    auto queue = std::make_unique<EncodeQueue>(std::move(output), mode,
                                               configValue(BASS_CONFIG_ENCODE_QUEUE));
    // A program gets a streaming WAV header as the first bytes on its input, ahead of any sample;
    // file output gets its container from createFileOutput instead.
    if (!toFile && header) {
        const auto h = encode::streamingWavHeader(format->freq, format->chans);
        queue->write(h.data(), h.size());
    }
    auto encoder = std::make_shared<Encoder>(handle, std::move(queue));
    // A zero handle means registration failed, reported as BASS_ERROR_MEM.
    const uint32_t encHandle = registerObject(encoder);
    if (encHandle == 0) {
        fail(BASS_ERROR_MEM, "no encoder handle");
        return 0;
    }

    // With AUTOFREE the channel's free hook releases the encoder; if the hook cannot be added the
    // channel is gone, so the encoder just registered is released again.
    if ((flags & BASS_ENCODE_AUTOFREE) != 0 &&
        !addFreeHook(handle, [encHandle] { releaseHandle(encHandle); })) {
        releaseHandle(encHandle);
        fail(BASS_ERROR_HANDLE, "the channel was freed");
        return 0;
    }
    // Priority INT_MIN puts this DSP after all others on the channel; its handle is kept for
    // BASS_Encode_Stop, which removes it only when it is nonzero.
    const HDSP dsp =
        BASS_ChannelSetDSP(handle, feedFromChannel,
                           reinterpret_cast<void*>(static_cast<uintptr_t>(encHandle)), INT_MIN);
    encoder->setDsp(dsp);
    succeed();
    return encHandle;
}

extern "C" BOOL BASS_Encode_Write(DWORD handle, const void* buffer, DWORD length) {
    const auto enc = lookupAs<Encoder>(handle);
    if (!enc) {
        fail(BASS_ERROR_HANDLE, "not an encoder");
        return FALSE;
    }
    // A null buffer is accepted only with length 0.
    if (buffer == nullptr && length > 0) {
        fail(BASS_ERROR_ILLPARAM, "no data");
        return FALSE;
    }
    // The queue refuses writes once its output has failed.
    if (!enc->queue().write(buffer, length)) {
        fail(BASS_ERROR_ENDED, "the encoder has already failed");
        return FALSE;
    }
    succeed();
    return TRUE;
}

extern "C" BOOL BASS_Encode_Stop(DWORD handle) {
    const auto enc = lookupAs<Encoder>(handle);
    if (!enc) {
        fail(BASS_ERROR_HANDLE, "not an encoder");
        return FALSE;
    }
    // The DSP is removed before the queue is finished, so no channel data arrives while the output
    // is being ended; the handle is released even when finishing fails.
    if (enc->dsp() != 0)
        BASS_ChannelRemoveDSP(enc->channel(), enc->dsp());
    const EncodeResult result = enc->queue().finish();
    releaseHandle(handle);
    if (!result.ok()) {
        fail(errorCodeFor(result.fault), result.detail, result.programMessages);
        return FALSE;
    }
    succeed();
    return TRUE;
}

extern "C" BOOL BASS_Encode_SetQueueLimit(HENCODE handle, DWORD bytes) {
    const auto enc = lookupAs<Encoder>(handle);
    if (!enc) {
        fail(BASS_ERROR_HANDLE, "not an encoder");
        return FALSE;
    }
    // The new limit goes straight to the queue.
    enc->queue().setLimit(bytes);
    succeed();
    return TRUE;
}

namespace corvanel::audio::encode {

// Returns false for a handle that is not an encoder; otherwise the queue is told to cut its output
// short.
bool cutShort(HENCODE encoder) {
    const auto enc = lookupAs<Encoder>(encoder);
    if (!enc)
        return false;
    enc->queue().cutShort();
    return true;
}

// Each live encoder program group gets SIGTERM, up to a second to end, then SIGKILL.
void endEncoderPrograms() {
    ChildProcess::endAll();
}

} // namespace corvanel::audio::encode
