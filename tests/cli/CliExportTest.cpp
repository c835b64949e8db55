// corvanel-cli against the window's own export path: the same bytes for the same settings,
// bad inputs failing alone, --force, -j, usage errors and an abort.
#include "cli/OptionsPlan.h"
#include "controls/ControlRules.h"
#include "batch/FileExport.h"
#include "controls/Settings.h"
#include "controls/SongMemory.h"
#include "dsp/ReduceParams.h"
#include "engine/StreamChain.h"
#include "export/ExportRun.h"
#include "export/OutputChoice.h"
#include "tests/cli/TestFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Text.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>

namespace corvanel::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct CliRun {
    int Status = -1;
    std::string Err;
};

// Fixture giving each test its own temporary folder; Cli runs the program with that folder as its
// working directory, so relative names in the arguments and P(...) refer to the same files.
class CliExportTest : public ::testing::Test {
  protected:
    test::TempFolder FFolder;
    // Declared after FFolder so that it is initialised from an already constructed folder; moving
    // it above FFolder would read the folder before it exists.
    const fs::path FDir = FFolder.Path();

    // Joins a relative name onto the test folder, e.g. P("song.wav") is FDir/song.wav.
    fs::path P(const std::string& rel) const { return FDir / rel; }

    // The program itself, in the test's folder; stderr kept.
    // `environment`: assignments put before the program.
    CliRun Cli(const std::string& args, const std::string& environment = {}) const {
        const fs::path err = P("stderr.txt");
        // The line goes to the shell through std::system. Assignments in `environment` apply to
        // the program alone, so the caller must end them with a space (see CORVANEL_SONG_MEMORY
        // below). Standard output is discarded and standard error is saved to stderr.txt.
        const std::string command = "cd '" + FDir.string() + "' && " + environment +
                                    "'" CORVANEL_CLI_PROGRAM "' " + args + " >/dev/null 2>'" +
                                    err.string() + "'";
        // std::system returns a wait status. A program killed by a signal is given Status -1,
        // which no test expects, so such a run always fails its check.
        const int raw = std::system(command.c_str());
        CliRun run;
        run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        // stderr.txt is truncated by each run, so Err holds this run's text alone.
        run.Err = test::ReadFile(err);
        return run;
    }
};

// The window's side: its controls reach the chain's parameters through its change
// handlers (switches as they stand, bars widened from single precision, frame length from the
// list item, 10^bar for the band edges), the chain's processor does the work, the
// output is chosen through the save dialog and the export button runs the export.
class WindowView final : public TExportView {
  public:
    // Progress, event pumping and rewinding do nothing here. All three message kinds overwrite
    // Shown, so only the last message is kept, and WindowExport prints it when the export does not
    // complete.
    void ShowWritingView(bool) override {}
    void SetProgress(double) override {}
    void ProcessEvents() override {}
    void RewindPosition() override {}
    void ShowInformation(const std::string& text) override { Shown = text; }
    void ShowWarning(const std::string& text) override { Shown = text; }
    void ShowError(const std::string& text) override { Shown = text; }
    std::string Shown;
};

