// What a batch plans to write, how its files are spread over workers, and what it shows.
#include "cli/OptionsPlan.h"
#include "batch/JobRunner.h"
#include "cli/ProgressDisplay.h"
#include "cli/TerminalText.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace corvanel::cli {
namespace {

namespace fs = std::filesystem;

// Only the file name survives: the directory is dropped, and only the last extension is replaced
// by "_vr" plus the given one. A dot in a directory name ("dir.d") is not an extension, and
// ".hidden" counts as all extension, so its stem is empty and the result is "_vr.wav".
TEST(OutputName, ExtensionReplacedBySuffixAndFormat) {
    struct Case {
        const char* Input;
        const char* Ext;
        const char* Name;
    };
    const Case cases[] = {
        {"song.mp3", ".wav", "song_vr.wav"},     {"/a/b/song.MP3", ".flac", "song_vr.flac"},
        {"dir.d/noext", ".wav", "noext_vr.wav"}, {"a.b.c.ogg", ".opus", "a.b.c_vr.opus"},
        {"曲.m4a", ".mp3", "曲_vr.mp3"},         {".hidden", ".wav", "_vr.wav"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutputNameFor(c.Input, c.Ext), c.Name) << c.Input;
}

// Each test gets its own temporary folder holding empty subfolders a and b; the inputs named in
// the tests are never created, so planning is expected to work on paths alone.
class BatchPlanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(FDir / "a");
        fs::create_directories(FDir / "b");
    }
    // FFolder must stay declared before FDir: members are built in declaration order, and FDir
    // reads FFolder.Path() when it is built.
    test::TempFolder FFolder;
    const fs::path FDir = FFolder.Path();
    std::string P(const std::string& rel) const { return (FDir / rel).string(); }
    // The file is written inside FDir, so its folder (a or b from SetUp) must already exist; an
    // ofstream that cannot open writes nothing and reports no error here.
    void Touch(const std::string& rel) const { std::ofstream(FDir / rel) << "x"; }
};

// With no OutDir, each output goes into its input's folder. With OutDir, every output goes there
// even though "out" was never created, and the extension argument, not the input's, picks the
// suffix.
TEST_F(BatchPlanTest, BesideEachInputOrInTheOutDir) {
    TCliOptions o;
    o.Inputs = {P("a/one.mp3"), P("b/two.wav")};
    auto plan = PlanBatch(o, ".wav");
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].Output, P("a/one_vr.wav"));
    EXPECT_EQ(plan[1].Output, P("b/two_vr.wav"));
    // Joining both errors checks that each is empty in a single expectation.
    EXPECT_EQ(plan[0].Error + plan[1].Error, "");

    o.OutDir = P("out");
    plan = PlanBatch(o, ".mp3");
    EXPECT_EQ(plan[0].Output, P("out/one_vr.mp3"));
    EXPECT_EQ(plan[1].Output, P("out/two_vr.mp3"));
}

// A clash marks only the entry whose output already exists; the other input plans normally, and
// Force clears the error.
TEST_F(BatchPlanTest, AnExistingOutputFailsThatFileUnlessForced) {
    Touch("a/one_vr.wav");
    TCliOptions o;
    o.Inputs = {P("a/one.mp3"), P("a/two.mp3")};
    auto plan = PlanBatch(o, ".wav");
    EXPECT_NE(plan[0].Error.find("exists (--force overwrites it)"), std::string::npos);
    EXPECT_EQ(plan[1].Error, "");
    o.Force = true;
    plan = PlanBatch(o, ".wav");
    EXPECT_EQ(plan[0].Error, "");
}

// The first input's own output would be a/x_vr_vr.wav, which is harmless. The second,
// "b/../a/x.wav", maps to a/x_vr.wav, so the paths are expected to match once ".." is resolved.
TEST_F(BatchPlanTest, NeverWritesOverAnInputEvenWhenForced) {
    Touch("a/x_vr.wav");
    TCliOptions o;
    o.Force = true;
    // The second input's output is the first input, spelt another way.
    o.Inputs = {P("a/x_vr.wav"), P("b/../a/x.wav")};
    auto plan = PlanBatch(o, ".wav");
    EXPECT_EQ(plan[0].Error, "");
    EXPECT_NE(plan[1].Error.find("is an input of this batch"), std::string::npos);

    // The same rule holds for an explicit Output of a single input: "a/./x_vr.wav" names the input
    // itself.
    TCliOptions single;
    single.Force = true;
    single.Inputs = {P("a/x_vr.wav")};
    single.Output = P("a/./x_vr.wav");
    EXPECT_NE(PlanBatch(single, ".wav")[0].Error.find("input"), std::string::npos);
}

