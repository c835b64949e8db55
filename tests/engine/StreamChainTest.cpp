// The stream chain against real files and the real audio layer (SDL's dummy driver; the disk
// driver where what is heard is compared).
#include "engine/StreamChain.h"
#include "tests/audio_streams/AudioFixtures.h"
#include "audio/include/AudioDiagnostics.h"
#include "audio/include/PlaybackLead.h"
#include "audio/include/bass.h"
#include "base/TextCodec.h"
#include "dsp/CorvanelError.h"
#include "dsp/ReduceOffline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

using namespace corvanel;
using namespace corvanel::audio::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Message the chain's CorvanelError carries when no opener can read the source. The tests compare
// whole messages, so this must match the chain's text byte for byte.
const std::string kUnsupported = "対応していないファイル形式です";

// Noise without zero samples, so where it starts shows in a capture.
std::vector<int16_t> Signal(size_t frames, uint32_t seed) {
    // Quartering keeps the values well inside int16. A value that becomes 0 is set to 1, so the
    // signal has no zero sample, and any zero in a capture is silence. For example, a noise value
    // of 3 becomes 0 and then 1.
    auto s = Noise(frames, 2, seed);
    for (auto& v : s) {
        v = static_cast<int16_t>(v / 4);
        if (v == 0)
            v = 1;
    }
    return s;
}

// Only stereo files get the zero-free Signal. Other channel counts get raw Noise, because those
// tests check only headers and errors.
std::string Wav(const std::string& name, size_t frames, uint32_t seed, unsigned chans = 2,
                uint32_t rate = 44100) {
    return writeWav(name, chans == 2 ? Signal(frames, seed) : Noise(frames, chans, seed), chans,
                    rate)
        .string();
}

// Lets one test body cover both modes: Play builds for listening, and BuildForExport builds for
// writing out.
void Build(StreamChain& chain, ChainMode mode, const ChainControls& controls) {
    if (mode == ChainMode::Playback)
        chain.Play(controls);
    else
        chain.BuildForExport(controls);
}

// Returns the CorvanelError text of a failed build, or "" when the build succeeds. Any other
// exception type passes through and fails the test.
std::string ErrorOf(StreamChain& chain, ChainMode mode, const ChainControls& controls) {
    try {
        Build(chain, mode, controls);
    } catch (const CorvanelError& e) {
        return e.what();
    }
    return {};
}

float Attribute(DWORD handle, DWORD attrib) {
    // The sentinel stays when the attribute call fails, for example on a freed handle, so
    // comparisons with real values fail visibly.
    float value = -12345.0f;
    BASS_ChannelGetAttribute(handle, attrib, &value);
    return value;
}

// A chain over its own processor or over the program's one.
class ChainTest : public ::testing::Test {
  protected:
    // The dummy driver plays nowhere and writes no capture. Tests that compare what was heard
    // switch to "disk" through Init.
    void SetUp() override { Init("dummy"); }
    void TearDown() override {
        chain.reset();
        BASS_Free();
    }

    // BASS_Init fails while an earlier init is still active, and the chain's streams belong to the
    // old device. So the chain is released and BASS freed before the driver is switched. The
    // buffer length is set before the chain makes its streams, because streams created later are
    // the ones that use it.
    void Init(const char* driver) {
        chain.reset();
        BASS_Free();
        capture = useAudioDriver(driver);
        ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
        ASSERT_TRUE(BASS_SetConfig(BASS_CONFIG_BUFFER, 1100));
        // The chain writes played blocks into the test's own tap, so tests can drain it with
        // ReadUpTo.
        chain = std::make_unique<StreamChain>(tap);
    }

    ChainControls Controls(std::string path) const {
        ChainControls c;
        c.Path = std::move(path);
        // A volume bar of 0 is no attenuation (gain 1.0, see the volume test), so playback starts
        // at full level unless a test sets it.
        c.Volume = 0.0f;
        return c;
    }

    // What the device played, once the layer has closed the capture file.
    std::vector<int16_t> Captured() {
        // The disk driver finishes the capture file only when the device closes. This ends the
        // chain and BASS, so a test calls it last.
        chain.reset();
        BASS_Free();
        return readCapture(capture);
    }