// Builds a chain and sets its parameters the way the window's handlers do, then runs the window's
// export. The bars are narrowed to float and widened again to match the window's single-precision
// values, because any difference in the last bits could make the bytes differ from the CLI's.
std::string WindowExport(const ControlValues& c, int quality, const fs::path& input,
                         const fs::path& output) {
    OutputTap tap;
    StreamChain chain(tap);
    ReduceParams& p = chain.Params();
    p.VREnable = c[ControlId::Switch1] != 0.0;
    p.VRInverse = c[ControlId::Switch2] != 0.0;
    p.VRAParam = static_cast<double>(static_cast<float>(c[ControlId::TrackAParam]));
    p.VRPParam = static_cast<double>(static_cast<float>(c[ControlId::TrackPParam]));
    p.VRPanPot = static_cast<double>(static_cast<float>(c[ControlId::TrackPanPot]));
    // The frame length comes from a list index, not a length. For example, FlacInverseWithPan sets
    // index 2 and passes --fft 32768 to the CLI, so identical bytes require index 2 to map to
    // 32768.
    chain.Processor().ChangeFrameSize(FFTPointFromIndex(static_cast<int>(c[ControlId::PopboxFFT])));
    p.VRBand1 = BandEdgeFromBar(static_cast<float>(c[ControlId::Freqbar1]));
    p.VRBand2 = BandEdgeFromBar(static_cast<float>(c[ControlId::Freqbar2]));
    // The key spin value is a whole number of steps and is used as it stands, without float
    // narrowing.
    p.VRKeyChange = c[ControlId::SpinKeyChange];
    p.VRTempo = TempoPercentFromBar(static_cast<float>(c[ControlId::TrackTempo]));
    p.VRHighQuality = c[ControlId::SwitchStretcher] != 0.0;
    TExportState state;
    // The dialog callback answers any request with the given output path, so the chosen output and
    // its format follow from that name's extension.
    ChooseOutput(state, CORVANEL_BIN_DIR, input.string(),
                 [&](const TSaveDialogRequest&) { return std::optional(output.string()); });
    // The quality index is set after the output is chosen. The cases pair 0 with "-q lo", 2 with
    // "-q hi" and 1 with no -q, so 1 must match the CLI's default.
    state.QualitySelecter = quality;
    WindowView view;
    TExportRun run(chain, view);
    ChainControls controls;
    controls.Path = input.string();
    // Only the input path is set on the controls; the reduction settings were already applied to
    // the chain's parameters above.
    const TExportResult result = run.Run({controls, state});
    EXPECT_EQ(result.Outcome, TExportOutcome::Completed) << view.Shown;
    return view.Shown;
}

// One window scenario, together with the CLI arguments that must produce byte-identical output
// from it.
struct IdentityCase {
    const char* Name;
    const char* Settings;                       // settings file the window loaded; nullptr: none
    std::function<void(ControlValues&)> Window; // then the user's moves
    int Quality;
    const char* Extension;
    const char* CliArgs;
};

// gtest uses this overload to print a parameter, so failure output shows the case name instead of
// a dump of the struct and its std::function.
void PrintTo(const IdentityCase& c, std::ostream* os) {
    *os << c.Name;
}

class WindowIdentityTest : public CliExportTest,
                           public ::testing::WithParamInterface<IdentityCase> {};

// A 3-second stereo 44.1 kHz input is exported once through the window path and once through the
// CLI with the case's arguments, and the two files are compared byte for byte.
TEST_P(WindowIdentityTest, SameBytesAsTheWindowsExport) {
    const IdentityCase& c = GetParam();
    const fs::path input = P("song.wav");
    WriteWav(input, 2, 44100, 3.0);

    ControlValues controls; // the window's start-up controls
    if (c.Settings != nullptr) {
        // The file is written under the same name that the Mp3 case passes to --settings, so both
        // sides read the same text.
        std::ofstream(P("corvanel.ini")) << c.Settings;
        const auto settings = LoadSettingsFile(P("corvanel.ini"));
        ASSERT_TRUE(settings);
        // The start-up controls are passed as the base, so any key missing from the file keeps its
        // start-up value on the window side.
        controls = ControlsFromSettings(*settings, controls);
    }
    if (c.Window)
        c.Window(controls);
    // The window's file goes in the folder root and the CLI's into cli/, so the two outputs never
    // share a name.
    const fs::path windowOut = P(std::string("window") + c.Extension);
    WindowExport(controls, c.Quality, input, windowOut);

    const CliRun run = Cli(std::string(c.CliArgs) + " -d cli song.wav");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string windowBytes = test::ReadFile(windowOut);
    const std::string cliBytes = test::ReadFile(P(std::string("cli/song_vr") + c.Extension));
    // Guards against both sides writing nothing, or only a header, and then comparing equal.
    ASSERT_GT(windowBytes.size(), 1000u);
    // == inside EXPECT_TRUE keeps gtest from printing whole files on a mismatch; only the two
    // sizes are shown.
    EXPECT_TRUE(windowBytes == cliBytes)
        << "window " << windowBytes.size() << " bytes, cli " << cliBytes.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Exports, WindowIdentityTest,
    ::testing::Values(IdentityCase{"WavReductionOnBandTyped", nullptr,
                                   [](ControlValues& c) { c[ControlId::Switch1] = 1.0; }, 1, ".wav",
                                   "--band 200 16500"},
                      IdentityCase{
                          "Mp3FromTheSettingsFile",
                          "[Parameters]\nEnable=1\nParamAmplitude=35.5\nParamPhase=22.34\n"
                          "ParamPanPot=-3\nFFTPoint=8192\nKeyChange=2\nTempo=12\nFreqRangeA=150\n"
                          "FreqRangeB=9000\n",
                          nullptr, 0, ".mp3", "--settings corvanel.ini -f mp3 -q lo"},
                      IdentityCase{"FlacInverseWithPan", nullptr,
                                   [](ControlValues& c) {
                                       // Switch1 turns reduction on and Switch2 makes it inverse,
                                       // matching the CLI's --inverse, which needs no separate
                                       // enable flag.
                                       c[ControlId::Switch1] = 1.0;
                                       c[ControlId::Switch2] = 1.0;
                                       c[ControlId::TrackPanPot] = 5.0;
                                       c[ControlId::PopboxFFT] = 2;
                                   },
                                   2, ".flac", "--inverse --pan 5 --fft 32768 -f flac -q hi"},
                      IdentityCase{"WavReductionOffKeyAndTempo", nullptr,
                                   [](ControlValues& c) {
                                       c[ControlId::SpinKeyChange] = -3.0;
                                       // The tempo bar holds log10 of the speed ratio, stored as a
                                       // float. log10(0.8) is 20 percent slower, which the CLI
                                       // receives as --tempo -20.
                                       c[ControlId::TrackTempo] =
                                           static_cast<double>(static_cast<float>(std::log10(0.8)));
                                   },
                                   1, ".wav", "--off --key -3 --tempo -20"}),
    [](const auto& param) { return std::string(param.param.Name); });