// All three go to "out". a/song.mp3 and b/song.ogg both map to song_vr.wav, so the earlier entry
// keeps the name and only the later one fails. other.ogg is unaffected.
TEST_F(BatchPlanTest, TwoInputsWithOneOutputName) {
    TCliOptions o;
    o.OutDir = P("out");
    o.Inputs = {P("a/song.mp3"), P("b/song.ogg"), P("b/other.ogg")};
    const auto plan = PlanBatch(o, ".wav");
    EXPECT_EQ(plan[0].Error, "");
    EXPECT_NE(plan[1].Error.find("already writes"), std::string::npos);
    EXPECT_EQ(plan[2].Error, "");
}

// The catalogue's folder holds "lame" but neither "nothere" nor "ffmpeg". The cases expect Missing
// to be non-empty for exactly those two programs, and the format is still chosen.
TEST(OutputFormat, FromTheCatalogue) {
    const test::TempFolder folder;
    const fs::path dir = folder.Path() / "";
    std::ofstream(dir / "lame") << "#!/bin/sh\n";
    std::ofstream(dir / "encoder.inf") << "[EXTENSION]\n<WAVE>=.wav\nlame=.mp3\nnothere=."
                                          "ogg\nffmpeg=.m4a\n[ENCODERS]\n<WAVE>=WAV\n";
    const auto catalogue = TEncoderCatalogue::LoadFromFile(dir / "encoder.inf");

    struct Case {
        std::optional<std::string> Output;
        std::optional<std::string> Format;
        const char* Ext;
        const char* Program;
        const char* ErrorPart; // "" none
        bool Missing;
    };
    // The extension keeps the spelling the user gave (".MP3", ".Mp3") while matching "lame"
    // regardless of case. When both the output name and the format are given, they must agree. The
    // "aiff" error lists the catalogue's extensions in file order, and "-" as the output allows
    // mp3 but not m4a.
    const Case cases[] = {
        {{}, {}, ".wav", "<WAVE>", "", false},
        {{}, "mp3", ".mp3", "lame", "", false},
        {{}, "MP3", ".MP3", "lame", "", false},
        {"x/y.Mp3", {}, ".Mp3", "lame", "", false},
        {"x/y.mp3", "mp3", ".mp3", "lame", "", false},
        {"x/y.mp3", "wav", ".mp3", "", "does not end in .wav", false},
        {"x/noext", {}, "", "", "needs an extension", false},
        {{},
         "aiff",
         ".aiff",
         "",
         "lists no encoder for .aiff (it lists wav, mp3, ogg, m4a)",
         false},
        {{}, "ogg", ".ogg", "nothere", "", true},
        // An MP4 container goes back to its start when it ends: a file, never a pipe.
        {"-", "mp3", ".mp3", "lame", "", false},
        {"-", "m4a", ".m4a", "", "-o -: m4a cannot be written to a pipe", false},
        {"-", "M4A", ".M4A", "", "-o -: M4A cannot be written to a pipe", false},
        {"x/y.m4a", {}, ".m4a", "ffmpeg", "", true},
    };
    for (const auto& c : cases) {
        TCliOptions o;
        o.Output = c.Output;
        o.Format = c.Format;
        const TOutputFormat f = ChooseOutputFormat(o, catalogue);
        const std::string label = c.Output.value_or("") + "|" + c.Format.value_or("");
        EXPECT_EQ(f.Extension, c.Ext) << label;
        // An empty ErrorPart means success is expected. Error cases check only the extension and
        // the message, so continue skips the program and Missing checks.
        if (*c.ErrorPart != 0) {
            EXPECT_NE(f.Error.find(c.ErrorPart), std::string::npos) << label << ": " << f.Error;
            continue;
        }
        EXPECT_EQ(f.Error, "") << label;
        EXPECT_EQ(f.EncodeProgram, c.Program) << label;
        EXPECT_EQ(!f.Missing.empty(), c.Missing) << label;
    }
}

