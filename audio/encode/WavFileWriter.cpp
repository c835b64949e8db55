/*
 * Writes 16-bit PCM through libsndfile. Each write regroups a little-endian byte stream into whole
 * frames, converts them to host shorts and writes them; the header is updated on every write. The
 * factory functions check the format, open a file by path or on a descriptor, and hand the SNDFILE
 * to adopt(), which sets the RF64 and header options for both. All state lives in Impl, and a
 * writer without one is empty. close() takes Impl out before finalising, so every way of ending
 * the file leaves the writer empty. Separately, streamingWavHeader builds a fixed header for
 * outputs that cannot seek.
 */
#include "audio/encode/WavFileWriter.h"

#include <cstdint>
#include <vector>

#include <sndfile.h>
#include <unistd.h>

namespace corvanel::audio::encode {

// Builds the 44-byte header field by field, with every number little-endian. Example: 48000 Hz
// stereo gives a byte rate of 48000 × 2 × 2 = 192000 and a block align of 4.
std::vector<std::byte> streamingWavHeader(std::uint32_t sampleRate, std::uint32_t channels) {
    std::vector<std::byte> h;
    auto text = [&h](const char* s) {
        for (int i = 0; i < 4; ++i)
            h.push_back(static_cast<std::byte>(s[i]));
    };
    auto u32 = [&h](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            h.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&h](std::uint32_t v) {
        h.push_back(static_cast<std::byte>(v & 0xFF));
        h.push_back(static_cast<std::byte>((v >> 8) & 0xFF));
    };
    text("RIFF");
    u32(0xFFFFFFFFu);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1); // PCM
    u16(channels);
    u32(sampleRate);
    u32(sampleRate * channels * 2);
    u16(channels * 2);
    u16(16);
    text("data");
    u32(0xFFFFFFFFu);
    return h;
}

struct WavFileWriter::Impl {
    SNDFILE* file = nullptr;
    // Sizes a frame as channels × 2 bytes.
    int channels = 0;
    std::vector<std::byte> partial; // bytes of a frame not yet complete
    bool failed = false;            // a write already failed; later data is dropped
};

WavFileWriter::WavFileWriter() = default;
WavFileWriter::WavFileWriter(WavFileWriter&&) noexcept = default;
WavFileWriter& WavFileWriter::operator=(WavFileWriter&& other) noexcept {
    // The current file is finalised first, with its error discarded, before the other's state is
    // taken over, so an open SNDFILE is not left behind.
    if (this != &other) {
        std::string ignored;
        close(ignored);
        impl_ = std::move(other.impl_);
    }
    return *this;
}

WavFileWriter::~WavFileWriter() {
    std::string ignored;
    close(ignored);
}

namespace {

SF_INFO InfoFor(int sampleRate, int channels, WavFileWriter::Container container) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    // Wave is RF64 with 16-bit PCM; Raw has no header and sets little-endian byte order
    // explicitly.
    info.format = container == WavFileWriter::Container::Wave
                      ? SF_FORMAT_RF64 | SF_FORMAT_PCM_16
                      : SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
    return info;
}

} // namespace

WavFileWriter WavFileWriter::adopt(SNDFILE* file, int channels, std::string& error) {
    WavFileWriter writer;
    if (file == nullptr) {
        // With a null file, sf_strerror(nullptr) gives the reason the last open failed.
        error = sf_strerror(nullptr);
        return writer;
    }
    // Until the data outgrows RIFF's 32-bit lengths the file stays an ordinary WAV.
    sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    // Header lengths are rewritten on every write, so even a file never closed stays readable.
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    writer.impl_ = std::make_unique<Impl>();
    writer.impl_->file = file;
    writer.impl_->channels = channels;
    return writer;
}

