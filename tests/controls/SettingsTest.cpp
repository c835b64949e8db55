/*
 * Exercises the settings layer on three paths: TSettings to and from an INI file through
 * SaveSettingsFile and LoadSettingsFile, the same values through an in-memory TIniFile with
 * WriteSettings and ReadSettings, and ControlsFromSettings, which turns stored values into control
 * positions limited to each control's range. SettingsFileTest gives each test its own temporary
 * folder holding the file path and reopens permissions afterwards. The file tests pin the exact
 * bytes written, including how a user's own sections, case and marks are kept. Two parameter
 * tables cover what each file text puts into one control and how the file path follows from the
 * program's path.
 */
#include "controls/Settings.h"
#include "controls/ControlRules.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Text.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace corvanel;
using C = ControlId;

namespace {

// Binary mode keeps the bytes exactly as given, so a test can plant a file as a user would have
// left it.
void WriteAll(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class SettingsFileTest : public testing::Test {
  protected:
    // The error_code overloads keep TearDown from throwing when a test never created the file; the
    // folder gets owner_all because removing its entries needs the execute bit as well.
    void TearDown() override {
        // A test may lock them; the folder's removal needs them open again.
        std::error_code ignored;
        fs::permissions(dir, fs::perms::owner_all, ignored);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, ignored);
    }
    // Members are initialised in declaration order, so the folder exists before dir reads its path
    // and file is built from dir.
    test::TempFolder folder;
    const fs::path dir = folder.Path();
    const fs::path file = dir / "corvanel.ini";
};

// Everything a program-written file holds, in its order.
const char* const kFreshFile = "[Listening]\n"
                               "Volume=45.5\n"
                               "\n"
                               "[Parameters]\n"
                               "Enable=1\n"
                               "Inverse=1\n"
                               "ParamAmplitude=12.25\n"
                               "ParamPhase=7.5\n"
                               "ParamPanPot=-3.5\n"
                               "FFTPoint=32768\n"
                               "KeyChange=-2\n"
                               "Tempo=-25.125\n"
                               "FreqRangeA=199.999969482422\n"
                               "FreqRangeB=16500.001953125\n"
                               "Stretcher=1\n"
                               "SoftMode=0\n"
                               "\n";

// Every value here differs from the defaults shown in RewriteKeepsTheUsersOtherSections (Volume
// 20, FFTPoint 16384, ParamAmplitude 60, and so on), so a key written with its default instead
// would show up. SoftMode is left unset and comes out as 0. The band edges are exactly the numbers
// kFreshFile spells out.
TSettings Unusual() {
    TSettings s;
    s[C::VolumeBar] = 45.5;
    s[C::Switch1] = true;
    s[C::Switch2] = true;
    s[C::TrackAParam] = 12.25;
    s[C::TrackPParam] = 7.5;
    s[C::TrackPanPot] = -3.5;
    s[C::PopboxFFT] = 32768;
    s[C::SpinKeyChange] = -2;
    s[C::TrackTempo] = -25.125;
    s[C::Freqbar1] = 199.999969482422;
    s[C::Freqbar2] = 16500.001953125;
    s[C::SwitchStretcher] = true;
    return s;
}

// On a first run there is no file, so loading yields nullopt rather than defaults. The save must
// then create [Listening] before [Parameters], with the keys in kFreshFile's order and a blank
// line after each section.
TEST_F(SettingsFileTest, FirstRunLoadsNothingAndCloseCreatesBothSections) {
    EXPECT_EQ(LoadSettingsFile(file), std::nullopt);
    ASSERT_TRUE(SaveSettingsFile(file, Unusual()));
    EXPECT_EQ(test::ReadFile(file), kFreshFile);
}

// The second save overwrites the file with an off switch, the smallest FFT size and a zero volume,
// so falsy values must also come back equal.
TEST_F(SettingsFileTest, EveryValueSurvivesARoundTrip) {
    ASSERT_TRUE(SaveSettingsFile(file, Unusual()));
    EXPECT_EQ(LoadSettingsFile(file), Unusual());

    TSettings other = Unusual();
    other[C::Switch1] = false;
    other[C::PopboxFFT] = 8192;
    other[C::VolumeBar] = 0.0;
    ASSERT_TRUE(SaveSettingsFile(file, other));
    EXPECT_EQ(LoadSettingsFile(file), other);
}

// Steps the bar from 1.0 up to 4.38 by 0.0137, about 250 positions. Each position runs three save
// and load sessions entirely in memory.
TEST(SettingsSessions, BandBarsDoNotDriftOverSessions) {
    // Each session: bar -> edge (10^v in single precision) -> file text -> loaded -> bar.
    for (float bar = 1.0f; bar <= 4.38f; bar += 0.0137f) {
        ControlValues controls;
        controls[C::Freqbar1] = bar;
        for (int session = 0; session < 3; ++session) {
            TSettings s;
            // The edge is computed in single precision, as the program would compute it, and is
            // only then widened to double.
            s[C::Freqbar1] =
                static_cast<double>(std::pow(10.0f, static_cast<float>(controls[C::Freqbar1])));
            TIniFile saved('.');
            WriteSettings(saved, s);
            TIniFile loaded('.');
            loaded.LoadFromBytes(saved.ToBytes());
            // The current controls go in as the second argument, so each session starts from the
            // last session's result.
            controls = ControlsFromSettings(ReadSettings(loaded), controls);
        }
        // Exact equality: a one-ulp change per session would add up across the three sessions and
        // fail here.
        EXPECT_EQ(controls[C::Freqbar1], static_cast<double>(bar));
    }
}

// The user's file has a comment line, spaces around '=', a lowercase [parameters] section with a
// key of its own and a lowercase tempo, and a section with non-ASCII text. The expected output
// shows the comment is dropped and "Left = 10" is rewritten without spaces. Matching of sections
// and keys ignores case: tempo is updated in place and keeps its spelling, and the missing keys
// follow it in the usual order. [Listening] does not exist yet, so it is appended at the end.
// Every section ends with a blank line.
TEST_F(SettingsFileTest, RewriteKeepsTheUsersOtherSections) {
    WriteAll(file, "; my notes\n"
                   "[Window]\n"
                   "Left = 10\n"
                   "[parameters]\n"
                   "mine=keep\n"
                   "tempo=3\n"
                   "[Recent]\n"
                   "File1=/music/曲.mp3\n");
    TSettings s;
    s[C::TrackTempo] = 0.0;
    ASSERT_TRUE(SaveSettingsFile(file, s));
    EXPECT_EQ(test::ReadFile(file), "[Window]\n"
                                    "Left=10\n"
                                    "\n"
                                    "[parameters]\n"
                                    "mine=keep\n"
                                    "tempo=0\n"
                                    "Enable=0\n"
                                    "Inverse=0\n"
                                    "ParamAmplitude=60\n"
                                    "ParamPhase=30\n"
                                    "ParamPanPot=0\n"
                                    "FFTPoint=16384\n"
                                    "KeyChange=0\n"
                                    "FreqRangeA=200\n"
                                    "FreqRangeB=16500\n"
                                    "Stretcher=0\n"
                                    "SoftMode=0\n"
                                    "\n"
                                    "[Recent]\n"
                                    "File1=/music/曲.mp3\n"
                                    "\n"
                                    "[Listening]\n"
                                    "Volume=20\n"
                                    "\n");
}

// Only the prefix is pinned with rfind(…, 0): the mark, the loaded section and the user's section
// must stay at the front. What the save adds after them is not checked here.
TEST_F(SettingsFileTest, BomFileIsReadAndWrittenBackWithItsMark) {
    WriteAll(file, "\xEF\xBB\xBF[Listening]\nVolume=45\n[Own]\nキー=値\n");
    const std::optional<TSettings> loaded = LoadSettingsFile(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ((*loaded)[C::VolumeBar], 45.0);
    ASSERT_TRUE(SaveSettingsFile(file, *loaded));
    const std::string bytes = test::ReadFile(file);
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF[Listening]\nVolume=45\n\n[Own]\nキー=値\n\n", 0), 0u)
        << bytes;
}

// Both failures must come back as false rather than an exception: a parent folder that does not
// exist, and a directory sitting where the file should be. The directory must survive the attempt.
TEST_F(SettingsFileTest, UnwritablePathIsReportedNotThrown) {
    EXPECT_FALSE(SaveSettingsFile(dir / "missing-folder" / "corvanel.ini", TSettings{}));
    fs::create_directory(file);
    EXPECT_FALSE(SaveSettingsFile(file, TSettings{}));
    EXPECT_TRUE(fs::is_directory(file));
}

// Root ignores permission bits, so the save could succeed and the test would prove nothing.
// Otherwise the folder is readable and enterable but not writable, and no file may appear.
TEST_F(SettingsFileTest, ReadOnlyFolderIsReportedNotThrown) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(SaveSettingsFile(file, TSettings{}));
    EXPECT_FALSE(fs::exists(file));
}

// With write-only permission the load yields nullopt. The save must then refuse rather than
// replace content it could not read. Read permission is restored before checking the bytes,
// because the test itself has to read them.
TEST_F(SettingsFileTest, UnreadableFileIsNotOverwritten) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files without read permission";
    WriteAll(file, "[Own]\nprecious=1\n");
    fs::permissions(file, fs::perms::owner_write);
    EXPECT_EQ(LoadSettingsFile(file), std::nullopt);
    EXPECT_FALSE(SaveSettingsFile(file, TSettings{}));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(test::ReadFile(file), "[Own]\nprecious=1\n");
}