    OutputTap tap{4096};
    std::unique_ptr<StreamChain> chain;
    fs::path capture;
};

// Opening --------------------------------------------------------------------------------

TEST_F(ChainTest, UnusableSourcesReleaseTheOldChainAndLeaveNoSource) {
    const std::string good = Wav("good.wav", 44100, 1);
    const std::string text = (fixtureDir() / "notes.txt").string();
    std::ofstream(text) << "not audio at all\n";
    // An AAC file under an extension that sends no opener after the generic one.
    const std::string disguised =
        convert(good, "disguised.mp3", "-c:a aac -b:a 96k -f mp4").string();
    // These two asserts set up the case: the generic opener refuses the file, and the AAC opener
    // accepts it. The failure below must therefore come from the extension picking no fallback.
    ASSERT_EQ(BASS_StreamCreateFile(FALSE, disguised.c_str(), 0, 0, BASS_STREAM_DECODE), 0u);
    ASSERT_NE(BASS_AAC_StreamCreateFile(FALSE, disguised.c_str(), 0, 0, BASS_STREAM_DECODE), 0u);

    // The cases are an empty path, plain text, a path that does not exist, and the disguised AAC
    // file.
    for (const std::string& path :
         {std::string(), text, (fixtureDir() / "missing.wav").string(), disguised}) {
        SCOPED_TRACE(path);
        chain->Params().VREnable = true;
        // Each pass first gets a fresh playing chain, so the failing open always has a running
        // chain to release.
        chain->Play(Controls(good));
        const HSTREAM oldStream = chain->dwStream(), oldFx = chain->dwFxStream(),
                      oldOut = chain->dwOutStream();
        // Waiting until the output has played makes sure the old chain was really running before
        // it is replaced.
        ASSERT_TRUE(waitFor([&] { return BASS_ChannelGetPosition(oldOut, BASS_POS_BYTE) > 0; }));

        EXPECT_EQ(ErrorOf(*chain, ChainMode::Playback, Controls(path)), kUnsupported);
        // Only the source handle is reset to 0.
        EXPECT_EQ(chain->dwStream(), 0u);
        // The other handles keep their values; their streams are gone.
        EXPECT_EQ(chain->dwFxStream(), oldFx);
        EXPECT_EQ(chain->dwOutStream(), oldOut);
        // BASS_ChannelGetLength returns -1 on failure, so a result of -1 for all three handles
        // shows their streams were freed.
        for (HSTREAM h : {oldStream, oldFx, oldOut})
            EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), static_cast<QWORD>(-1));
        char byte;
        // The tap holds nothing afterwards, so blocks from the released chain are not left for
        // readers.
        EXPECT_EQ(tap.ReadUpTo(&byte, 1), 0u);
    }
}

TEST_F(ChainTest, NonStereoSourcesNameTheirChannelCountAndStayOpen) {
    for (unsigned chans : {1u, 6u}) {
        SCOPED_TRACE(chans);
        // 22050 frames of 16-bit audio. The source length checked below is 22050 × chans × 2
        // bytes, for example 264600 for six channels.
        const std::string path = Wav("ch" + std::to_string(chans) + ".wav", 22050, 2, chans);
        EXPECT_EQ(ErrorOf(*chain, ChainMode::Playback, Controls(path)),
                  "モノラルや5.1ch音源には対応していません.(Ch=" + std::to_string(chans) + ")");
        // The refused source stays open, so its length and channel count can still be read.
        // Neither a tempo stream nor an output stream is built.
        ASSERT_NE(chain->dwStream(), 0u);
        EXPECT_EQ(BASS_ChannelGetLength(chain->dwStream(), BASS_POS_BYTE), 22050u * chans * 2);
        EXPECT_EQ(chain->ChInfo().chans, chans);
        EXPECT_EQ(chain->dwFxStream(), 0u);
        EXPECT_EQ(chain->dwOutStream(), 0u);
    }
}

struct FallBackCase {
    const char* name;
    const char* ffmpegArgs;
};

class ChainFallBack : public ChainTest, public ::testing::WithParamInterface<FallBackCase> {};

