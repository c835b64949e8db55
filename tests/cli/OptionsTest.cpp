// The command line: how each option reaches the window's controls, and what is refused.
#include "cli/CliOptions.h"
#include "batch/ControlParams.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

namespace corvanel::cli {
namespace {

// One row of the control table: the options given before the input name, and a check run on the
// parameters that those options' controls produce; Name also becomes the test's name.
struct ControlCase {
    const char* Name;
    std::vector<std::string> Args;
    std::function<void(const ReduceParams&)> Check;
};

// Lets gtest print a failing case by its name, since it has no printer for the std::function
// member.
void PrintTo(const ControlCase& c, std::ostream* os) {
    *os << c.Name;
}

class OptionValueTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(OptionValueTest, ReachesTheParameterAsTheWindowWouldSetIt) {
    std::vector<std::string> args = GetParam().Args;
    // The input is appended because the parser refuses a command with no input (the NoInput case
    // below), and every option value here must be tested on a command it accepts.
    args.push_back("in.wav");
    const TParseResult parsed = ParseCliArguments(args);
    // Stops the case before Check runs on a ReduceParams that no parse filled.
    ASSERT_EQ(parsed.Error, "");
    ReduceParams params;
    // The options are not read into the parameters directly: they reach them through the controls,
    // so each check sees the rounding, steps and limits the window's controls apply.
    SetParamsFromControls(parsed.Options.Controls, params);
    GetParam().Check(params);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, OptionValueTest,
    ::testing::Values(
        ControlCase{"Defaults",
                    {},
                    [](const ReduceParams& p) {
                        // With no options every parameter is the start-up control's; the band
                        // edges are compared to kStartBand1 and kStartBand2 rather than to
                        // literals.
                        EXPECT_TRUE(p.VREnable);
                        EXPECT_FALSE(p.VRInverse);
                        EXPECT_EQ(p.VRAParam, 70.0);
                        EXPECT_EQ(p.VRPParam, 15.0);
                        EXPECT_EQ(p.VRPanPot, 0.0);
                        EXPECT_EQ(p.VRFFTPoint, 16384);
                        EXPECT_EQ(p.VRKeyChange, 0.0);
                        EXPECT_EQ(p.VRTempo, 0.0);
                        EXPECT_EQ(p.VRBand1, kStartBand1);
                        EXPECT_EQ(p.VRBand2, kStartBand2);
                        EXPECT_EQ(p.VRMode, ReduceMode::Exact);
                    }},
        // The bars hold single-precision logarithms: the edges are not 200 and 16500.
        ControlCase{"BandThroughTheBarsLogarithm",
                    {"--band", "200", "16500"},
                    [](const ReduceParams& p) {
                        // EXPECT_EQ pins the exact double, so any change to how the bar stores or
                        // turns back its position shows here.
                        EXPECT_EQ(p.VRBand1, 199.99996948242188);
                        EXPECT_EQ(p.VRBand2, 16500.001953125);
                    }},
        ControlCase{"BandEdgesHeldByTheBarsRange",
                    {"--band", "1", "99999"},
                    [](const ReduceParams& p) {
                        // 1 is raised to the bar's lowest edge and 99999 lowered to its highest,
                        // about 24000; the upper edge is only near because it too comes back
                        // through the bar's logarithm.
                        EXPECT_EQ(p.VRBand1, 10.0);
                        EXPECT_NEAR(p.VRBand2, 24000.01, 0.01);
                    }},
        ControlCase{"BandEdgesMayBeReversed",
                    {"--band", "5000", "300"},
                    [](const ReduceParams& p) {
                        // The edges are not sorted: the first value stays VRBand1 even when it is
                        // above the second.
                        EXPECT_NEAR(p.VRBand1, 5000.0, 0.01);
                        EXPECT_NEAR(p.VRBand2, 300.0, 0.01);
                    }},
        ControlCase{"TempoInsideTheDeadZoneIsZero",
                    {"--tempo", "3"},
                    [](const ReduceParams& p) { EXPECT_EQ(p.VRTempo, 0.0); }},
        ControlCase{"TempoOutsideTheDeadZone",
                    {"--tempo", "20"},
                    [](const ReduceParams& p) { EXPECT_NEAR(p.VRTempo, 20.0, 1e-4); }},
        ControlCase{"TempoHeldAtTheBarsMaximum",
                    {"--tempo", "300"},
                    [](const ReduceParams& p) { EXPECT_NEAR(p.VRTempo, 99.99, 0.01); }},
        ControlCase{"PhaseOnItsStep",
                    {"-p", "15.04"},
                    [](const ReduceParams& p) { EXPECT_EQ(p.VRPParam, 15.0); }},
        ControlCase{
            "PhaseInSinglePrecision",
            {"--phase=22.3"},
            [](const ReduceParams& p) { EXPECT_EQ(p.VRPParam, static_cast<double>(22.3f)); }},
        ControlCase{"AmplitudeHeldAtSeventy",
                    {"-a", "100"},
                    [](const ReduceParams& p) { EXPECT_EQ(p.VRAParam, 70.0); }},
        ControlCase{"PanNegative",
                    {"--pan", "-7.5"},
                    [](const ReduceParams& p) { EXPECT_EQ(p.VRPanPot, -7.5); }},
        ControlCase{"KeyHalvesToEven",
                    {"--key", "2.5"},
                    [](const ReduceParams& p) { EXPECT_EQ(p.VRKeyChange, 2.0); }},
        ControlCase{"KeyWithPlusSign",
                    {"--key", "+3"},
                    [](const ReduceParams& p) { EXPECT_EQ(p.VRKeyChange, 3.0); }},
        ControlCase{"KeyHeldAtSeven",
                    {"--key", "-12"},
                    [](const ReduceParams& p) { EXPECT_EQ(p.VRKeyChange, -7.0); }},
        ControlCase{"FrameLength",
                    {"--fft", "32768"},
                    [](const ReduceParams& p) { EXPECT_EQ(p.VRFFTPoint, 32768); }},
        ControlCase{"OffAndInverse",
                    {"--off", "--inverse"},
                    [](const ReduceParams& p) {
                        // The two flags are independent, so turning the reduction off still leaves
                        // the inverse switch set.
                        EXPECT_FALSE(p.VREnable);
                        EXPECT_TRUE(p.VRInverse);
                    }},
        ControlCase{"SoftMode",
                    {"--mode", "soft"},
                    [](const ReduceParams& p) { EXPECT_EQ(p.VRMode, ReduceMode::Soft); }},
        ControlCase{"ExactModeAfterSoft",
                    {"--mode", "soft", "--mode", "exact"},
                    [](const ReduceParams& p) { EXPECT_EQ(p.VRMode, ReduceMode::Exact); }},
        ControlCase{"LaterOptionWins",
                    {"-a", "10", "--amplitude", "20"},
                    [](const ReduceParams& p) { EXPECT_EQ(p.VRAParam, 20.0); }}),
    [](const auto& param) { return std::string(param.param.Name); });

// Of the four values, only -a 100 (held to 70) and the band's 99999 (held to the bar's top) are
// noted; 22.3 and 200, though stored in single precision, raise no note. Notes keep the order of
// the arguments.
TEST(OptionNotes, OnlyValuesAControlHeldDifferentlyAreNoted) {
    const TParseResult parsed =
        ParseCliArguments({"-a", "100", "-p", "22.3", "--band", "200", "99999", "x.wav"});
    ASSERT_EQ(parsed.Error, "");
    ASSERT_EQ(parsed.Options.Notes.size(), 2u);
    EXPECT_EQ(parsed.Options.Notes[0], "-a 100: the control holds 70");
    // Only the option and its value are required in the band note; the rest of its wording is not
    // fixed.
    EXPECT_NE(parsed.Options.Notes[1].find("--band 99999"), std::string::npos);
}

TEST(OptionFields, BatchOptions) {
    // The leading dot of ".MP3" is dropped but its case kept, "hi" becomes quality 2, and "--"
    // ends the options, so "-b.wav" is taken as an input name.
    const TParseResult parsed = ParseCliArguments({"-d", "out", "-f", ".MP3", "-q", "hi", "-j", "3",
                                                   "--quiet", "--force", "a.wav", "--", "-b.wav"});
    ASSERT_EQ(parsed.Error, "");
    const TCliOptions& o = parsed.Options;
    EXPECT_EQ(o.OutDir, "out");
    EXPECT_EQ(o.Format, "MP3");
    EXPECT_EQ(o.Quality, 2);
    EXPECT_EQ(o.Jobs, 3);
    EXPECT_TRUE(o.Quiet);
    EXPECT_TRUE(o.Force);
    EXPECT_EQ(o.Inputs, (std::vector<std::string>{"a.wav", "-b.wav"}));
}

// An option may be shortened to any start that no other option shares.
TEST(OptionFields, UniquePrefixesAreTheOption) {
    const TParseResult parsed =
        ParseCliArguments({"--inv", "--outp", "x.mp3", "--form=mp3", "--ke", "2", "--forc", "-"});
    ASSERT_EQ(parsed.Error, "");
    const TCliOptions& o = parsed.Options;
    // Switch2 is the control that the inverse option sets, as the settings test below also shows.
    EXPECT_TRUE(o.Controls.Switch2);
    EXPECT_EQ(o.Output, "x.mp3");
    EXPECT_EQ(o.Format, "mp3");
    EXPECT_EQ(o.Controls.SpinKeyChange, 2.0);
    EXPECT_TRUE(o.Force);
    // A lone "-" is an input, not an option; it is accepted here only because --outp gives an
    // output, which standard input needs.
    EXPECT_EQ(o.Inputs, std::vector<std::string>{"-"});
    // Help and version are asked for with no input and still parse as their action.
    EXPECT_EQ(ParseCliArguments({"--vers"}).Options.Action, TCliOptions::TAction::Version);
    EXPECT_EQ(ParseCliArguments({"--he"}).Options.Action, TCliOptions::TAction::Help);
}

TEST(OptionFields, HelpAndVersionNeedNoInput) {
    EXPECT_EQ(ParseCliArguments({"--help"}).Options.Action, TCliOptions::TAction::Help);
    EXPECT_EQ(ParseCliArguments({"-h"}).Error, "");
    EXPECT_EQ(ParseCliArguments({"--version"}).Options.Action, TCliOptions::TAction::Version);
}

// Every example the help shows is a command the parser takes.
TEST(OptionFields, TheHelpsExamplesParse) {
    // Each line of the usage text that begins with two spaces and the program name is an example.
    // rfind with position 0 is a starts-with test.
    std::istringstream help(UsageText());
    int examples = 0;
    for (std::string line; std::getline(help, line);) {
        const std::string command = "  corvanel-cli ";
        if (line.rfind(command, 0) != 0)
            continue;
        ++examples;
        std::istringstream words(line.substr(command.size()));
        std::vector<std::string> args;
        for (std::string word; words >> word;)
            args.push_back(word == "*.wav" ? "a.wav" : word);
        const TParseResult parsed = ParseCliArguments(args);
        EXPECT_EQ(parsed.Error, "") << line;
        EXPECT_EQ(parsed.Options.Action, TCliOptions::TAction::Run) << line;
    }
    // At least two examples must be found, so the test cannot pass on a help text whose example
    // lines no longer match the prefix.
    EXPECT_GE(examples, 2);
}

// ErrorPart need only appear somewhere in the error, so each case pins the part of the message
// that matters to it.
struct UsageCase {
    const char* Name;
    std::vector<std::string> Args;
    const char* ErrorPart;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.Name;
}

class UsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrorTest, IsRefused) {
    const TParseResult parsed = ParseCliArguments(GetParam().Args);
    // The whole error is printed on a mismatch, and an empty error fails because the part is never
    // found in it.
    EXPECT_NE(parsed.Error.find(GetParam().ErrorPart), std::string::npos) << parsed.Error;
}

// Apart from the cases that test a missing or misplaced input, each case gives an input, so the
// refusal comes from the option under test; MissingValue and BandNeedsTwo put the option last so
// that its values run out.
INSTANTIATE_TEST_SUITE_P(
    Errors, UsageErrorTest,
    ::testing::Values(
        UsageCase{"NoInput", {"-a", "3"}, "no input"},
        UsageCase{"UnknownLong", {"--loud", "a.wav"}, "unknown option --loud"},
        UsageCase{"UnknownShort", {"-x", "a.wav"}, "unknown option -x"},
        UsageCase{"MissingValue", {"a.wav", "-a"}, "-a needs a value"},
        UsageCase{"BandNeedsTwo", {"a.wav", "--band", "200"}, "two values"},
        UsageCase{"NotANumber", {"-a", "loud", "a.wav"}, "not a number"},
        UsageCase{"InfinityIsNotANumber", {"--pan", "inf", "a.wav"}, "not a number"},
        UsageCase{"TrailingText", {"-p", "15deg", "a.wav"}, "not a number"},
        UsageCase{"FrameLengthNotListed", {"--fft", "20000", "a.wav"}, "8192"},
        UsageCase{"BandNotPositive", {"--band", "0", "100", "a.wav"}, "frequency"},
        UsageCase{"TempoBelowMinusHundred", {"--tempo", "-100", "a.wav"}, "tempo"},
        UsageCase{"QualityWord", {"-q", "best", "a.wav"}, "lo, md or hi"},
        UsageCase{"StretcherWord", {"--stretcher", "fine", "a.wav"}, "standard or hq"},
        UsageCase{"ModeWord", {"--mode", "gentle", "a.wav"}, "exact or soft"},
        UsageCase{"JobsZero", {"-j", "0", "a.wav"}, "jobs"},
        UsageCase{"FlagWithValue", {"--force=yes", "a.wav"}, "no value"},
        UsageCase{"FormatWithPath", {"-f", "a/b", "a.wav"}, "not an extension"},
        UsageCase{"OutputForTwoInputs", {"-o", "x.wav", "a.wav", "b.wav"}, "-o"},
        UsageCase{"OutputWithOutDir", {"-o", "x.wav", "-d", "o", "a.wav"}, "-d"},
        UsageCase{"UnreadableSettings",
                  {"--settings", "/nonexistent/corvanel.ini", "a.wav"},
                  "settings file"},
        UsageCase{"StandardInputWithoutOutput", {"-"}, "needs -o"},
        UsageCase{"StandardInputAmongOthers", {"-o", "-", "-", "b.wav"}, "-o"},
        // Unique prefixes only, as getopt_long takes them.
        UsageCase{"PrefixOfTwo",
                  {"--out", "x.wav", "a.wav"},
                  "option --out is ambiguous (--output, --out-dir)"},
        UsageCase{"PrefixOfThree",
                  {"--f", "mp3", "a.wav"},
                  "option --f is ambiguous (--format, --fft, --force)"},
        UsageCase{"PrefixOfQualityOrQuiet",
                  {"--qu", "a.wav"},
                  "option --qu is ambiguous (--quality, --quiet)"},
        UsageCase{"PrefixOfNothing", {"--inx", "a.wav"}, "unknown option --inx"},
        UsageCase{"PrefixFlagWithValue", {"--forc=yes", "a.wav"}, "--force takes no value"}),
    [](const auto& param) { return std::string(param.param.Name); });

// --settings puts the controls where the window's loader puts them, from the window's start-up
// controls; the options around it are replaced (before) or override (after).
TEST(SettingsOption, LoadsLikeTheWindowAndLaterOptionsOverride) {
    // Each field is set to a value that the conversion to controls changes or maps, and then
    // checked below.
    TSettings file;
    file.Enable = false;
    file.Inverse = true;
    file.ParamAmplitude = 100.0; // held to 70
    file.ParamPhase = 22.34;
    file.FFTPoint = 20000; // item 1
    file.Tempo = 3.0;      // dead zone
    file.FreqRangeA = 150.0;
    file.KeyChange = -2.0;
    // Stands in for reading the file, and checks that the path reaches it as given.
    const auto loader = [&](const std::filesystem::path& p) -> std::optional<TSettings> {
        EXPECT_EQ(p, "my.ini");
        return file;
    };
    // The window's own conversion from the start-up controls gives the values that pass through
    // single-precision controls, so those are compared to it rather than to literals.
    const TSettingsControls expected = ControlsFromSettings(file, TSettingsControls{});

    // The -a 5 given before --settings does not survive: the file replaces it, and its 100 is held
    // to 70.
    const TParseResult plain =
        ParseCliArguments({"-a", "5", "--settings", "my.ini", "a.wav"}, loader);
    ASSERT_EQ(plain.Error, "");
    EXPECT_EQ(plain.Options.Controls.TrackAParam, 70.0);
    EXPECT_EQ(plain.Options.Controls.Switch1, false);
    EXPECT_EQ(plain.Options.Controls.TrackPParam, expected.TrackPParam);
    EXPECT_EQ(plain.Options.Controls.Freqbar1, expected.Freqbar1);
    // 20000 is not a listed frame length, yet the file's value still selects item 1 of the list
    // rather than being refused as the --fft option is.
    EXPECT_EQ(plain.Options.Controls.PopboxFFT, 1);
    EXPECT_EQ(plain.Options.Controls.SpinKeyChange, -2.0);

    // Options after --settings override only what they name; the inverse switch keeps the file's
    // value.
    const TParseResult overridden =
        ParseCliArguments({"--settings", "my.ini", "-a", "5", "--key", "1", "a.wav"}, loader);
    ASSERT_EQ(overridden.Error, "");
    EXPECT_EQ(overridden.Options.Controls.TrackAParam, 5.0);
    EXPECT_EQ(overridden.Options.Controls.SpinKeyChange, 1.0);
    EXPECT_EQ(overridden.Options.Controls.Switch2, true);
}

struct StretcherCase {
    const char* Name;
    std::vector<std::string> Args;
    bool HighQuality;
};

// A settings file from before the engine choice (no Stretcher key) keeps the standard engine;
// a new user's default is the high-quality one.
TEST(StretcherOption, ChoosesTheKeyAndTempoEngine) {
    // A default TSettings stands for a file with no Stretcher key, as the comment above describes.
    const TSettingsLoader withoutKey = [](const std::filesystem::path&) {
        return std::optional<TSettings>(TSettings{});
    };
    for (const StretcherCase& c : {
             StretcherCase{"Default", {}, false},
             StretcherCase{"Standard", {"--stretcher", "standard"}, false},
             StretcherCase{"HqInline", {"--stretcher=hq"}, true},
             StretcherCase{"FileWithoutKey", {"--settings", "old.ini"}, false},
             StretcherCase{"HqAfterFile", {"--settings", "old.ini", "--stretcher", "hq"}, true},
         }) {
        // ASSERT inside the loop ends the whole test at the first case that fails to parse; each
        // message carries the case's name.
        std::vector<std::string> args = c.Args;
        args.push_back("a.wav");
        const TParseResult parsed = ParseCliArguments(args, withoutKey);
        ASSERT_EQ(parsed.Error, "") << c.Name;
        EXPECT_EQ(parsed.Options.Controls.SwitchStretcher, c.HighQuality) << c.Name;
    }
}

// The one-argument call uses the parser's own loader, so this reads a real file from disk through
// the same path as the window.
TEST(SettingsOption, ReadsARealSettingsFile) {
    const test::TempFolder folder;
    const auto ini = folder / "corvanel.ini";
    // The file names no ParamAmplitude, and its Listening section holds no control, so the only
    // values changed are the ones under Parameters.
    std::ofstream(ini) << "[Listening]\nVolume=45\n\n[Parameters]\nEnable=1\nParamPhase=40\n"
                          "FFTPoint=8192\nFreqRangeB=9000\nTempo=-20\nSoftMode=1\n";
    const TParseResult parsed = ParseCliArguments({"--settings", ini.string(), "a.wav"});
    ASSERT_EQ(parsed.Error, "");
    ReduceParams p;
    SetParamsFromControls(parsed.Options.Controls, p);
    EXPECT_TRUE(p.VREnable);
    EXPECT_EQ(p.VRPParam, 40.0);
    EXPECT_EQ(p.VRAParam, 60.0); // the file's default, not the start-up 70
    EXPECT_EQ(p.VRFFTPoint, 8192);
    EXPECT_NEAR(p.VRBand2, 9000.0, 0.01);
    // -20 lies outside the tempo dead zone, so it is kept, though only nearly, because it too
    // passes through a single-precision bar.
    EXPECT_NEAR(p.VRTempo, -20.0, 1e-3);
    EXPECT_EQ(p.VRMode, ReduceMode::Soft);
}

} // namespace
} // namespace corvanel::cli