// Seven inputs, two of them good; each failure is reported on its own line and neither stops the
// batch nor leaves output behind.
TEST_F(CliExportTest, EachBadInputFailsAloneAndTheBatchGoesOn) {
    WriteWav(P("good1.wav"), 2, 44100, 1.0);
    WriteWav(P("mono.wav"), 1, 44100, 1.0);
    WriteWav(P("six.wav"), 6, 44100, 1.0);
    std::ofstream(P("notes.mp3")) << "not audio at all\n";
    fs::create_directories(P("folder.wav"));
    // The second good file is at 22050 Hz, so a rate other than 44100 is accepted.
    WriteWav(P("good2.wav"), 2, 22050, 1.0, 2);

    const CliRun run =
        Cli("-j 1 good1.wav mono.wav six.wav notes.mp3 missing.wav folder.wav good2.wav");
    // Status 1 means some jobs failed; usage errors give 2 (see UsageErrorsWriteNothing).
    EXPECT_EQ(run.Status, 1);
    const struct {
        const char* Input;
        const char* Message;
    } failures[] = {
        {"mono.wav", "モノラルや5.1ch音源には対応していません.(Ch=1)"},
        {"six.wav", "モノラルや5.1ch音源には対応していません.(Ch=6)"},
        // The window's message for a file no decoder takes; the system's reason alone for
        // one that cannot be read at all.
        {"notes.mp3", "対応していないファイル形式です"},
        {"missing.wav", "no such file"},
        {"folder.wav", "is a directory"},
    };
    for (const auto& f : failures) {
        // The match includes the padding after FAILED, the colon and the trailing newline, so a
        // change to the line's layout also fails here.
        EXPECT_NE(run.Err.find(std::string("FAILED   ") + f.Input + ": " + f.Message + "\n"),
                  std::string::npos)
            << f.Input << "\n"
            << run.Err;
        // OutputNameFor gives the name the CLI would derive for that input; none may exist for a
        // failed input.
        EXPECT_FALSE(fs::exists(P(OutputNameFor(f.Input, ".wav")))) << f.Input;
    }
    EXPECT_TRUE(fs::exists(P("good1_vr.wav")));
    EXPECT_TRUE(fs::exists(P("good2_vr.wav")));
    // The summary counts every input given, including the one that does not exist.
    EXPECT_NE(run.Err.find("7 files: 2 written, 5 failed"), std::string::npos) << run.Err;
}

