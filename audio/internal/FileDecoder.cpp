/*
 * Opens an audio file or named pipe through FFmpeg and decodes its best audio stream to
 * interleaved 16-bit samples at the stream's own rate and channel count. open() checks the path,
 * restricts FFmpeg to the file protocol and to the containers and codecs the given opener kind
 * takes, then primes one decoded frame before returning. read() drains `pending`, refilling it
 * frame by frame through decodeMore(), which drives the send/receive loop, the end-of-input flush
 * and error counting. seek() repositions the demuxer, flushes decoder and converter, and sets
 * skipTarget so convert() trims output to the exact frame.
 */
#include "audio/internal/FileDecoder.h"

#include "audio/include/bass.h"
#include "audio/internal/FfmpegLimits.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <vector>

namespace corvanel::audio {

namespace {

struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrFreer {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
// Each owner is empty when nothing is open.
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

// A run of undecodable packets this long ends the stream (as stopped on an error) instead of
// looping over garbage.
constexpr int kMaxConsecutiveErrors = 500;

// Linear search; the lists passed are at most twenty entries.
bool among(AVCodecID id, std::initializer_list<AVCodecID> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Every container an opener takes (the mp4 demuxer is named "mov,mp4,m4a,...").
constexpr const char* kOpenedContainers = "wav,aiff,mp3,ogg,flac,aac,mov,asf,asf_o";

// A null name becomes empty and so matches no kind; the mp4 test is a substring test because the
// demuxer's name lists several extensions.
bool containerAccepted(OpenerKind kind, const char* name) {
    const std::string n = name ? name : "";
    switch (kind) {
    case OpenerKind::Generic:
        return n == "wav" || n == "aiff" || n == "mp3" || n == "ogg" || n == "flac";
    case OpenerKind::Aac:
        return n == "aac" || n.find("mp4") != std::string::npos;
    case OpenerKind::Wma:
        return n == "asf" || n == "asf_o";
    }
    return false;
}

bool codecAccepted(OpenerKind kind, AVCodecID id) {
    switch (kind) {
    case OpenerKind::Generic:
        return among(id, {AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_PCM_U8,
                          AV_CODEC_ID_PCM_S8,    AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_S24BE,
                          AV_CODEC_ID_PCM_S32LE, AV_CODEC_ID_PCM_S32BE, AV_CODEC_ID_PCM_F32LE,
                          AV_CODEC_ID_PCM_F32BE, AV_CODEC_ID_PCM_F64LE, AV_CODEC_ID_PCM_F64BE,
                          AV_CODEC_ID_PCM_ALAW,  AV_CODEC_ID_PCM_MULAW, AV_CODEC_ID_MP1,
                          AV_CODEC_ID_MP2,       AV_CODEC_ID_MP3,       AV_CODEC_ID_VORBIS,
                          AV_CODEC_ID_FLAC,      AV_CODEC_ID_OPUS});
    case OpenerKind::Aac:
        return id == AV_CODEC_ID_AAC;
    case OpenerKind::Wma:
        return among(id, {AV_CODEC_ID_WMAV1, AV_CODEC_ID_WMAV2, AV_CODEC_ID_WMAPRO,
                          AV_CODEC_ID_WMALOSSLESS, AV_CODEC_ID_WMAVOICE});
    }
    return false;
}

// The container decides first; only the generic containers fall through to the codec, so an ogg
// file holding FLAC or Opus gets the codec's type and anything left, such as Vorbis, is OGG.
uint32_t ctypeOf(const std::string& container, AVCodecID id) {
    if (container == "wav")
        return BASS_CTYPE_STREAM_WAV;
    if (container == "aiff")
        return BASS_CTYPE_STREAM_AIFF;
    if (container == "aac")
        return BASS_CTYPE_STREAM_AAC;
    if (container.find("mp4") != std::string::npos)
        return BASS_CTYPE_STREAM_MP4;
    if (container.rfind("asf", 0) == 0)
        return BASS_CTYPE_STREAM_WMA;
    switch (id) {
    case AV_CODEC_ID_MP3:
        return BASS_CTYPE_STREAM_MP3;
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
        return BASS_CTYPE_STREAM_MP2;
    case AV_CODEC_ID_FLAC:
        return BASS_CTYPE_STREAM_FLAC;
    case AV_CODEC_ID_OPUS:
        return BASS_CTYPE_STREAM_OPUS;
    default:
        return BASS_CTYPE_STREAM_OGG;
    }
}

} // namespace

// Decoder state behind FileDecoder; packet and frame are allocated on construction and checked for
// null in open().
struct FileDecoder::Impl {
    FormatPtr format;
    CodecPtr codec;
    SwrPtr swr;
    PacketPtr packet{av_packet_alloc()};
    FramePtr frame{av_frame_alloc()};
    int streamIndex = -1;
    uint32_t rate = 0, channels = 0, ctype = 0, origres = 0;
    // -1 when neither the stream nor the container gives a positive duration.
    int64_t lengthFrames = -1;
    int64_t startTime = 0; // stream time base

    // The converter's input as it was set up; a change re-creates it.
    int swrInFormat = -1, swrInRate = 0;
    AVChannelLayout swrInLayout{};

    std::vector<int16_t> pending; // converted, not yet read
    size_t pendingPos = 0;        // in samples
    bool demuxEnded = false;
    bool flushSent = false;
    bool decoderEnded = false;
    bool stoppedOnError = false; // the end came from data that could not be read or decoded
    int64_t skipTarget = -1;     // after a seek: drop output before this frame

    ~Impl() { av_channel_layout_uninit(&swrInLayout); }

    // Reuses the converter while the frame's format, rate and layout match the last setup. An
    // unspecified or empty input layout is replaced by the default layout for its count, or for
    // the stream's count. Output is always S16 at the stream rate with the default layout for
    // `channels`. The input description is stored even on failure, but swr is then emptied, so the
    // next frame tries again.
    bool setupConverter(const AVFrame* f) {
        if (swr && f->format == swrInFormat && f->sample_rate == swrInRate &&
            av_channel_layout_compare(&f->ch_layout, &swrInLayout) == 0)
            return true;
        AVChannelLayout in{}, out{};
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&in, f->ch_layout.nb_channels > 0
                                               ? f->ch_layout.nb_channels
                                               : static_cast<int>(channels));
        else
            av_channel_layout_copy(&in, &f->ch_layout);
        av_channel_layout_default(&out, static_cast<int>(channels));
        SwrContext* raw = nullptr;
        int err =
            swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, static_cast<int>(rate), &in,
                                static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
        swr.reset(raw);
        if (err >= 0 && swr)
            err = swr_init(swr.get());
        av_channel_layout_uninit(&out);
        // Frees the previous layout before taking over `in`'s storage, which is why `in` itself is
        // not uninitialised.
        av_channel_layout_uninit(&swrInLayout);
        swrInLayout = in;
        swrInFormat = f->format;
        swrInRate = f->sample_rate;
        if (err < 0) {
            swr.reset();
            return false;
        }
        return true;
    }

    // Appends the frame's samples to `pending`, minus what a seek asked to skip.
    void convert(const AVFrame* f) {
        if (f->nb_samples <= 0 || f->sample_rate <= 0 || !setupConverter(f))
            return;
        // An upper bound for this frame plus whatever the converter still holds.
        const int capacity = swr_get_out_samples(swr.get(), f->nb_samples);
        if (capacity <= 0)
            return;
        // Everything already read: restart at the front so the buffer does not grow without end.
        if (pendingPos == pending.size()) {
            pending.clear();
            pendingPos = 0;
        }
        const size_t old = pending.size();
        pending.resize(old + static_cast<size_t>(capacity) * channels);
        uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(pending.data() + old)};
        const int got = swr_convert(swr.get(), outPlanes, capacity,
                                    const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        // Shrinks to what swr_convert actually wrote; a negative result keeps nothing.
        pending.resize(old + static_cast<size_t>(std::max(got, 0)) * channels);
        if (skipTarget >= 0) {
            int64_t start = skipTarget; // timestamps missing: take the seek as exact
            const int64_t ts = f->best_effort_timestamp;
            if (ts != AV_NOPTS_VALUE) {
                const AVRational tb = format->streams[streamIndex]->time_base;
                // The frame's first output frame, from stream time relative to startTime, e.g. ts
                // 2000 with startTime 1000 in 1/1000 at 48000 Hz gives 48000.
                start = av_rescale_q(ts - startTime, tb, AVRational{1, static_cast<int>(rate)});
            }
            // Frames before the target, limited to what this frame produced, e.g. target 48100,
            // start 48000, got 1024 drops 100.
            const int64_t drop = std::clamp<int64_t>(skipTarget - start, 0, std::max(got, 0));
            pending.erase(pending.begin() + static_cast<ptrdiff_t>(old),
                          pending.begin() + static_cast<ptrdiff_t>(old + drop * channels));
            // If the target fell inside this frame skipping ends; if the whole frame was dropped
            // it goes on only while the target lies beyond it.
            skipTarget = drop < got ? -1 : start + got < skipTarget ? skipTarget : -1;
        }
    }

    // Decodes one more frame into `pending`; false at the end.
    bool decodeMore() {
        // Counts failed receives and sends within this call only; a successful frame returns and
        // starts the count over next time.
        int errors = 0;
        while (!decoderEnded) {
            int ret = avcodec_receive_frame(codec.get(), frame.get());
            if (ret == 0) {
                convert(frame.get());
                av_frame_unref(frame.get());
                return true;
            }
            if (ret == AVERROR_EOF) {
                decoderEnded = true;
                break;
            }
            if (ret != AVERROR(EAGAIN)) {
                // The packet did not decode: go on with the next one, as sending does.
                if (++errors > kMaxConsecutiveErrors) {
                    decoderEnded = stoppedOnError = true;
                    break;
                }
                continue; // the decoder asks for the next packet once this one is dropped
            }
            // Out of packets: one null packet asks the decoder to hand out what it buffered, after
            // which it reports AVERROR_EOF; if it never does, the second pass ends here.
            if (demuxEnded) {
                if (flushSent) {
                    decoderEnded = true;
                    break;
                }
                avcodec_send_packet(codec.get(), nullptr);
                flushSent = true;
                continue;
            }
            ret = av_read_frame(format.get(), packet.get());
            if (ret < 0) {
                demuxEnded = true;
                // A read failure other than end of file marks the stream as cut short.
                stoppedOnError = ret != AVERROR_EOF;
                continue;
            }
            // Packets of other streams are dropped unread.
            if (packet->stream_index == streamIndex) {
                ret = avcodec_send_packet(codec.get(), packet.get());
                // EAGAIN from sending is not counted; too many rejected packets end demuxing, so
                // the flush path above finishes the stream.
                if (ret < 0 && ret != AVERROR(EAGAIN) && ++errors > kMaxConsecutiveErrors)
                    demuxEnded = stoppedOnError = true;
            }
            av_packet_unref(packet.get());
        }
        return false;
    }

    // Whole frames left; only called once `channels` is set, as it divides by it.
    size_t pendingFrames() const { return (pending.size() - pendingPos) / channels; }
};

FileDecoder::FileDecoder() : impl_(new Impl) {}
FileDecoder::~FileDecoder() = default;

// Returns null with `error` set to a BASS error code on each failure; a regular file must open for
// reading and be non-empty, a pipe is not probed that way.
std::unique_ptr<FileDecoder> FileDecoder::open(const std::string& utf8Path, OpenerKind kind,
                                               int& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path = fs::u8path(utf8Path);
    const fs::file_status status = fs::status(path, ec);
    // A pipe is decoded as it comes, in the formats that are recognised without seeking.
    const bool pipe = fs::is_fifo(status);
    if (utf8Path.empty() || !(fs::is_regular_file(status) || pipe)) {
        error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    if (!pipe && !std::ifstream(path, std::ios::binary).is_open()) {
        error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    if (!pipe && fs::file_size(path, ec) == 0) {
        error = BASS_ERROR_FILEFORM;
        return nullptr;
    }

    setUpFfmpeg();

    std::unique_ptr<FileDecoder> d(new FileDecoder);
    Impl& m = *d->impl_;
    if (!m.packet || !m.frame) {
        error = BASS_ERROR_MEM;
        return nullptr;
    }
    // A name is a file's name, never an FFmpeg URL ("pipe:0", "subfile,,...:x", "file:x"
    // relative): an absolute file: URL, with only the file protocol allowed, also for any
    // file a demuxer opens from inside this one.
    const std::string url = "file:" + fs::absolute(path, ec).string();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kOpenedContainers, 0);
    AVFormatContext* raw = nullptr;
    const int opened = ec ? -1 : avformat_open_input(&raw, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    m.format.reset(raw);
    // Decides, with the opener kind, which containers and codecs are accepted.
    const std::string container = m.format->iformat->name;
    // A pipe cannot be read again by the next opener, and a name without an extension
    // (standard input redirected from a file) is not tried by it: the first opener takes what
    // the AAC one would.
    const bool asAac = (pipe || path.extension().empty()) && kind == OpenerKind::Generic &&
                       containerAccepted(OpenerKind::Aac, container.c_str());
    if (asAac)
        kind = OpenerKind::Aac;
    // Stream info is read only after the container is accepted.
    if (!containerAccepted(kind, container.c_str()) ||
        avformat_find_stream_info(m.format.get(), nullptr) < 0) {
        error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    m.streamIndex = av_find_best_stream(m.format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (m.streamIndex < 0) {
        error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    AVStream* stream = m.format->streams[m.streamIndex];
    const AVCodecParameters* par = stream->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    // The kind's codec list is checked as well as whether FFmpeg has a decoder.
    if (!codecAccepted(kind, par->codec_id) || !codec) {
        error = BASS_ERROR_CODEC;
        return nullptr;
    }
    m.codec.reset(avcodec_alloc_context3(codec));
    if (!m.codec || avcodec_parameters_to_context(m.codec.get(), par) < 0 ||
        avcodec_open2(m.codec.get(), codec, nullptr) < 0) {
        error = BASS_ERROR_CODEC;
        return nullptr;
    }
    const int rate = m.codec->sample_rate > 0 ? m.codec->sample_rate : par->sample_rate;
    const int chans = m.codec->ch_layout.nb_channels > 0 ? m.codec->ch_layout.nb_channels
                                                         : par->ch_layout.nb_channels;
    // Rate and channel count come from the opened codec, else from the stream parameters; more
    // than 32 channels is refused.
    if (rate <= 0 || chans <= 0 || chans > 32) {
        error = BASS_ERROR_FORMAT;
        return nullptr;
    }
    m.rate = static_cast<uint32_t>(rate);
    m.channels = static_cast<uint32_t>(chans);
    m.ctype = ctypeOf(container, par->codec_id);
    const int bits = av_get_bits_per_sample(par->codec_id);
    // 0 when the codec has no fixed sample size, as with compressed formats.
    m.origres = bits > 0 ? static_cast<uint32_t>(bits) : 0;
    m.startTime = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        m.lengthFrames = av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate});
    else if (m.format->duration != AV_NOPTS_VALUE && m.format->duration > 0)
        m.lengthFrames = av_rescale(m.format->duration, rate, AV_TIME_BASE);

    // A file that does not give one frame of audio is not a file of this format.
    while (m.pendingFrames() == 0)
        if (!m.decodeMore()) {
            error = BASS_ERROR_FILEFORM;
            return nullptr;
        }
    return d;
}

uint32_t FileDecoder::rate() const {
    return impl_->rate;
}
uint32_t FileDecoder::channels() const {
    return impl_->channels;
}
uint32_t FileDecoder::ctype() const {
    return impl_->ctype;
}
uint32_t FileDecoder::origres() const {
    return impl_->origres;
}
int64_t FileDecoder::lengthFrames() const {
    return impl_->lengthFrames;
}
bool FileDecoder::stoppedOnError() const {
    return impl_->stoppedOnError;
}

// Copies whole frames; fewer than `frames` are returned only when decodeMore() reports the end.
size_t FileDecoder::read(int16_t* out, size_t frames) {
    Impl& m = *impl_;
    size_t done = 0;
    while (done < frames) {
        if (m.pendingFrames() == 0 && !m.decodeMore())
            break;
        const size_t n = std::min(frames - done, m.pendingFrames());
        std::memcpy(out + done * m.channels, m.pending.data() + m.pendingPos,
                    n * m.channels * sizeof(int16_t));
        m.pendingPos += n * m.channels;
        done += n;
    }
    return done;
}

// `target` is a frame index at the stream rate; e.g. 48000 at 48000 Hz with time base 1/1000 gives
// ts = startTime + 1000.
bool FileDecoder::seek(int64_t target) {
    Impl& m = *impl_;
    AVStream* stream = m.format->streams[m.streamIndex];
    const int64_t ts = m.startTime + av_rescale_q(target, AVRational{1, static_cast<int>(m.rate)},
                                                  stream->time_base);
    // Asks for a keyframe at or before ts, then falls back to a backward seek; on failure nothing
    // is reset and playback goes on from where it was.
    if (avformat_seek_file(m.format.get(), m.streamIndex, INT64_MIN, ts, ts, 0) < 0 &&
        av_seek_frame(m.format.get(), m.streamIndex, ts, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(m.codec.get());
    m.swr.reset(); // drops samples it held back from before the seek
    m.pending.clear();
    m.pendingPos = 0;
    // A seek after the end makes the stream readable again.
    m.demuxEnded = m.flushSent = m.decoderEnded = m.stoppedOnError = false;
    // convert() drops decoded output before this frame, since the demuxer lands at or before it.
    m.skipTarget = target;
    return true;
}

} // namespace corvanel::audio