WavFileWriter WavFileWriter::create(const std::filesystem::path& path, int sampleRate, int channels,
                                    Container container, std::string& error) {
    if (sampleRate <= 0 || channels <= 0) {
        error = "invalid sample format";
        return {};
    }
    SF_INFO info = InfoFor(sampleRate, channels, container);
#ifdef _WIN32
    SNDFILE* file = sf_wchar_open(path.c_str(), SFM_WRITE, &info);
#else
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
#endif
    return adopt(file, channels, error);
}

WavFileWriter WavFileWriter::createOnDescriptor(int fd, int sampleRate, int channels,
                                                Container container, std::string& error) {
    if (sampleRate <= 0 || channels <= 0) {
        ::close(fd);
        error = "invalid sample format";
        return {};
    }
    SF_INFO info = InfoFor(sampleRate, channels, container);
    // SF_TRUE makes sf_close close fd; only when this open fails is fd closed here.
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (file == nullptr)
        ::close(fd);
    return adopt(file, channels, error);
}

int WavFileWriter::format() const {
    if (!impl_)
        return 0;
    SF_INFO info{};
    // Gives the format as libsndfile currently reports it for the open file, not the one
    // requested.
    sf_command(impl_->file, SFC_GET_CURRENT_SF_INFO, &info, sizeof info);
    return info.format;
}

bool WavFileWriter::write(std::span<const std::byte> bytes, std::string& error) {
    if (!impl_) {
        error = "file is not open";
        return false;
    }
    if (impl_->failed) {
        error = "an earlier write failed";
        return false;
    }
    Impl& s = *impl_;
    // Bytes are appended to the previous call's leftover, and only whole frames are written.
    // Example: with 2 channels a frame is 4 bytes, so 10 bytes give 2 frames (8 bytes) and the
    // last 2 wait for the next write.
    const std::size_t frameBytes = static_cast<std::size_t>(s.channels) * sizeof(short);
    s.partial.insert(s.partial.end(), bytes.begin(), bytes.end());
    const std::size_t frames = s.partial.size() / frameBytes;
    if (frames == 0)
        return true;

    // The input is little-endian; sf_write_raw would take it as is only on such hosts, so go
    // through host shorts to stay endian-neutral.
    std::vector<short> samples(frames * static_cast<std::size_t>(s.channels));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto lo = static_cast<unsigned>(s.partial[2 * i]);
        const auto hi = static_cast<unsigned>(s.partial[2 * i + 1]);
        // Example: the bytes 0x34, 0x12 give 0x1234, and 0xFF, 0xFF give 0xFFFF, which is -1 as a
        // short.
        samples[i] = static_cast<short>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    s.partial.erase(s.partial.begin(),
                    s.partial.begin() + static_cast<std::ptrdiff_t>(frames * frameBytes));

    const sf_count_t written =
        sf_writef_short(s.file, samples.data(), static_cast<sf_count_t>(frames));
    // A short count or an error flag marks the writer failed, so later writes are refused.
    // libsndfile's message is used unless it is empty or its no-error text.
    if (written != static_cast<sf_count_t>(frames) || sf_error(s.file) != SF_ERR_NO_ERROR) {
        s.failed = true;
        const char* why = sf_strerror(s.file);
        error = (why != nullptr && *why != '\0') ? why : "write failed";
        if (error == "No Error.")
            error = "write failed";
        return false;
    }
    return true;
}

bool WavFileWriter::close(std::string& error) {
    if (!impl_)
        return true;
    // Taking impl_ out first leaves the writer empty whatever happens next, which makes a second
    // close() return true.
    std::unique_ptr<Impl> s = std::move(impl_);
    const bool hadFailed = s->failed;
    sf_write_sync(s->file);
    const int rc = sf_close(s->file);
    if (rc != 0) {
        error = sf_error_number(rc);
        return false;
    }
    // Reported only after the file was closed, so a writer whose write failed still gets its
    // header finalised.
    if (hadFailed) {
        error = "an earlier write failed";
        return false;
    }
    return true;
}

} // namespace corvanel::audio::encode