// Devices are named as such, not only as an unsupported format.
TEST_F(CliExportTest, ADeviceAsInputIsSaidToBeOne) {
    // Character devices open and read without error, so only an explicit check can name them;
    // /dev/zero and /dev/urandom never end.
    const CliRun run = Cli("-j 1 -d out /dev/zero /dev/null /dev/urandom");
    EXPECT_EQ(run.Status, 1);
    for (const std::string device : {"/dev/zero", "/dev/null", "/dev/urandom"}) {
        const std::size_t line = run.Err.find("FAILED   " + device + ": ");
        ASSERT_NE(line, std::string::npos) << device << "\n" << run.Err;
        // Cuts out only that device's line, so a message found belongs to that device and not to a
        // neighbour.
        const std::string text = run.Err.substr(line, run.Err.find('\n', line) - line);
        EXPECT_NE(text.find("is a device, not a file"), std::string::npos) << text;
    }
}

TEST_F(CliExportTest, AnUnreadableInputSaysPermissionDenied) {
    // Root ignores permission bits, so the locked file would be read and the expected failure
    // never happen.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    WriteWav(P("locked.wav"), 2, 44100, 0.5);
    // Clearing every permission bit makes opening the file fail with EACCES for a non-root user.
    fs::permissions(P("locked.wav"), fs::perms::none);
    const CliRun run = Cli("locked.wav");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("FAILED   locked.wav: permission denied\n"), std::string::npos)
        << run.Err;
}

// Standard input to standard output through real pipes: the samples of the file-to-file
// run, after a header that leaves both lengths open.
TEST_F(CliExportTest, PipeInAndOutGivesTheSamplesOfTheFileRun) {
    WriteWav(P("song.wav"), 2, 44100, 2.0);
    // The reference file-to-file run, whose sample data the piped output must equal.
    ASSERT_EQ(Cli("song.wav -o file.wav").Status, 0);
    // cat on both sides makes standard input and standard output real pipes rather than redirected
    // files, so the program cannot seek in either.
    const std::string command = "cd '" + FDir.string() +
                                "' && cat song.wav | '" CORVANEL_CLI_PROGRAM
                                "' - -o - 2>stderr.txt | cat > piped.wav";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    // Standard input and standard output are both named "-" in the written line.
    EXPECT_NE(test::ReadFile(P("stderr.txt")).find("written  - -> -"), std::string::npos);

    const std::string file = test::ReadFile(P("file.wav"));
    const std::string piped = test::ReadFile(P("piped.wav"));
    EXPECT_EQ(piped.substr(0, 4), "RIFF");
    // Offset 4 holds the RIFF size field.
    EXPECT_EQ(piped.substr(4, 4), std::string(4, '\xff'));
    // The 16 bytes after "fmt " and its size field must match these exactly.
    EXPECT_EQ(piped.substr(20, 16),
              "\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00"s);
    // "data" is expected at offset 36, so its size field is at 40 and the samples start at 44.
    EXPECT_EQ(piped.substr(36, 8), "data" + std::string(4, '\xff'));
    // The file's data chunk is searched for rather than assumed to be at 36; its 8-byte chunk
    // header is skipped before the samples are compared.
    const std::size_t fileData = file.find("data");
    ASSERT_NE(fileData, std::string::npos);
    EXPECT_TRUE(piped.substr(44) == file.substr(fileData + 8)) << "the samples differ";
}

struct StandardOutputCase {
    const char* Name;
    // Redirections are applied by the shell to the program alone; ">&-" closes descriptor 1, while
    // ">>song.wav" and "1<>song.wav" make descriptor 1 the input file itself.
    const char* Command; // arguments and redirections after the program's name
    int Status;
    const char* Says;
};

void PrintTo(const StandardOutputCase& c, std::ostream* os) {
    *os << c.Name;
}

class StandardOutputTest : public CliExportTest,
                           public ::testing::WithParamInterface<StandardOutputCase> {};

