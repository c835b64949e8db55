// The export run to WAV: the file against the offline processor fed the same decoded samples,
// abort, the output choice at the start, a source whose reported length is too long, an
// output that is the source itself, and the run-in-progress guard.
#include "tests/export_run/ExportRunFixture.h"

#include "audio/include/bass.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace corvanel;
using namespace corvanel::test;

namespace {

// Fails unless the run showed exactly one message box, of the given kind ('I', 'W' or 'E') and
// with exactly this text; the size is asserted first so Boxes[0] is read only when it exists.
void ExpectOneBox(const RecordingView& view, char kind, const std::string& text) {
    ASSERT_EQ(view.Boxes.size(), 1u);
    EXPECT_EQ(view.Boxes[0].Kind, kind);
    EXPECT_EQ(view.Boxes[0].Text, text);
}

// ---- The written audio against the processor run offline on the same decoded samples.

struct AlignCase {
    // One aligned-export case: Name becomes the test's suffix, and Reduce, FFTPoint and KeyChange
    // are copied into the rig's parameters before the run.
    const char* Name;
    bool Reduce;
    std::int32_t FFTPoint;
    int SampleRate;
    double Seconds;
    double KeyChange; // semitones: the tempo stream then resamples
};

class WavExport : public testing::TestWithParam<AlignCase> {};

TEST_P(WavExport, MatchesAlignedOfflineRun) {
    const AlignCase& c = GetParam();
    TempFolder dir;
    const fs::path source = dir / "source.wav";
    const fs::path output = dir / "out.wav";
    // The length is truncated to whole pairs, e.g. 44100 * 4.3 gives 189630 pairs.
    const auto pairs = static_cast<std::int64_t>(c.SampleRate * c.Seconds);
    const std::vector<std::int16_t> signal = TestSignal(c.SampleRate, pairs);
    WriteWav(source, signal, 2, c.SampleRate);

    Rig rig;
    rig.Params.VREnable = c.Reduce;
    rig.Params.VRFFTPoint = c.FFTPoint;
    rig.Params.VRKeyChange = c.KeyChange;
    rig.State.Edit2 = output.string();
    rig.State.EncodeProgram = "<WAVE>";
    ChainControls controls;
    controls.Path = source.string();
    const TExportResult result = rig.Export(controls);
    ASSERT_EQ(result.Outcome, TExportOutcome::Completed) << result.Message;
    ExpectOneBox(rig.View, 'I', "書き出しが完了しました。");

    // The reference is built with the same block size the run uses, so DecodeTempo pulls, and
    // AlignedReference feeds, in the same chunks as the export.
    const std::uint32_t blockBytes =
        TExportRun::BlockBytes(static_cast<std::uint32_t>(c.SampleRate));
    const std::vector<std::uint8_t> decoded = DecodeTempo(source, c.KeyChange, blockBytes);
    const std::vector<std::uint8_t> expected = AlignedReference(
        decoded, static_cast<std::uint32_t>(c.SampleRate), c.Reduce, c.FFTPoint, blockBytes);
    // The aligned reference keeps the decoded length exactly, so the pulled and written byte
    // counts must both equal it: nothing padded and no tail dropped.
    ASSERT_EQ(expected.size(), decoded.size());
    EXPECT_EQ(result.BytesPulled, static_cast<std::int64_t>(decoded.size()));
    EXPECT_EQ(result.BytesWritten, static_cast<std::int64_t>(decoded.size()));

    const WavData written = ReadWav(output);
    EXPECT_EQ(written.SampleRate, c.SampleRate);
    EXPECT_EQ(written.Channels, 2);
    const std::vector<std::uint8_t> got = Bytes(written.Samples);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the file differs from the aligned offline run";
    // The file is compared with the original samples only with reduction off and no key change,
    // because a key change makes the tempo stream resample.
    if (!c.Reduce && c.KeyChange == 0.0) {
        EXPECT_TRUE(written.Samples == signal) << "reduction off must give the input back";
    }

    // The bar rose to 100 and went back to 0; the window was covered and uncovered.
    ASSERT_FALSE(rig.View.Progress.empty());
    // The last progress value is the reset to 0, and the largest is 100.
    EXPECT_DOUBLE_EQ(rig.View.Progress.back(), 0.0);
    EXPECT_DOUBLE_EQ(*std::max_element(rig.View.Progress.begin(), rig.View.Progress.end()), 100.0);
    // The writing view was shown once, hidden again by the end, and the position rewound once.
    EXPECT_EQ(rig.View.ShowCalls, 1);
    EXPECT_FALSE(rig.View.WritingShown);
    EXPECT_EQ(rig.View.Rewinds, 1);
    // After the run the chain's effect stream is left stopped.
    EXPECT_EQ(BASS_ChannelIsActive(rig.Chain.dwFxStream()),
              static_cast<DWORD>(BASS_ACTIVE_STOPPED));
}

// The cases cover four sample rates, three FFT sizes, a file shorter than one 32768 frame (0.4 s
// is 17640 pairs), an 11025 rate whose block rounds down (see ExportBlock), and key changes with
// and without reduction.
const AlignCase kAlignCases[] = {
    {"Reduced16384", true, 16384, 44100, 4.3, 0.0},
    {"Reduced8192At22050", true, 8192, 22050, 3.1, 0.0},
    {"Reduced32768", true, 32768, 44100, 2.2, 0.0},
    {"ReducedShorterThanAFrame", true, 32768, 44100, 0.4, 0.0},
    {"ReducedOddBlockAt11025", true, 8192, 11025, 3.7, 0.0},
    {"ReducedWithKeyChange", true, 16384, 44100, 2.5, 2.0},
    {"Unreduced", false, 16384, 44100, 2.7, 0.0},
    {"UnreducedWithKeyChange", false, 16384, 48000, 1.3, -3.0},
};

INSTANTIATE_TEST_SUITE_P(Cases, WavExport, testing::ValuesIn(kAlignCases),
                         [](const testing::TestParamInfo<AlignCase>& p) { return p.param.Name; });

// A block is half a second in whole 4-byte pairs: 44100 gives 22050 pairs, 88200 bytes; 11025
// gives 5512.5 pairs, cut to 5512, 22048 bytes.
TEST(ExportBlock, HalfASecondOfWholePairs) {
    EXPECT_EQ(TExportRun::BlockBytes(44100), 88200u);
    EXPECT_EQ(TExportRun::BlockBytes(22050), 44100u);
    EXPECT_EQ(TExportRun::BlockBytes(11025), 22048u);
}

// ---- Abort.

TEST(ExportAbort, KeepsAValidShorterFileAndWarnsThenTheNextRunStartsClean) {
    TempFolder dir;
    const fs::path source = dir / "source.wav";
    const fs::path output = dir / "out.wav";
    // Eight seconds gives far more 88200-byte blocks than the three pumps before the stop.
    const std::vector<std::int16_t> signal = TestSignal(44100, 44100 * 8);
    WriteWav(source, signal, 2, 44100);

    // The second run writes over the aborted file, as after the window's question.
    TExportOptions options;
    // ReplaceExisting lets the second run write over the file the aborted run left.
    options.ReplaceExisting = true;
    Rig rig(options);
    rig.Params.VREnable = true;
    rig.State.Edit2 = output.string();
    rig.State.EncodeProgram = "<wave>";
    // The stop is requested inside the third event pump; the run still finishes one more block, so
    // 4 * 88200 = 352800 bytes are pulled.
    rig.View.OnEvents = [&rig](int count) {
        if (count == 3)
            rig.Run.RequestStop();
    };
    ChainControls controls;
    controls.Path = source.string();
    const TExportResult aborted = rig.Export(controls);
    ASSERT_EQ(aborted.Outcome, TExportOutcome::Aborted) << aborted.Message;
    ExpectOneBox(rig.View, 'W', "書き出しを中断しました。");
    EXPECT_EQ(rig.View.EventCalls, 3);
    // Three blocks of the loop and the one after it, all written, aligned.
    EXPECT_EQ(aborted.BytesPulled, 4 * 88200);
    const WavData partial = ReadWav(output);
    EXPECT_EQ(partial.SampleRate, 44100);
    // Each int16 sample is two bytes, so 352800 bytes are 176400 samples, 88200 pairs, two
    // seconds.
    ASSERT_EQ(partial.Samples.size() * 2, static_cast<std::size_t>(4 * 88200));
    const std::vector<std::uint8_t> all = Bytes(signal);
    const std::vector<std::uint8_t> head(all.begin(), all.begin() + 4 * 88200);
    // The kept file must equal the aligned reference of just the pulled head; 16384 is the FFT
    // point, which this test leaves at the processor's setting.
    EXPECT_TRUE(Bytes(partial.Samples) == AlignedReference(head, 44100, true, 16384, 88200));

    // An abort never carries over.
    rig.View = RecordingView{};
    const TExportResult full = rig.Export(controls);
    EXPECT_EQ(full.Outcome, TExportOutcome::Completed) << full.Message;
    // After a completed run the stop flag reads false, so the earlier request did not persist.
    EXPECT_FALSE(rig.Run.StopRequested());
    EXPECT_EQ(ReadWav(output).Samples.size(), signal.size());
}

// ---- The request's output: the window asks for one before the run.

struct ChoiceCase {
    // One case for the output choice: whether an output is chosen, its extension, and the expected
    // outcome and box text.
    const char* Name;
    bool OutputSet;        // the request names an output
    const char* Extension; // of the output
    TExportOutcome Outcome;
    const char* Box; // "" when none
};

class ExportChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(ExportChoice, RunsOnlyWithAnOutputAndItsEncoder) {
    const ChoiceCase& c = GetParam();
    TempFolder dir;
    const fs::path source = dir / "song.wav";
    WriteWav(source, TestSignal(44100, 30000), 2, 44100);
    const fs::path output = dir / (std::string("chosen") + c.Extension);