// Seven jobs are run with 1, 2 and 5 workers. The multiset would show any job run twice or
// skipped. The peak of running jobs must not exceed the worker count. Job 3 throws, and its result
// must be Failed carrying the exception's text.
TEST(JobRunnerTest, EveryFileOnceWithItsOwnResult) {
    for (int workers : {1, 2, 5}) {
        std::mutex lock;
        std::multiset<std::size_t> seen;
        std::atomic<int> running{0}, most{0};
        const std::atomic<bool> stop{false};
        const auto results = RunJobs(
            7, workers,
            [&](std::size_t i) {
                const int now = ++running;
                int m = most.load();
                // The loop raises most to now only when now is larger. A failed
                // compare_exchange_weak reloads m with the current value, so a peak stored by
                // another worker is never lowered.
                while (now > m && !most.compare_exchange_weak(m, now)) {
                }
                {
                    std::lock_guard guard(lock);
                    seen.insert(i);
                }
                // Yielding while counted as running gives other workers a chance to overlap, so
                // the peak check can see real concurrency.
                std::this_thread::yield();
                --running;
                if (i == 3)
                    throw std::runtime_error("broken file");
                return TJobResult{TJobOutcome::Written, std::to_string(i)};
            },
            stop);
        ASSERT_EQ(results.size(), 7u);
        EXPECT_EQ(seen, (std::multiset<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
        EXPECT_LE(most.load(), workers);
        for (std::size_t i = 0; i < 7; ++i) {
            if (i == 3) {
                EXPECT_EQ(results[i].Outcome, TJobOutcome::Failed);
                EXPECT_EQ(results[i].Message, "broken file");
            } else {
                EXPECT_EQ(results[i].Message, std::to_string(i));
            }
        }
    }
}

// With a single worker, jobs run in order. Job 1 sets stop, so jobs 0 and 1 report what they
// returned, and jobs 2 to 4 must be NotStarted.
TEST(JobRunnerTest, NoFileBegunAfterTheStop) {
    std::atomic<bool> stop{false};
    const auto results = RunJobs(
        5, 1,
        [&](std::size_t i) {
            if (i == 1)
                stop = true;
            return TJobResult{TJobOutcome::Aborted, {}};
        },
        stop);
    EXPECT_EQ(results[0].Outcome, TJobOutcome::Aborted);
    EXPECT_EQ(results[1].Outcome, TJobOutcome::Aborted);
    for (std::size_t i = 2; i < 5; ++i)
        EXPECT_EQ(results[i].Outcome, TJobOutcome::NotStarted);
}

// In these cases the result never exceeds the second argument: 4 against 2 gives 2. A first
// argument of 0 still gives at least one, and exactly one when the second is 1.
TEST(JobRunnerTest, WorkerCount) {
    EXPECT_EQ(WorkerCount(4, 2), 2);
    EXPECT_EQ(WorkerCount(1, 9), 1);
    EXPECT_EQ(WorkerCount(3, 9), 3);
    EXPECT_GE(WorkerCount(0, 64), 1);
    EXPECT_EQ(WorkerCount(0, 1), 1);
}

// Lines mode prints nothing for Started or Progress. The ratio is audio seconds over wall seconds:
// 60.0 / 2.0 = 30.0x for the file, and 60.0 / 4.0 = 15.0x for the batch. Each outcome word is
// padded to nine columns.
TEST(ProgressDisplayTest, LinesWithoutATerminal) {
    std::ostringstream out;
    TProgressDisplay display(out, TProgressDisplay::TMode::Lines);
    display.Started(0, "a.wav");
    display.Progress(0, 50.0);
    display.Finished(0, "a.wav", "a_vr.wav", {TJobOutcome::Written, {}, 2.0, 60.0});
    display.Finished(1, "b.mp3", "b_vr.wav",
                     {TJobOutcome::Failed, "対応していないファイル形式です"});
    display.Summary({{TJobOutcome::Written, {}, 2.0, 60.0}, {TJobOutcome::Failed, "x"}}, 4.0);
    EXPECT_EQ(out.str(), "written  a.wav -> a_vr.wav (60.0 s in 2.0 s, 30.0x real time)\n"
                         "FAILED   b.mp3: 対応していないファイル形式です\n"
                         "2 files: 1 written, 1 failed in 4.0 s (15.0x real time in total)\n");
}

// Quiet mode drops the written line and the summary but still shows the aborted file with its
// message.
TEST(ProgressDisplayTest, QuietShowsOnlyWhatWentWrong) {
    std::ostringstream out;
    TProgressDisplay display(out, TProgressDisplay::TMode::Quiet);
    display.Finished(0, "a.wav", "a_vr.wav", {TJobOutcome::Written, {}, 1.0, 1.0});
    display.Finished(1, "b.wav", "b_vr.wav", {TJobOutcome::Aborted, "stopped"});
    display.Summary({{TJobOutcome::Written, {}}, {TJobOutcome::Aborted, {}}}, 1.0);
    EXPECT_EQ(out.str(), "aborted  b.wav: stopped\n");
}

// "\x1b[2A" moves the cursor up two rows, "\r" returns to column 0, and "\x1b[J" clears to the end
// of the screen. A bar at 0% is 30 dashes wide at 60 columns.
TEST(ProgressDisplayTest, TerminalBarsAreRedrawnInPlaceAndFinishedLinesKept) {
    std::ostringstream out;
    TProgressDisplay display(out, TProgressDisplay::TMode::Terminal, 60);
    display.Started(0, "/music/first.wav");
    display.Started(1, "second.wav");
    display.Finished(0, "/music/first.wav", "f_vr.wav", {TJobOutcome::Written, {}});
    display.Summary({{TJobOutcome::Written, {}}, {TJobOutcome::Written, {}}}, 1.0);
    const std::string text = out.str();
    // Two bars drawn, erased (cursor up 2), the finished line, the one bar left, erased.
    const auto erase2 = text.find("\x1b[2A\r\x1b[J");
    ASSERT_NE(erase2, std::string::npos) << text;
    const auto finished = text.find("written  /music/first.wav -> f_vr.wav\n", erase2);
    ASSERT_NE(finished, std::string::npos) << text;
    const auto bar = text.find("[------------------------------]   0%  second.wav\n", finished);
    ASSERT_NE(bar, std::string::npos) << text;
    const auto erase1 = text.find("\x1b[1A\r\x1b[J", bar);
    ASSERT_NE(erase1, std::string::npos) << text;
    EXPECT_NE(text.find("2 files: 2 written", erase1), std::string::npos) << text;
}

// Each line of Details is indented nine spaces, so it lines up under the message after "FAILED
// ".
TEST(ProgressDisplayTest, AFailuresDetailsFollowItsLine) {
    std::ostringstream out;
    TProgressDisplay display(out, TProgressDisplay::TMode::Quiet);
    TJobResult failed{TJobOutcome::Failed, "the encoder ended with exit status 3"};
    failed.Details = "first\nsecond";
    display.Finished(0, "a.wav", "a_vr.mp3", failed);
    EXPECT_EQ(out.str(), "FAILED   a.wav: the encoder ended with exit status 3\n"
                         "         first\n"
                         "         second\n");
}

// A bar that filled a 60-column terminal takes two rows once it is 30 columns wide.
TEST(ProgressDisplayTest, AfterAResizeTheBarsAreErasedByTheRowsTheyNowTake) {
    std::ostringstream out;
    TProgressDisplay display(out, TProgressDisplay::TMode::Terminal, 60);
    int columns = 60;
    // The callback gives the current width, so the next redraw uses 30 columns for the lines that
    // were drawn at 60.
    display.FollowColumns([&columns] { return columns; });
    display.Started(0, std::string(80, 'x') + ".wav");
    const std::size_t drawn = out.str().size();
    columns = 30;
    display.Started(1, "b.wav");
    const std::string erase = "\x1b[2A\r\x1b[J";
    ASSERT_EQ(out.str().substr(drawn, erase.size()), erase) << out.str();
    std::istringstream redrawn(out.str().substr(drawn + erase.size()));
    // Every redrawn line must fit in 29 columns, one less than the new width.
    for (std::string line; std::getline(redrawn, line);)
        EXPECT_LE(TextColumns(line), 29) << line;
}

struct WidthCase {
    const char* Text;
    int Columns;
    int FitTo;
    const char* Fitted;
};

// "歌のデータ.wav" is five wide characters (10 columns) plus four: 14 in all. Fitting to 5 keeps "歌の"
// (4 columns), because a third wide character would need 6. An accent stays with the letter before
// it. Two invalid bytes count two columns, so "a\xff" fits 2. A wide first character cannot fit in
// 1, which leaves an empty string.
TEST(TerminalTextTest, ColumnsAndCutting) {
    const WidthCase cases[] = {
        {"song.wav", 8, 4, "song"},
        {"歌のデータ.wav", 14, 5, "歌の"},           // wide characters, never cut in half
        {"ｶﾀｶﾅ", 4, 3, "ｶﾀｶ"},                       // halfwidth forms are narrow
        {"e\xcc\x81te\xcc\x81", 3, 2, "e\xcc\x81t"}, // combining accents take no column
        {"a\xff\xfe"
         "b",
         4, 2, "a\xff"},                 // each invalid byte one column
        {"\xf0\x9f\x8e\xb5x", 3, 1, ""}, // an emoji is wide
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextColumns(c.Text), c.Columns) << c.Text;
        EXPECT_EQ(FitColumns(c.Text, c.FitTo), c.Fitted) << c.Text;
    }
    // No terminal type, an empty one, or "dumb" rules out cursor movement.
    EXPECT_FALSE(CursorCanMove(nullptr));
    EXPECT_FALSE(CursorCanMove(""));
    EXPECT_FALSE(CursorCanMove("dumb"));
    EXPECT_TRUE(CursorCanMove("xterm-256color"));
}

} // namespace
} // namespace corvanel::cli