// The generic opener refuses these containers; the extension picks the opener that reads them.
TEST_P(ChainFallBack, OpensThroughTheOpenerTheExtensionNames) {
    // 48000 Hz differs from the device's 44100, so matching rates prove the rate was read from the
    // file.
    const std::string wav = Wav("fallback.wav", 44100, 3, 2, 48000);
    const std::string path = convert(wav, GetParam().name, GetParam().ffmpegArgs).string();
    // Confirms that the generic opener refuses this container, so the open below must go through
    // the extension's opener.
    ASSERT_EQ(BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE), 0u);
    chain->BuildForExport(Controls(path));
    ASSERT_NE(chain->dwStream(), 0u);
    EXPECT_EQ(chain->ChInfo().chans, 2u);
    EXPECT_EQ(chain->ChInfo().freq, 48000u);
    // The processor takes its source rate from the opened file.
    EXPECT_EQ(chain->Processor().SourceRate(), 48000u);
}

INSTANTIATE_TEST_SUITE_P(Extensions, ChainFallBack,
                         ::testing::Values(FallBackCase{"upper.M4A", "-c:a aac -f mp4"},
                                           FallBackCase{"plain.aac", "-c:a aac -f adts"},
                                           FallBackCase{"video.Mp4", "-c:a aac -f mp4"},
                                           FallBackCase{"media.wma", "-c:a wmav2 -f asf"}),
                         [](const auto& param) {
                             // gtest test names allow only letters, digits and '_', so "upper.M4A"
                             // becomes "upper_M4A".
                             std::string n = param.param.name;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

TEST_F(ChainTest, AJapanesePathOpens) {
    // The file name contains non-ASCII characters, and the open must still produce a source
    // stream.
    const std::string path = Wav("夜の歌.wav", 4410, 4);
    chain->BuildForExport(Controls(path));
    EXPECT_NE(chain->dwStream(), 0u);
}

TEST_F(ChainTest, TagsAreReadIntoFiveNamedLines) {
    const std::string wav = Wav("tags.wav", 44100, 5);
    const std::string tagged =
        convert(wav, "tagged.mp3",
                "-c:a libmp3lame -metadata title=夜の歌 -metadata artist=Someone -metadata "
                "album=Album -metadata genre=Pop -metadata date=2001")
            .string();
    // "-map_metadata -1" strips all metadata, so this file has no tags.
    const std::string untagged =
        convert(wav, "untagged.mp3", "-c:a libmp3lame -map_metadata -1").string();

    struct Case {
        std::string path;
        std::vector<std::string> values;
    };
    // An untagged file still gives the same five named lines, each with an empty value.
    for (const Case& c : {Case{tagged, {"夜の歌", "Someone", "Album", "Pop", "2001"}},
                          Case{untagged, {"", "", "", "", ""}}}) {
        SCOPED_TRACE(c.path);
        chain->BuildForExport(Controls(c.path));
        const TagList& tags = chain->ChTag();
        // The separator is the 0x1e control character, not '=', so a value such as "A=B" stays
        // whole (see the TagList test at the end).
        EXPECT_EQ(tags.NameValueSeparator(), '\x1e');
        const std::vector<std::string> names{"TITLE", "ARTIST", "ALBUM", "GENRE", "YEAR"};
        ASSERT_EQ(tags.Count(), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(tags.Lines()[i], names[i] + '\x1e' + c.values[i]);
            EXPECT_EQ(tags.Value(names[i]), c.values[i]);
        }
    }
}

// Playback control ----------------------------------------------------------------------

// Pause holds the heard stream where it is; play goes on from there with the same streams.
TEST_F(ChainTest, PlayAfterPauseGoesOnWhereItWasHeard) {
    chain->Params().VREnable = true;
    chain->Params().VRFFTPoint = 8192;
    // Thirty seconds of audio, so playback cannot end during the test.
    const std::string path = Wav("resume.wav", 44100 * 30, 6);
    chain->Play(Controls(path));
    const HSTREAM stream = chain->dwStream(), fx = chain->dwFxStream(), out = chain->dwOutStream();
    ASSERT_TRUE(waitFor([&] { return BASS_ChannelGetPosition(out, BASS_POS_BYTE) > 0; }));

    chain->Pause();
    // The output stream itself is paused, not stopped or freed.
    ASSERT_EQ(BASS_ChannelIsActive(out), static_cast<DWORD>(BASS_ACTIVE_PAUSED));
    const QWORD paused = BASS_ChannelGetPosition(out, BASS_POS_BYTE);
    std::this_thread::sleep_for(100ms);
    // After 100 ms the position is unchanged, which shows the pause holds the stream.
    EXPECT_EQ(BASS_ChannelGetPosition(out, BASS_POS_BYTE), paused);

    // Play on a paused chain resumes it. All three handles stay the same, so nothing is rebuilt or
    // reopened.
    chain->Play(Controls(path));
    EXPECT_EQ(chain->dwStream(), stream);
    EXPECT_EQ(chain->dwFxStream(), fx);
    EXPECT_EQ(chain->dwOutStream(), out);
    EXPECT_EQ(BASS_ChannelIsActive(out), static_cast<DWORD>(BASS_ACTIVE_PLAYING));
    // Playback goes on from the paused position rather than restarting.
    EXPECT_TRUE(waitFor([&] { return BASS_ChannelGetPosition(out, BASS_POS_BYTE) > paused; }));
}

// The device callback that starts after the pause plays silence, and every one after it.
// Counted in played frames, not in periods of the capture: SDL writes silent periods of its
// own while the device is opening, and a slow machine writes more of them.
TEST_F(ChainTest, PauseSilencesTheDeviceWithinOneCallback) {
    Init("disk");
    // With the reduction off, what sounds is the zero-free source itself, so counting nonzero
    // samples counts played frames.
    chain->Params().VREnable = false;
    chain->Play(Controls(Wav("pause.wav", 44100 * 4, 19)));
    const HSTREAM out = chain->dwOutStream();
    // More than 44100 bytes, which is 11025 frames at 4 bytes per frame.
    ASSERT_TRUE(waitFor([&] { return BASS_ChannelGetPosition(out, BASS_POS_BYTE) > 44100; }));
    chain->Pause();
    // 16-bit stereo is 4 bytes per frame, so 88200 bytes is 22050 frames.
    const QWORD playedAtPause = BASS_ChannelGetPosition(out, BASS_POS_BYTE) / 4;
    const uint64_t atPause = audio::audioDiagnostics().callbacks;
    // Waiting for more than four further device callbacks makes sure the capture includes
    // callbacks that started after the pause.
    ASSERT_TRUE(waitFor([&] { return audio::audioDiagnostics().callbacks > atPause + 4; }));
    const auto heard = Captured();

    // The signal has no zero sample, so what sounded is what is not zero.
    const auto sounded = static_cast<size_t>(
        std::count_if(heard.begin(), heard.end(), [](int16_t v) { return v != 0; }));
    // Two nonzero samples make one frame. Everything played before the pause must sound, and at
    // most one device period more may sound.
    EXPECT_GE(sounded / 2, playedAtPause);
    EXPECT_LE(sounded / 2, playedAtPause + audio::kDevicePeriodFrames);
}

TEST_F(ChainTest, KeyTempoAndEngineReachEveryNewChain) {
    const std::string path = Wav("controls.wav", 44100, 7);
    ChainControls c = Controls(path);
    // A bar of 20 dB gives a gain of 0.1 in playback.
    c.Volume = 20.0f;
    chain->Params().VRKeyChange = -3.0;
    chain->Params().VRTempo = 20.0;
    chain->Params().VRHighQuality = true;
    const float tempo = 20.0f;

    for (ChainMode mode : {ChainMode::Playback, ChainMode::Export}) {
        SCOPED_TRACE(mode == ChainMode::Playback ? "playback" : "export");
        Build(*chain, mode, c);
        // Key, tempo and engine come from Params in both modes. Building leaves Params unchanged,
        // as the next two checks show.
        EXPECT_EQ(Attribute(chain->dwFxStream(), BASS_ATTRIB_TEMPO_PITCH), -3.0f);
        EXPECT_EQ(Attribute(chain->dwFxStream(), BASS_ATTRIB_TEMPO), tempo);
        EXPECT_EQ(Attribute(chain->dwFxStream(), BASS_ATTRIB_TEMPO_ENGINE), BASS_TEMPO_ENGINE_HQ);
        EXPECT_EQ(chain->Params().VRKeyChange.load(), -3.0);
        EXPECT_EQ(chain->Params().VRTempo.load(), 20.0);
        // The volume is for listening only.
        EXPECT_EQ(Attribute(chain->dwOutStream(), BASS_ATTRIB_VOL),
                  mode == ChainMode::Playback ? 0.1f : 1.0f);
    }
}

TEST_F(ChainTest, VolumeBarIsDecibelsOfAttenuation) {
    chain->Play(Controls(Wav("vol.wav", 44100, 8)));
    // Gain is 10^(−bar/20). Traced: 20 gives 0.1, 90 gives 10^−4.5, and 6.5 gives 10^−0.325. The
    // floats are compared exactly.
    const struct {
        float bar;
        float gain;
    } cases[] = {{0.0f, 1.0f},
                 {20.0f, 0.1f},
                 {90.0f, static_cast<float>(std::pow(10.0, -4.5))},
                 {6.5f, static_cast<float>(std::pow(10.0, -6.5 / 20.0))}};
    for (const auto& c : cases) {
        chain->SetVolume(c.bar);
        EXPECT_EQ(Attribute(chain->dwOutStream(), BASS_ATTRIB_VOL), c.gain) << c.bar;
    }
}

TEST_F(ChainTest, HandlersWithoutAChainStoreTheirValuesOnly) {
    // No chain has been built yet. Each handler must return without failing, and only key and
    // tempo are kept in Params.
    chain->SetKey(4.0);
    chain->SetTempo(40.0);
    chain->SetVolume(10.0f);
    chain->Pause();
    chain->Seek(1.0f);
    EXPECT_EQ(chain->Params().VRKeyChange.load(), 4.0);
    EXPECT_EQ(chain->Params().VRTempo.load(), 40.0);
}

// The switch changes the reduction only: what the window shows for key and tempo is heard.
TEST_F(ChainTest, TheReductionSwitchKeepsKeyAndTempo) {
    chain->Params().VRKeyChange = 2.0;
    chain->Params().VRTempo = 20.0;
    chain->Play(Controls(Wav("switch.wav", 44100, 9)));
    // A nonzero tempo shows the tempo was applied when the chain was built, so the loop below
    // tests that it is kept.
    const float tempo = Attribute(chain->dwFxStream(), BASS_ATTRIB_TEMPO);
    ASSERT_NE(tempo, 0.0f);

    for (bool on : {true, false}) {
        // The switch changes VREnable only. The tempo stream's attributes and the stored key stay
        // as they were.
        chain->SetReduction(on);
        EXPECT_EQ(chain->Params().VREnable.load(), on);
        EXPECT_EQ(Attribute(chain->dwFxStream(), BASS_ATTRIB_TEMPO), tempo);
        EXPECT_EQ(Attribute(chain->dwFxStream(), BASS_ATTRIB_TEMPO_PITCH), 2.0f);
        EXPECT_EQ(chain->Params().VRKeyChange.load(), 2.0);
    }
}

// While playing, key and tempo reach the tempo stream only through the renderer, which moves
// its position map with them: set from here, the stream would play them at the old map.
TEST_F(ChainTest, WhilePlayingTheRendererRetunesTheTempoStream) {
    chain->Play(Controls(Wav("retune.wav", 44100 * 10, 5)));
    const HSTREAM fx = chain->dwFxStream(), out = chain->dwOutStream();
    ASSERT_TRUE(waitFor([&] { return BASS_ChannelGetPosition(out, BASS_POS_BYTE) > 0; }));
    chain->Pause(); // the renderer is not called while paused

    // While paused, the handlers store values but leave the tempo stream alone, so both attributes
    // still read 0.
    chain->SetKey(3.0);
    chain->SetTempo(20.0);
    EXPECT_EQ(Attribute(fx, BASS_ATTRIB_TEMPO_PITCH), 0.0f);
    EXPECT_EQ(Attribute(fx, BASS_ATTRIB_TEMPO), 0.0f);

    // Play on a paused chain resumes it, and the test expects no error even though the path is
    // empty.
    chain->Play(Controls(""));
    // Once playback resumes, the renderer applies the new key, and then the tempo from Params.
    EXPECT_TRUE(waitFor([&] { return Attribute(fx, BASS_ATTRIB_TEMPO_PITCH) == 3.0f; }));
    EXPECT_EQ(Attribute(fx, BASS_ATTRIB_TEMPO), static_cast<float>(chain->Params().VRTempo.load()));
}

TEST_F(ChainTest, SeekingWithoutPlaybackMovesTheSource) {
    chain->BuildForExport(Controls(Wav("seek.wav", 44100 * 2, 10)));
    const HSTREAM stream = chain->dwStream();
    chain->Seek(1.5f);
    // 1.5 s is 66150 frames, and at 4 bytes per frame the source sits at byte 264600.
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), 44100u * 3 / 2 * 4);
}