// What the loader puts into the controls for a given file.
struct LoadCase {
    // Serves as the test's name suffix.
    const char* name;
    // The complete file text given to LoadFromBytes.
    const char* file;
    // The one control the case checks.
    ControlId control;
    // Compared with exact double equality.
    double expected;
};

// Rounds through float, the precision in which the expected control values are compared. For
// example F(15.0) stays 15, while F(2.2) becomes the float nearest 2.2, widened back to double.
double F(double v) {
    return static_cast<double>(static_cast<float>(v));
}

class SettingsLoad : public testing::TestWithParam<LoadCase> {};

// Parses the text without touching the disk. It starts from empty current controls ({}), so each
// expected value comes from the file or its defaults alone.
TEST_P(SettingsLoad, ValueReachesItsControlLimited) {
    TIniFile file('.');
    file.LoadFromBytes(GetParam().file);
    const ControlValues controls = ControlsFromSettings(ReadSettings(file), {});
    EXPECT_EQ(controls[GetParam().control], GetParam().expected);
}

// Has no [Parameters] section, so every other control shows what a missing key loads as.
const char* const kOnlyVolume = "[Listening]\nVolume=45\n";

// Worked numbers from the table: FFTPoint maps to item 0, 1 or 2 for 8192, 16384 or 32768, and
// 20000 lands on item 1. Hex text such as 0x8000 is read, non-numeric text falls back to item 1,
// and sizes out of range stop at item 0 or 2. Tempo 3 becomes log10(1.03), and ±100 and beyond
// stop at ±0.301. "Enable=yes" reads as 0 but 2 reads as on. Values snap to their control's step
// and range: phase 2.25 gives 2.2, volume 95 gives 90, key 2.5 gives 2 and key 9 gives 7. An empty
// Volume gives 20.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsLoad,
    testing::Values(
        // only "Volume": the other values take the file's defaults, not the start-up ones
        LoadCase{"OnlyVolume", kOnlyVolume, C::VolumeBar, 45.0},
        LoadCase{"OnlyVolumeAmplitude", kOnlyVolume, C::TrackAParam, 60.0},
        LoadCase{"OnlyVolumePhase", kOnlyVolume, C::TrackPParam, 30.0},
        LoadCase{"OnlyVolumeFft", kOnlyVolume, C::PopboxFFT, 1.0},
        LoadCase{"OnlyVolumeBand1", kOnlyVolume, C::Freqbar1, F(std::log10(200.0))},
        LoadCase{"OnlyVolumeBand2", kOnlyVolume, C::Freqbar2, F(std::log10(16500.0))},
        // a file from before the engine choice keeps the standard engine
        LoadCase{"OnlyVolumeStretcher", kOnlyVolume, C::SwitchStretcher, 0.0},
        LoadCase{"StretcherHq", "[Parameters]\nStretcher=1\n", C::SwitchStretcher, 1.0},
        LoadCase{"Tempo3", "[Parameters]\nTempo=3\n", C::TrackTempo, F(std::log10(1.03))},
        LoadCase{"TempoAboveRange", "[Parameters]\nTempo=150\n", C::TrackTempo, F(0.301)},
        LoadCase{"TempoMinus100", "[Parameters]\nTempo=-100\n", C::TrackTempo, F(-0.301)},
        LoadCase{"Fft32768", "[Parameters]\nFFTPoint=32768\n", C::PopboxFFT, 2.0},
        LoadCase{"Fft20000", "[Parameters]\nFFTPoint=20000\n", C::PopboxFFT, 1.0},
        LoadCase{"Fft8192", "[Parameters]\nFFTPoint=8192\n", C::PopboxFFT, 0.0},
        LoadCase{"FftHex", "[Parameters]\nFFTPoint=0x8000\n", C::PopboxFFT, 2.0},
        LoadCase{"FftTooSmall", "[Parameters]\nFFTPoint=1024\n", C::PopboxFFT, 0.0},
        LoadCase{"FftZero", "[Parameters]\nFFTPoint=0\n", C::PopboxFFT, 0.0},
        LoadCase{"FftTooLarge", "[Parameters]\nFFTPoint=1048576\n", C::PopboxFFT, 2.0},
        // 2^13.5 = 11585.2: item 0.5 rounds to the even 0
        LoadCase{"FftHalfItem", "[Parameters]\nFFTPoint=11585\n", C::PopboxFFT, 0.0},
        LoadCase{"FftText", "[Parameters]\nFFTPoint=big\n", C::PopboxFFT, 1.0},
        LoadCase{"EnableYes", "[Parameters]\nEnable=yes\n", C::Switch1, 0.0},
        LoadCase{"Enable2", "[Parameters]\nEnable=2\n", C::Switch1, 1.0},
        LoadCase{"InverseHex", "[PARAMETERS]\ninverse=0x1\n", C::Switch2, 1.0},
        LoadCase{"SoftModeOn", "[Parameters]\nSoftMode=1\n", C::SwitchSoftMode, 1.0},
        LoadCase{"SoftModeMissing", kOnlyVolume, C::SwitchSoftMode, 0.0},
        LoadCase{"Amplitude100", "[Parameters]\nParamAmplitude=100\n", C::TrackAParam, 70.0},
        LoadCase{"AmplitudeNegative", "[Parameters]\nParamAmplitude=-1\n", C::TrackAParam, 0.0},
        LoadCase{"PhaseStep", "[Parameters]\nParamPhase=15.04\n", C::TrackPParam, F(15.0)},
        LoadCase{"PhaseBelowMin", "[Parameters]\nParamPhase=0\n", C::TrackPParam, 1.0},
        LoadCase{"PhaseHalfStep", "[Parameters]\nParamPhase=2.25\n", C::TrackPParam, F(2.2)},
        LoadCase{"PanPotBeyond", "[Parameters]\nParamPanPot=-30\n", C::TrackPanPot, -20.0},
        LoadCase{"PanPotFine", "[Parameters]\nParamPanPot=1.234\n", C::TrackPanPot, F(1.234)},
        LoadCase{"VolumeAbove", "[Listening]\nVolume=95\n", C::VolumeBar, 90.0},
        LoadCase{"VolumeStep", "[Listening]\nVolume=33.33\n", C::VolumeBar, F(33.3)},
        LoadCase{"VolumeEmpty", "[Listening]\nVolume=\n", C::VolumeBar, 20.0},
        LoadCase{"KeyHalf", "[Parameters]\nKeyChange=2.5\n", C::SpinKeyChange, 2.0},
        LoadCase{"KeyBeyond", "[Parameters]\nKeyChange=9\n", C::SpinKeyChange, 7.0},
        LoadCase{"BandBelow", "[Parameters]\nFreqRangeA=5\n", C::Freqbar1, 1.0},
        LoadCase{"BandZero", "[Parameters]\nFreqRangeA=0\n", C::Freqbar1, 1.0},
        LoadCase{"BandAbove", "[Parameters]\nFreqRangeB=30000\n", C::Freqbar2, 4.380211353302002},
        LoadCase{"Band1Max", "[Parameters]\nFreqRangeA=24000\n", C::Freqbar1, 4.380210876464844}),
    [](const testing::TestParamInfo<LoadCase>& param) { return std::string(param.param.name); });