// The input is never written, whatever descriptor 1 is or is not.
TEST_P(StandardOutputTest, TheInputIsNeverWritten) {
    const StandardOutputCase& c = GetParam();
    WriteWav(P("song.wav"), 2, 44100, 1.0);
    const std::string before = test::ReadFile(P("song.wav"));
    const std::string command =
        "cd '" + FDir.string() + "' && '" CORVANEL_CLI_PROGRAM "' " + c.Command + " 2>stderr.txt";
    const int raw = std::system(command.c_str());
    // Standard error goes to a file, so the message is kept even when standard output is closed.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.Status);
    const std::string err = test::ReadFile(P("stderr.txt"));
    EXPECT_NE(err.find(c.Says), std::string::npos) << err;
    // The whole input is compared before and after, so even a changed header counts.
    EXPECT_TRUE(test::ReadFile(P("song.wav")) == before) << "the input was changed";
}

// A closed standard output gives status 2, like a usage error; output into the input file is a
// failed job, giving 1.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, StandardOutputTest,
    ::testing::Values(StandardOutputCase{"ClosedWithAFileInput", "song.wav -o - >&-", 2,
                                         "standard output is closed"},
                      StandardOutputCase{"ClosedWithStandardInput", "- -o - <song.wav >&-", 2,
                                         "standard output is closed"},
                      StandardOutputCase{"AppendedToTheInput", "song.wav -o - >>song.wav", 1,
                                         "出力先が入力ファイルと同じです"},
                      StandardOutputCase{"InputOpenForWriting", "- -o - 1<>song.wav <song.wav", 1,
                                         "出力先が入力ファイルと同じです"}),
    [](const auto& row) { return std::string(row.param.Name); });

struct RateCase {
    const char* Name;
    int Rate;
    const char* Args;
    bool Written;
};

void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.Name;
}

class HighRateTest : public CliExportTest, public ::testing::WithParamInterface<RateCase> {};

