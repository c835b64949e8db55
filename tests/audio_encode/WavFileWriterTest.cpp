/*
 * Writes 16-bit little-endian PCM through createFileOutput and EncodeQueue, or through
 * WavFileWriter directly, then reads the file back with libsndfile. The header's format, rate,
 * channels and frame count, and the sample bytes, must match what was written. Sizes and write
 * chunks vary, including writes that split samples and frames. Other cases check that a trailing
 * partial frame is dropped, that a Wave file is RF64 that stays RIFF, that a raw file has no
 * header, that an abandoned writer leaves a readable file, and that create and write failures come
 * back as EncodeResult faults.
 */
#include "audio/encode/WavFileWriter.h"
#include "tests/audio_encode/TestSupport.h"
#include "audio/encode/EncodeQueue.h"
#include "audio/encode/Outputs.h"

#include <sndfile.h>

#include <gtest/gtest.h>

namespace corvanel::audio::encode {
namespace {

using test::TempFolder;

// Little-endian 16-bit interleaved samples covering the extremes.
std::vector<std::byte> samples(std::size_t frames, int channels) {
    std::vector<std::byte> out;
    for (std::size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            // Each value is (f*977 + c*13331) % 65536 - 32768, keeping the low 16 bits as a signed
            // sample. For f=0, c=0 that is -32768, stored as bytes 0x00 then 0x80, least
            // significant first.
            const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(
                (f * 977 + static_cast<std::size_t>(c) * 13331) % 65536 - 32768));
            out.push_back(static_cast<std::byte>(v & 0xFF));
            out.push_back(static_cast<std::byte>(v >> 8));
        }
    }
    return out;
}

struct ReadBack {
    SF_INFO info{};
    std::vector<std::byte> bytes;
};

ReadBack readWav(const std::filesystem::path& path) {
    ReadBack r;
    // If the file cannot be opened, the result keeps a zeroed info and no bytes, so the checks
    // that follow fail and do not crash.
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &r.info);
    if (f == nullptr)
        return r;
    std::vector<short> s(static_cast<std::size_t>(r.info.frames * r.info.channels));
    sf_readf_short(f, s.data(), r.info.frames);
    sf_close(f);
    // Turns the shorts back into little-endian bytes so the result can be compared directly with
    // what samples() produced.
    for (short v : s) {
        const auto u = static_cast<std::uint16_t>(v);
        r.bytes.push_back(static_cast<std::byte>(u & 0xFF));
        r.bytes.push_back(static_cast<std::byte>(u >> 8));
    }
    return r;
}

struct WavCase {
    int rate;
    int channels;
    std::size_t frames;
    std::size_t chunk; // bytes per write; odd sizes split frames
};

class WavExport : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavExport, FileReadsBackAsWritten) {
    const WavCase& c = GetParam();
    TempFolder dir;
    const auto path = dir / "out.wav";
    EncodeResult started;
    auto out = createFileOutput(path, c.rate, c.channels, WavFileWriter::Container::Wave, started);
    ASSERT_TRUE(out) << started.detail;
    EncodeQueue queue(std::move(out), EncodeQueue::Mode::Queued);
    const auto data = samples(c.frames, c.channels);
    // The last write is cut to what remains. For 22050 Hz stereo, 10001 frames are 40004 bytes:
    // nine writes of 4097 and then 3131. For the mono case, writes of 3 bytes split every second
    // sample. With 0 frames nothing is written, and the file must still read back with zero
    // frames.
    for (std::size_t i = 0; i < data.size(); i += c.chunk)
        queue.write(data.data() + i, std::min(c.chunk, data.size() - i));
    ASSERT_TRUE(queue.finish().ok());

    const ReadBack r = readWav(path);
    // A RIFF file whose format chunk is the extensible one (the RF64 writer's, downgraded).
    EXPECT_EQ(r.info.format, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16);
    EXPECT_EQ(test::ReadFile(path).substr(0, 4), "RIFF");
    EXPECT_EQ(r.info.samplerate, c.rate);
    EXPECT_EQ(r.info.channels, c.channels);
    EXPECT_EQ(r.info.frames, static_cast<sf_count_t>(c.frames));
    EXPECT_EQ(r.bytes, data);
}

INSTANTIATE_TEST_SUITE_P(Cases, WavExport,
                         ::testing::Values(WavCase{44100, 2, 44100, 88200},
                                           WavCase{22050, 2, 10001, 4097},
                                           WavCase{48000, 1, 3000, 3}, WavCase{8000, 2, 0, 1}),
                         [](const auto& row) {
                             const WavCase& c = row.param;
                             return std::to_string(c.rate) + "Hz_" +
                                    (c.channels == 1 ? "Mono_" : "Stereo_") +
                                    std::to_string(c.frames) + "Frames_InWritesOf" +
                                    std::to_string(c.chunk);
                         });