// None of these three negative values has a logarithm. Tempo -150 gives a factor of 1 - 1.5 =
// -0.5. So each of these controls must keep the value passed in as current rather than take a
// default.
TEST(SettingsLoadNoNumber, NegativeArgumentsLeaveTheirControls) {
    TSettings s;
    s[C::PopboxFFT] = -5;
    s[C::TrackTempo] = -150;
    s[C::Freqbar1] = -200;
    ControlValues current;
    current[C::PopboxFFT] = 2;
    current[C::TrackTempo] = 0.1;
    current[C::Freqbar1] = 3.0;
    const ControlValues c = ControlsFromSettings(s, current);
    EXPECT_EQ(c[C::PopboxFFT], 2);
    EXPECT_EQ(c[C::TrackTempo], 0.1);
    EXPECT_EQ(c[C::Freqbar1], 3.0);
}

struct PathCase {
    // Serves as the test name through ByNameField.
    const char* name;
    const char* executable;
    const char* expected;
};

class SettingsPath : public testing::TestWithParam<PathCase> {};

// The file goes in the program's folder with the program's extension replaced by ".ini". A point
// in a folder name, as in "x.y", is not taken as an extension.
TEST_P(SettingsPath, BesideTheProgramNamedAfterIt) {
    EXPECT_EQ(SettingsFilePath(GetParam().executable), fs::path(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SettingsPath,
    testing::Values(PathCase{"NoExtension", "/opt/x/corvanel", "/opt/x/corvanel.ini"},
                    PathCase{"ExeExtension", "/opt/x/corvanel.exe", "/opt/x/corvanel.ini"},
                    PathCase{"PointInTheFolder", "/opt/x.y/corvanel", "/opt/x.y/corvanel.ini"}),
    corvanel::test::ByNameField);

} // namespace