// Masters above 192 kHz: whole, at their own rate, through the key shift too; a rate the chain
// cannot carry is refused by name, never an empty file reported written.
TEST_P(HighRateTest, IsWrittenWholeOrRefused) {
    const RateCase& c = GetParam();
    WriteWav(P("hi.wav"), 2, c.Rate, 0.5);
    // An empty Args leaves only a leading space before the input name, which the shell ignores.
    const CliRun run = Cli(std::string(c.Args) + " hi.wav");
    if (!c.Written) {
        EXPECT_EQ(run.Status, 1) << run.Err;
        EXPECT_NE(run.Err.find("この音源を処理する準備ができません"), std::string::npos) << run.Err;
        EXPECT_FALSE(fs::exists(P("hi_vr.wav")));
        return;
    }
    ASSERT_EQ(run.Status, 0) << run.Err;
    SF_INFO info{};
    // libsndfile fills info from the header; the file is closed at once because only the rate and
    // frame count are checked.
    SNDFILE* file = sf_open(P("hi_vr.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    sf_close(file);
    EXPECT_EQ(info.samplerate, c.Rate);
    // The key shift keeps the length within SoundTouch's latency of a few thousand frames.
    EXPECT_NEAR(static_cast<double>(info.frames), c.Rate * 0.5, 8192.0);
}

// Two rates above 192 kHz are written, one together with a key shift; 768000 is refused.
INSTANTIATE_TEST_SUITE_P(Rates, HighRateTest,
                         ::testing::Values(RateCase{"Rate352800", 352800, "", true},
                                           RateCase{"Rate384000KeyUp", 384000, "--key 2", true},
                                           RateCase{"Rate768000", 768000, "", false}),
                         [](const auto& row) { return std::string(row.param.Name); });

// Names that FFmpeg would read as URLs are file names: each one gives its own file's audio.
TEST_F(CliExportTest, ANameInUrlSyntaxIsReadAsThatFile) {
    // other.wav lasts a quarter second and song.wav one second, so a URL-style name read as a
    // protocol would give a different length or no audio at all.
    WriteWav(P("song.wav"), 2, 44100, 1.0);
    WriteWav(P("other.wav"), 2, 44100, 0.25, 2);
    const std::string song = test::ReadFile(P("song.wav"));
    for (const std::string name :
         {"file:other.wav", "pipe:0", "subfile,,start,0,end,4000,,:song.wav"}) {
        // Each URL-style name is created as a real file holding song.wav's bytes.
        std::ofstream(P(name), std::ios::binary) << song;
        // Standard input is /dev/null, so "pipe:0" read as standard input would give no audio;
        // --force is needed because out.wav remains from the previous name.
        const CliRun run = Cli("--force -o out.wav '" + name + "' </dev/null");
        ASSERT_EQ(run.Status, 0) << name << "\n" << run.Err;
        SF_INFO info{};
        SNDFILE* file = sf_open(P("out.wav").c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << name;
        sf_close(file);
        // 44100 frames is song.wav's one second at 44100 Hz.
        EXPECT_EQ(info.frames, 44100) << name;
    }
}

// Linux names are bytes: one that is not UTF-8 is read, written under its own bytes and shown
// escaped.
TEST_F(CliExportTest, NamesThatAreNotUtf8KeepTheirBytes) {
    // The byte E9 on its own is not valid UTF-8.
    WriteWav(P("caf\xE9.wav"), 2, 44100, 0.5);
    // printf turns the octal escape 351 into that same byte, and the double quotes keep the
    // substitution as one argument.
    CliRun run = Cli("\"$(printf 'caf\\351.wav')\"");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(fs::exists(P("caf\xE9_vr.wav")));
    // The byte is shown escaped in the message, while the file name on disk keeps the raw byte.
    EXPECT_NE(run.Err.find("written  caf\\xE9.wav -> caf\\xE9_vr.wav"), std::string::npos)
        << run.Err;

    run = Cli("-o \"$(printf 'out\\351.wav')\" \"$(printf 'caf\\351.wav')\"");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(fs::exists(P("out\xE9.wav")));
    // The name must not have been turned into UTF-8 with the replacement character, whose encoding
    // is EF BF BD.
    EXPECT_FALSE(fs::exists(P("out\xEF\xBF\xBD.wav")));
}

// ADTS AAC on standard input is read whether standard input is a pipe or a redirected file.
TEST_F(CliExportTest, AdtsAacFromARedirectedFileAsFromAPipe) {
    // ffmpeg is used only to make the AAC fixture; the program under test is not run through it.
    if (!fs::exists("/usr/bin/ffmpeg"))
        GTEST_SKIP() << "ffmpeg is needed to make the fixture";
    WriteWav(P("song.wav"), 2, 44100, 1.0);
    const std::string make = "cd '" + FDir.string() +
                             "' && ffmpeg -loglevel error -i song.wav -c:a aac -f adts song.aac";
    ASSERT_EQ(std::system(make.c_str()), 0);
    // A redirected file is a seekable standard input, unlike the pipe below; both must decode to
    // the same output.
    const CliRun redirected = Cli("-o piped.wav - < song.aac");
    EXPECT_EQ(redirected.Status, 0) << redirected.Err;
    const std::string fromPipe = "cd '" + FDir.string() +
                                 "' && cat song.aac | '" CORVANEL_CLI_PROGRAM
                                 "' -o fromcat.wav - 2>/dev/null";
    EXPECT_EQ(std::system(fromPipe.c_str()), 0);
    EXPECT_EQ(test::ReadFile(P("piped.wav")), test::ReadFile(P("fromcat.wav")));
}

TEST_F(CliExportTest, AnExistingOutputIsOverwrittenOnlyWithForce) {
    WriteWav(P("a.wav"), 2, 44100, 1.0);
    WriteWav(P("b.wav"), 2, 44100, 1.0, 3);
    // A pre-existing output with known contents, which must survive a run without --force.
    std::ofstream(P("a_vr.wav")) << "keep me";

    CliRun run = Cli("a.wav b.wav");
    // a.wav fails because of its existing output, while b.wav is still written in the same run.
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("FAILED   a.wav: the output a_vr.wav exists (--force overwrites it)"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(test::ReadFile(P("a_vr.wav")), "keep me");
    EXPECT_TRUE(fs::exists(P("b_vr.wav")));

    run = Cli("--force a.wav");
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::string written = test::ReadFile(P("a_vr.wav"));
    EXPECT_EQ(written.substr(0, 4), "RIFF");
    // With default controls the output's sample data has the same length as the input's, whose
    // header this test takes to be 44 bytes.
    EXPECT_EQ(written.size() - written.find("data") - 8, fs::file_size(P("a.wav")) - 44);
}

TEST_F(CliExportTest, SeveralJobsWriteTheSameBytesAsOne) {
    std::string inputs;
    for (std::uint32_t i = 1; i <= 3; ++i) {
        const std::string name = "in" + std::to_string(i) + ".wav";
        // The three inputs last 3, 4 and 5 seconds, so jobs of different lengths run side by side.
        WriteWav(P(name), 2, 44100, 2.0 + i, i);
        inputs += " " + name;
    }
    // The same --fft for both runs and separate -d folders, so only the job count differs.
    const CliRun one = Cli("-j 1 -d one --fft 8192" + inputs);
    ASSERT_EQ(one.Status, 0) << one.Err;
    const CliRun three = Cli("-j 3 -d three --fft 8192" + inputs);
    ASSERT_EQ(three.Status, 0) << three.Err;
    for (int i = 1; i <= 3; ++i) {
        const std::string name = "in" + std::to_string(i) + "_vr.wav";
        const std::string a = test::ReadFile(P("one/" + name));
        EXPECT_GT(a.size(), 44u);
        EXPECT_TRUE(a == test::ReadFile(P("three/" + name))) << name;
    }
}

// A song the window remembers at half speed comes out twice as long with --per-song, and only
// then; a song it does not know is written as the options say.
TEST_F(CliExportTest, PerSongUsesTheWindowsRememberedSettings) {
    WriteWav(P("known.wav"), 2, 44100, 1.0);
    WriteWav(P("unknown.wav"), 2, 44100, 1.0, 3);
    {
        // The block closes the memory before the CLI runs, and Save is asserted so the store is on
        // disk.
        SongMemory memory(P("songs.ini"));
        // A tempo of -50 percent is half speed, so the known song's output should last twice as
        // long.
        memory.Remember(*SongKeyOf(P("known.wav")), {{"Tempo", -50.0}});
        ASSERT_TRUE(memory.Save());
    }
    // The environment variable points the CLI at this store; the trailing space separates it from
    // the program name in Cli.
    const std::string store = "CORVANEL_SONG_MEMORY='" + P("songs.ini").string() + "' ";
    const auto seconds = [this](const std::string& name) {
        // 4 bytes per frame at 44100 frames a second is 176400 bytes a second; for example, 176400
        // data bytes after the 44-byte header give 1.0 second.
        return static_cast<double>(fs::file_size(P(name)) - 44) / (4 * 44100);
    };

    // Without --per-song the memory is ignored, so the known song keeps its one second.
    CliRun run = Cli("-d plain known.wav unknown.wav", store);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NEAR(seconds("plain/known_vr.wav"), 1.0, 0.05);

    run = Cli("--per-song -d remembered known.wav unknown.wav", store);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NEAR(seconds("remembered/known_vr.wav"), 2.0, 0.1);
    EXPECT_NEAR(seconds("remembered/unknown_vr.wav"), 1.0, 0.05);

    // A damaged memory is reported and the batch goes on as without it.
    std::ofstream(P("songs.ini"), std::ios::binary) << "garbage";
    // --force is needed because remembered/known_vr.wav was written by the previous run.
    run = Cli("--per-song --force -d remembered known.wav", store);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Err.find("song memory"), std::string::npos) << run.Err;
    // The damaged memory is reported, and the export falls back to the options, giving one second.
    EXPECT_NEAR(seconds("remembered/known_vr.wav"), 1.0, 0.05);
}

TEST_F(CliExportTest, UsageErrorsWriteNothing) {
    WriteWav(P("a.wav"), 2, 44100, 0.5);
    // The cases are: no arguments, an unknown option, an unknown format, one -o for two inputs, a
    // missing settings file, an unsupported FFT length, and an extension that conflicts with -f.
    const char* cases[] = {
        "",
        "--loud a.wav",
        "-f xyz a.wav",
        "-o x.wav a.wav a.wav",
        "--settings nothere.ini a.wav",
        "--fft 1000 a.wav",
        "-o out.mp3 -f wav a.wav",
    };
    for (const char* args : cases) {
        const CliRun run = Cli(args);
        // Each case must exit with 2 and name the program at the start of its message.
        EXPECT_EQ(run.Status, 2) << args << "\n" << run.Err;
        EXPECT_NE(run.Err.find("corvanel-cli: "), std::string::npos) << args;
    }
    EXPECT_FALSE(fs::exists(P("a_vr.wav")));
    EXPECT_FALSE(fs::exists(P("x.wav")));
    // --help is not a usage error; it exits with 0.
    EXPECT_EQ(Cli("--help").Status, 0);
    // A file without end is refused once past the bound, not read until memory runs out.
    const CliRun endless = Cli("--settings /dev/zero a.wav");
    EXPECT_EQ(endless.Status, 2);
    EXPECT_NE(endless.Err.find("\"/dev/zero\" (larger than 1 MiB)"), std::string::npos)
        << endless.Err;
}

// Another writer that finishes first under the output's name (two machines, two inputs of
// one name) keeps its file unless --force; either way only one whole file is there, and the
// temporary name is gone.
TEST_F(CliExportTest, ANameTakenDuringTheRunIsWrittenOverOnlyWithForce) {
    WriteWav(P("song.wav"), 2, 44100, 2.0);
    for (const bool force : {false, true}) {
        fs::remove(P("song_vr.wav"));
        // ExportFile is called in-process so the rival writer can be placed in the middle of the
        // run, from the progress callback.
        TFileExport job;
        job.Input = P("song.wav").string();
        job.Output = P("song_vr.wav").string();
        job.Force = force;
        const auto catalogue =
            TEncoderCatalogue::LoadFromFile(ShippedCatalogueFile(CORVANEL_BIN_DIR));
        bool taken = false;
        // std::exchange returns the old flag, so only the first progress call writes the rival's
        // file, after the export has already begun.
        const std::function<void(double)> progress = [&](double) {
            if (!std::exchange(taken, true))
                std::ofstream(job.Output) << "the other writer's file";
        };
        // Never set; the run is meant to end on its own.
        const std::atomic<bool> abort{false};
        const TJobResult result = ExportFile(job, catalogue, progress, abort);
        ASSERT_TRUE(taken);
        const std::string there = test::ReadFile(job.Output);
        if (force) {
            EXPECT_EQ(result.Outcome, TJobOutcome::Written) << result.Message;
            EXPECT_EQ(there.substr(0, 4), "RIFF");
        } else {
            EXPECT_EQ(result.Outcome, TJobOutcome::Failed);
            EXPECT_NE(result.Message.find("song_vr.wav exists"), std::string::npos)
                << result.Message;
            EXPECT_EQ(there, "the other writer's file");
        }
        // rfind(..., 0) tests the prefix, so any leftover whose name starts with ".song_vr." fails
        // the check.
        for (const auto& entry : fs::directory_iterator(FDir))
            EXPECT_EQ(entry.path().filename().string().rfind(".song_vr.", 0), std::string::npos)
                << "left behind: " << entry.path();
    }
}

TEST_F(CliExportTest, AnAbortClosesTheOutputWithWhatWasWritten) {
    WriteWav(P("long.wav"), 2, 44100, 10.0);
    TFileExport job;
    job.Input = P("long.wav").string();
    job.Output = P("long_vr.wav").string();
    job.Controls[ControlId::Switch1] = 1.0;
    const auto catalogue = TEncoderCatalogue::LoadFromFile(ShippedCatalogueFile(CORVANEL_BIN_DIR));
    // The abort is raised before the export starts.
    const std::atomic<bool> abort{true};
    // No progress callback is passed; an empty std::function is given.
    const TJobResult result = ExportFile(job, catalogue, {}, abort);
    EXPECT_EQ(result.Outcome, TJobOutcome::Aborted);
    const std::string bytes = test::ReadFile(job.Output);
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The block before the abort and the one after it, not the whole source.
    EXPECT_LT(bytes.size(), fs::file_size(P("long.wav")) / 2);
    std::uint32_t riffSize = 0;
    // The RIFF size field at offset 4 is read. It equals the file size minus 8 only if the header
    // was rewritten when the output was closed.
    std::memcpy(&riffSize, bytes.data() + 4, 4);
    EXPECT_EQ(riffSize + 8, bytes.size()) << "the header was not closed";
}

} // namespace
} // namespace corvanel::cli