// Ten stereo 16-bit frames are 40 bytes. Writing 39 leaves 9 whole frames (36 bytes), and the last
// 3 bytes must not appear in the file.
TEST(WavFileWriter, TrailingPartialFrameIsDropped) {
    TempFolder dir;
    std::string err;
    auto w = WavFileWriter::create(dir / "p.wav", 44100, 2, WavFileWriter::Container::Wave, err);
    const auto data = samples(10, 2);
    ASSERT_TRUE(w.write({data.data(), data.size() - 1}, err)) << err;
    ASSERT_TRUE(w.close(err)) << err;
    EXPECT_EQ(readWav(dir / "p.wav").info.frames, 9);
}

// Past 4 GiB of data a RIFF header's lengths wrap; the writer is an RF64 one that stays RIFF
// while the data fits (writing 4 GiB to see the switch is left to the library's own tests).
TEST(WavFileWriter, WavIsWrittenAsRf64ThatStaysRiffWhileItFits) {
    TempFolder dir;
    std::string err;
    auto w = WavFileWriter::create(dir / "f.wav", 44100, 2, WavFileWriter::Container::Wave, err);
    ASSERT_FALSE(w.empty()) << err;
    // The writer reports RF64 as its type even though the file it leaves is RIFF.
    EXPECT_EQ(w.format() & SF_FORMAT_TYPEMASK, SF_FORMAT_RF64);
    const auto data = samples(100, 2);
    ASSERT_TRUE(w.write(data, err)) << err;
    ASSERT_TRUE(w.close(err)) << err;
    EXPECT_EQ(test::ReadFile(dir / "f.wav").substr(0, 4), "RIFF");
    EXPECT_EQ(readWav(dir / "f.wav").bytes, data);
}

TEST(WavFileWriter, RawContainerHasNoHeader) {
    TempFolder dir;
    std::string err;
    auto w = WavFileWriter::create(dir / "r.pcm", 44100, 2, WavFileWriter::Container::Raw, err);
    const auto data = samples(100, 2);
    ASSERT_TRUE(w.write(data, err));
    ASSERT_TRUE(w.close(err));
    const std::string got = test::ReadFile(dir / "r.pcm");
    // The file must be byte-for-byte the written samples, with nothing before or after them.
    EXPECT_EQ(got, std::string(reinterpret_cast<const char*>(data.data()), data.size()));
}

TEST(WavFileWriter, AbandonedWriterLeavesAValidShorterFile) {
    TempFolder dir;
    const auto data = samples(5000, 2);
    {
        std::string err;
        auto w =
            WavFileWriter::create(dir / "a.wav", 44100, 2, WavFileWriter::Container::Wave, err);
        // 4000 bytes at 4 bytes per stereo frame is 1000 frames. The writer is destroyed without
        // close(), and the file must still open with exactly those frames.
        ASSERT_TRUE(w.write({data.data(), 4000}, err));
    } // destroyed mid-export
    const ReadBack r = readWav(dir / "a.wav");
    EXPECT_EQ(r.info.frames, 1000);
    EXPECT_EQ(r.bytes, std::vector<std::byte>(data.begin(), data.begin() + 4000));
}

struct CreateFailure {
    const char* name;
    // A path is built per case from the test's own folder; captureless lambdas convert to this
    // function pointer.
    std::string (*path)(const TempFolder&);
};

class WavCreateFailure : public ::testing::TestWithParam<CreateFailure> {};

TEST_P(WavCreateFailure, IsReported) {
    TempFolder dir;
    EncodeResult r;
    EXPECT_FALSE(
        createFileOutput(GetParam().path(dir), 44100, 2, WavFileWriter::Container::Wave, r));
    EXPECT_EQ(r.fault, EncodeFault::CannotCreate);
    EXPECT_FALSE(r.detail.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WavCreateFailure,
    ::testing::Values(
        CreateFailure{"MissingFolder",
                      [](const TempFolder& d) { return (d / "no" / "such" / "x.wav").string(); }},
        CreateFailure{"PathIsAFolder", [](const TempFolder& d) { return d.Path().string(); }},
        CreateFailure{"FolderIsAFile",
                      [](const TempFolder& d) {
                          // Creates an ordinary file named "file", so the path below asks for a
                          // folder that is really a file.
                          test::writeScript(d / "file", "");
                          return (d / "file" / "x.wav").string();
                      }}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

TEST(WavFileWriter, DiskFullIsReported) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EncodeResult started;
    // Writing to /dev/full fails for lack of space. The header may already fail in
    // createFileOutput, and the check below accepts that as CannotCreate.
    auto out = createFileOutput("/dev/full", 44100, 2, WavFileWriter::Container::Wave, started);
    if (!out) {
        // Failing already at the header is a correct report too.
        EXPECT_EQ(started.fault, EncodeFault::CannotCreate);
        return;
    }
    EncodeQueue queue(std::move(out), EncodeQueue::Mode::Queued);
    const auto data = samples(44100, 2);
    // One second of stereo audio, 176400 bytes, must fail as WriteFailed by the time finish()
    // reports.
    queue.write(data.data(), data.size());
    const EncodeResult r = queue.finish();
    EXPECT_EQ(r.fault, EncodeFault::WriteFailed) << r.detail;
}

} // namespace
} // namespace corvanel::audio::encode