// File choice ---------------------------------------------------------------------------

TEST_F(ChainTest, ChoosingAFileStopsPlayback) {
    chain->Play(Controls(Wav("choose.wav", 44100 * 4, 11)));
    const HSTREAM fx = chain->dwFxStream(), out = chain->dwOutStream();

    // No choice leaves playback running.
    EXPECT_EQ(chain->ChooseSource(std::nullopt), std::nullopt);
    EXPECT_EQ(BASS_ChannelIsActive(out), static_cast<DWORD>(BASS_ACTIVE_PLAYING));

    // A chosen path is returned as given, and it is not opened: "/x/other.ogg" does not exist.
    // Choosing stops the tempo and output streams, while the old source stream stays valid.
    EXPECT_EQ(chain->ChooseSource(std::string("/x/other.ogg")), "/x/other.ogg");
    EXPECT_EQ(BASS_ChannelIsActive(fx), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    EXPECT_EQ(BASS_ChannelIsActive(out), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
    EXPECT_NE(BASS_ChannelGetLength(chain->dwStream(), BASS_POS_BYTE), static_cast<QWORD>(-1));
}

TEST_F(ChainTest, DragAndDropTakesTheFirstNonEmptyFile) {
    const struct {
        std::vector<std::string> files;
        bool accepted;
        std::string dropPath;
    } cases[] = {
        {{}, false, ""},
        {{""}, false, ""},
        {{"/a/first.xyz", "/a/second.wav", "/a/third.mp3"}, true, "/a/first.xyz"},
        {{"/a/日本語.m4a"}, true, "/a/日本語.m4a"},
    };
    for (const auto& c : cases) {
        // BeginDrop clears any earlier path, so each case starts from "".
        chain->BeginDrop();
        EXPECT_EQ(chain->DropPath(), "");
        EXPECT_EQ(chain->OfferDrop(c.files), c.accepted);
        EXPECT_EQ(chain->DropPath(), c.dropPath);
        if (c.accepted) {
            EXPECT_EQ(chain->TakeDrop(), c.dropPath);
        }
    }
    chain->Play(Controls(Wav("drop.wav", 44100 * 4, 12)));
    chain->BeginDrop();
    ASSERT_TRUE(chain->OfferDrop({"/a/b.wav"}));
    // A later event without files keeps the path the drag carries.
    EXPECT_TRUE(chain->OfferDrop({}));
    EXPECT_EQ(chain->TakeDrop(), "/a/b.wav");
    // Taking the drop stops the tempo stream of the playing chain.
    EXPECT_EQ(BASS_ChannelIsActive(chain->dwFxStream()), static_cast<DWORD>(BASS_ACTIVE_STOPPED));
}

// Export mode -----------------------------------------------------------------------------

TEST_F(ChainTest, AnExportChainPlaysAndAttachesNothing) {
    chain->Params().VREnable = true;
    const auto samples = Signal(20000, 13);
    const std::string path = writeWav("export.wav", samples, 2, 44100).string();
    chain->BuildForExport(Controls(path));

    // Both streams are decoding channels, so nothing reaches the device and the test can pull the
    // data by hand.
    for (HSTREAM h : {chain->dwFxStream(), chain->dwOutStream()}) {
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
        EXPECT_TRUE(info.flags & BASS_STREAM_DECODE);
        EXPECT_EQ(info.freq, 44100u);
        EXPECT_EQ(info.chans, 2u);
    }
    // Pulled by hand, the tempo stream gives the source untouched: no routine silenced it.
    EXPECT_EQ(decodeAll(chain->dwFxStream()), samples);
    // The processor's sound queue is empty, and so is the tap: an export chain feeds neither.
    EXPECT_EQ(chain->Processor().SoundQueue().Count(), 0);
    char byte;
    EXPECT_EQ(tap.ReadUpTo(&byte, 1), 0u);
}

// What is heard --------------------------------------------------------------------------

// Index of the first place where needle starts in hay, or npos.
size_t Find(const std::vector<int16_t>& hay, const std::vector<int16_t>& needle, size_t probe) {
    // Only the first probe samples of the needle are searched, and the caller compares the rest.
    // Traced: with probe 256 and a needle of 1000 samples, the search looks for the 256-sample
    // prefix. The min keeps the prefix inside the needle.
    probe = std::min(probe, needle.size());
    const auto it = std::search(hay.begin(), hay.end(), needle.begin(),
                                needle.begin() + static_cast<long>(probe));
    return it == hay.end() ? std::string::npos : static_cast<size_t>(it - hay.begin());
}

// With the reduction on, the device plays what the processor makes of the decoded source.
TEST_F(ChainTest, TheDevicePlaysTheProcessorsOutput) {
    Init("disk");
    ReduceParams& params = chain->Params();
    params.VREnable = true;
    params.VRFFTPoint = 8192;

    const std::string path = Wav("heard.wav", 44100, 15);
    // Decoding the file directly gives the exact samples the chain's source reads.
    const HSTREAM decoder = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE);
    const auto source = decodeAll(decoder);
    BASS_StreamFree(decoder);

    // A separate processor with the same settings, run offline, gives the expected output.
    ReduceParams refParams;
    refParams.VREnable = true;
    refParams.VRFFTPoint = 8192;
    ReduceProcessor reference(refParams);
    reference.SetSourceRate(44100);
    const auto* bytes = reinterpret_cast<const uint8_t*>(source.data());
    const auto out = ReduceOffline(reference, {bytes, source.size() * 2}, 4410 * 4);
    // Playback is aligned to the source: the output's first quarter frame, which stands
    // before the song's start, is not heard.
    const size_t lead = 8192 / 4 * 4;
    std::vector<int16_t> expected((out.size() - lead) / 2);
    std::memcpy(expected.data(), out.data() + lead, expected.size() * 2);
    // Leading zeros of the output cannot be told from device silence, so the match starts at the
    // first nonzero sample.
    const auto firstSound =
        std::find_if(expected.begin(), expected.end(), [](int16_t s) { return s != 0; });
    ASSERT_NE(firstSound, expected.end());
    const std::vector<int16_t> sounding(firstSound, expected.end());

    chain->Play(Controls(path));
    ASSERT_TRUE(waitFor([&] {
        // Done means the tempo stream has stopped, because the source ended, and the output is no
        // longer playing.
        return BASS_ChannelIsActive(chain->dwFxStream()) == BASS_ACTIVE_STOPPED &&
               BASS_ChannelIsActive(chain->dwOutStream()) != BASS_ACTIVE_PLAYING;
    }));
    params.VREnable = false;
    const auto heard = Captured();
    // A 256-sample prefix locates the output in the capture. The loop then checks every sample
    // after it.
    const size_t at = Find(heard, sounding, 256);
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(heard.size() - at, sounding.size());
    for (size_t i = 0; i < sounding.size(); ++i)
        ASSERT_EQ(heard[at + i], sounding[i]) << "sample " << i;
}

TEST_F(ChainTest, PauseThenAnotherFileThenPlayStartsThatFileFromItsBeginning) {
    Init("disk");
    chain->Params().VREnable = false;
    const std::string first = Wav("first.wav", 44100 * 3, 16);
    // 30000 frames give 60000 samples, all nonzero.
    const auto second = Signal(30000, 17);
    const std::string secondPath = writeWav("second.wav", second, 2, 44100).string();

    chain->Play(Controls(first));
    const HSTREAM firstStream = chain->dwStream();
    // The first file's source must have advanced, so a restart of the second file cannot be
    // mistaken for its start.
    ASSERT_TRUE(waitFor([&] { return BASS_ChannelGetPosition(firstStream, BASS_POS_BYTE) > 0; }));
    chain->Pause();
    ASSERT_EQ(chain->ChooseSource(secondPath), secondPath);
    chain->Play(Controls(secondPath));
    // After choosing and playing, the chain opens the second file as a new source.
    EXPECT_NE(chain->dwStream(), firstStream);
    ASSERT_TRUE(waitFor([&] {
        return BASS_ChannelIsActive(chain->dwFxStream()) == BASS_ACTIVE_STOPPED &&
               BASS_ChannelIsActive(chain->dwOutStream()) != BASS_ACTIVE_PLAYING;
    }));
    const auto heard = Captured();
    // Finding the second file from sample 0 onward, whole and unbroken, shows it started from its
    // beginning.
    const size_t at = Find(heard, second, 64);
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(heard.size() - at, second.size());
    EXPECT_TRUE(std::equal(second.begin(), second.end(), heard.begin() + static_cast<long>(at)));
}

// The output tap sees the blocks the push stream plays: pieces of the source here.
TEST_F(ChainTest, TheTapHoldsABlockOfWhatIsPlayed) {
    chain->Params().VREnable = false;
    const auto samples = Signal(44100 * 2, 18);
    chain->Play(Controls(writeWav("tap.wav", samples, 2, 44100).string()));
    // 1024 samples is 2048 bytes. ReadUpTo counts bytes.
    std::vector<int16_t> block(1024);
    size_t got = 0;
    ASSERT_TRUE(waitFor([&] {
        got = tap.ReadUpTo(block.data(), block.size() * 2);
        // At least 16 bytes, which is 8 samples, is enough for the block to be found in the
        // source.
        return got >= 16;
    }));
    block.resize(got / 2);
    // The block must appear as one contiguous run of the source's samples.
    EXPECT_NE(std::search(samples.begin(), samples.end(), block.begin(), block.end()),
              samples.end());
}

// Text -----------------------------------------------------------------------------------

TEST(TextCodec, Utf8BecomesUtf16) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"/tmp/a.wav", u"/tmp/a.wav"},
        {"夜の歌.m4a", u"夜の歌.m4a"},
        {"\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
        {"a\xFFz", u"a\uFFFDz"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},
        {"\xE3\x81", u"\uFFFD\uFFFD"},
    };
    // In these cases each invalid or cut-off byte gives its own U+FFFD: the overlong pair gives
    // two, and so does the two-byte cut-off sequence. A four-byte character becomes a surrogate
    // pair.
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
}

TEST(TagListText, SplitsAtEveryKindOfLineBreak) {
    TagList tags;
    tags.SetNameValueSeparator('\x1e');
    tags.SetText("TITLE\x1eOne\r\nARTIST\x1e\nALBUM\x1e"
                 "A=B\rYEAR\x1e"
                 "2001\r\n");
    // CRLF, LF and CR each end a line. Names are matched without regard to case, and a name that
    // is not present gives "".
    ASSERT_EQ(tags.Count(), 4u);
    EXPECT_EQ(tags.Value("title"), "One");
    EXPECT_EQ(tags.Value("ARTIST"), "");
    EXPECT_EQ(tags.Value("ALBUM"), "A=B");
    EXPECT_EQ(tags.Value("GENRE"), "");
    EXPECT_EQ(tags.Name(3), "YEAR");
    // Text joins the lines again with CRLF, so the lone LF and lone CR become CRLF.
    EXPECT_EQ(tags.Text(), "TITLE\x1eOne\r\nARTIST\x1e\r\nALBUM\x1e"
                           "A=B\r\nYEAR\x1e"
                           "2001\r\n");
}

} // namespace