    Rig rig;
    // Only when OutputSet is the chosen path passed through AcceptOutputChoice, with the catalogue
    // loaded from encoder.inf in AddonDir; otherwise State names no output.
    if (c.OutputSet)
        AcceptOutputChoice(rig.State, TEncoderCatalogue::LoadFromFile(AddonDir() + "encoder.inf"),
                           output.string());
    ChainControls controls;
    controls.Path = source.string();
    const TExportResult result = rig.Export(controls);

    EXPECT_EQ(result.Outcome, c.Outcome) << result.Message;
    // An empty Box string means no box at all is expected.
    if (*c.Box == '\0') {
        EXPECT_TRUE(rig.View.Boxes.empty());
    } else {
        ASSERT_EQ(rig.View.Boxes.size(), 1u);
        EXPECT_EQ(rig.View.Boxes[0].Text, c.Box);
    }
    // Only a run that completes shows the writing view, builds the chain's stream and creates the
    // output file.
    const bool ran = c.Outcome == TExportOutcome::Completed;
    EXPECT_EQ(rig.View.ShowCalls, ran ? 1 : 0);
    EXPECT_EQ(rig.Chain.dwStream() != 0, ran) << "the chain is rebuilt only by a run that starts";
    EXPECT_EQ(fs::exists(output), ran);
}

// A .wav output completes, no output is cancelled without a box, and an extension absent from the
// catalogue fails with an unknown-encoder message.
const ChoiceCase kChoiceCases[] = {
    {"OutputSet", true, ".wav", TExportOutcome::Completed, "書き出しが完了しました。"},
    {"NoOutputEndsSilently", false, ".wav", TExportOutcome::Cancelled, ""},
    {"UnlistedExtensionSet", true, ".xyz", TExportOutcome::Failed, "エンコーダーが不明です"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExportChoice, testing::ValuesIn(kChoiceCases),
                         [](const testing::TestParamInfo<ChoiceCase>& p) { return p.param.Name; });

// ---- A source that ends before its reported length.

TEST(ExportShortSource, EndsWhenTheTempoStreamEnds) {
    TempFolder dir;
    const fs::path source = dir / "claims_more.wav";
    // Six seconds at 44100 is 264600 pairs, which the header keeps claiming.
    const std::int64_t pairs = 44100 * 6;
    WriteWav(source, TestSignal(44100, pairs), 2, 44100);
    // The header still claims six seconds; the file holds a little over two.
    const std::int64_t kept = 44100 * 2 + 1234;
    // 44 header bytes plus 4 bytes per pair: kept is 89434 pairs, so the file is cut to 357780
    // bytes.
    fs::resize_file(source, 44 + static_cast<std::uintmax_t>(kept) * 4);

    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced" : "unreduced");
        fs::remove(dir / "out.wav");
        Rig rig;
        rig.Params.VREnable = reduce;
        rig.State.Edit2 = (dir / "out.wav").string();
        rig.State.EncodeProgram = "<WAVE>";
        // A run that kept pumping would be stopped here, and then fail the outcome check.
        rig.View.OnEvents = [&rig](int count) {
            // Past 200 pumps the run is stopped, so a run that never saw the end would come back
            // Aborted rather than Completed.
            if (count > 200)
                rig.Run.RequestStop();
        };
        ChainControls controls;
        controls.Path = source.string();
        const TExportResult result = rig.Export(controls);
        EXPECT_EQ(result.Outcome, TExportOutcome::Completed) << result.Message;
        // About two seconds of data in half-second blocks needs only a handful of pumps, well
        // under the six-second header's count.
        EXPECT_LE(rig.View.EventCalls, 6);
        // The written file holds exactly the kept pairs, 178868 samples.
        EXPECT_EQ(ReadWav(dir / "out.wav").Samples.size(), static_cast<std::size_t>(kept * 2));
    }
}

// ---- An output that is the source itself.

struct SameCase {
    const char* Name;
    // Builds the output path from the source path; the link cases also create the link on disk.
    std::function<fs::path(const fs::path& source)> Output;
};

class ExportOntoSource : public testing::TestWithParam<SameCase> {};

TEST_P(ExportOntoSource, IsRefusedBeforeAnythingStarts) {
    TempFolder dir;
    const fs::path source = dir / "song.wav";
    WriteWav(source, TestSignal(44100, 44100), 2, 44100);
    // The source's bytes are saved so the test can show the refused run left them as they were.
    const std::string before = ReadFile(source);

    Rig rig;
    rig.State.Edit2 = GetParam().Output(source).string();
    rig.State.EncodeProgram = "<WAVE>";
    ChainControls controls;
    controls.Path = source.string();
    const TExportResult result = rig.Export(controls);

    EXPECT_EQ(result.Outcome, TExportOutcome::Failed);
    ExpectOneBox(rig.View, 'E', "出力先が入力ファイルと同じです。");
    EXPECT_EQ(rig.View.ShowCalls, 0);
    // A zero stream shows the chain was never built, unlike the no-source case where the run
    // started.
    EXPECT_EQ(rig.Chain.dwStream(), 0u);
    EXPECT_TRUE(ReadFile(source) == before) << "the source was touched";
}

const SameCase kSameCases[] = {
    {"SamePath", [](const fs::path& s) { return s; }},
    {"ThroughDotDot",
     [](const fs::path& s) {
         // For /d/song.wav this gives /d/../d/song.wav, the same file spelled differently.
         return s.parent_path() / ".." / s.parent_path().filename() / s.filename();
     }},
    {"ThroughDoubledSeparator",
     [](const fs::path& s) {
         // Joins directory and name with "//", another spelling of the same path.
         return fs::path(s.parent_path().string() + "//" + s.filename().string());
     }},
    {"SymbolicLink",
     [](const fs::path& s) {
         const fs::path link = s.parent_path() / "link.wav";
         // link.wav is a symbolic link pointing at the source.
         fs::create_symlink(s, link);
         return link;
     }},
    {"HardLink",
     [](const fs::path& s) {
         const fs::path link = s.parent_path() / "hard.wav";
         // hard.wav is a second directory entry for the source file itself.
         fs::create_hard_link(s, link);
         return link;
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExportOntoSource, testing::ValuesIn(kSameCases),
                         [](const testing::TestParamInfo<SameCase>& p) { return p.param.Name; });

// ---- No usable source; the run in progress.

TEST(ExportNoSource, ShowsTheChainsMessageAfterTheCleanUpAndWritesNothing) {
    TempFolder dir;
    Rig rig;
    rig.State.Edit2 = (dir / "out.wav").string();
    rig.State.EncodeProgram = "<WAVE>";
    // Empty controls name no source; the run still shows and hides the writing view and rewinds
    // once before its error box, and no file is made.
    const TExportResult result = rig.Export(ChainControls{});
    EXPECT_EQ(result.Outcome, TExportOutcome::Failed);
    ExpectOneBox(rig.View, 'E', "対応していないファイル形式です");
    EXPECT_EQ(rig.View.ShowCalls, 1);
    EXPECT_FALSE(rig.View.WritingShown);
    EXPECT_EQ(rig.View.Rewinds, 1);
    EXPECT_FALSE(fs::exists(dir / "out.wav"));
}

TEST(ExportInProgress, RefusesASecondRunWhileItPumpsEvents) {
    TempFolder dir;
    const fs::path source = dir / "song.wav";
    WriteWav(source, TestSignal(44100, 44100 * 2), 2, 44100);
    Rig rig;
    rig.State.Edit2 = (dir / "out.wav").string();
    rig.State.EncodeProgram = "<WAVE>";
    ChainControls controls;
    controls.Path = source.string();
    std::vector<TExportOutcome> nested;
    std::vector<bool> running;
    // Every event pump of the outer run tries a nested export on the same rig, recording whether
    // the run reports itself running and the nested outcome.
    rig.View.OnEvents = [&](int) {
        running.push_back(rig.Run.Running());
        nested.push_back(rig.Export(controls).Outcome);
    };
    EXPECT_FALSE(rig.Run.Running());
    const TExportResult result = rig.Export(controls);
    EXPECT_EQ(result.Outcome, TExportOutcome::Completed) << result.Message;
    EXPECT_FALSE(rig.Run.Running());
    ASSERT_FALSE(nested.empty());
    // Every nested attempt saw Running true and returned Busy; the single box is the outer run's.
    for (std::size_t i = 0; i < nested.size(); ++i) {
        EXPECT_TRUE(running[i]);
        EXPECT_EQ(nested[i], TExportOutcome::Busy);
    }
    EXPECT_EQ(rig.View.Boxes.size(), 1u);
}

} // namespace
