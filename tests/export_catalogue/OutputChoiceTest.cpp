/*
 * Checks how an export's output file and encoder are chosen from an encoder catalogue of ENCODERS,
 * EXTENSION and PARAMETER-LO/MD/HI sections. Catalogues come from bytes or from files in a
 * temporary program folder. The tests cover the save dialog's filter, default file name and
 * folder, the extension that selects the program, and the three quality template lists filled on
 * an accepted choice. File presence and the save dialog are injected as callbacks, so ChooseOutput
 * runs with no user interface. The user's catalogue under XDG_CONFIG_HOME is layered over the
 * shipped one. Because that variable stays set for the whole process, each fixture sets it itself.
 */
#include "export/OutputChoice.h"
#include "export/EncoderCommandLine.h"
#include "tests/support/TempFolder.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace corvanel;

namespace {

// Programs "present" in the encoder folder, without touching the disk.
TFileExists Present(std::set<std::string> files) {
    // The lambda owns its set and matches the whole path string exactly. With no folder prefix,
    // the set must name programs exactly as the catalogue writes them.
    return [files = std::move(files)](const std::string& path) { return files.count(path) > 0; };
}

struct FilterCase {
    const char* name;
    const char* catalogue;
    std::set<std::string> files; // programs present
    // The filter is "Description (*ext)|*ext|" for each offered entry, every field ending in '|'.
    const char* expected;
};

class DialogFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(DialogFilter, OffersEntriesInEncodersOrder) {
    // A catalogue made from bytes has no folder: its programs are named as they stand.
    const TEncoderCatalogue c = TEncoderCatalogue::FromBytes(GetParam().catalogue);
    // Entries are offered in ENCODERS order, only when the predicate finds the program and the
    // entry has a non-empty extension. The <WAVE> and <RAW> names need no file.
    EXPECT_EQ(SaveDialogFilter(c, Present(GetParam().files)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogues, DialogFilter,
    testing::Values(
        FilterCase{"Empty", "", {}, ""},
        FilterCase{"WaveNeedsNoFile",
                   "[ENCODERS]\n<WAVE>=WAV\n[EXTENSION]\n<WAVE>=.wav\n",
                   {},
                   "WAV (*.wav)|*.wav|"},
        FilterCase{"OtherBuiltInNameOfferedToo",
                   "[ENCODERS]\n<RAW>=Raw\n[EXTENSION]\n<RAW>=.raw\n",
                   {},
                   "Raw (*.raw)|*.raw|"},
        FilterCase{"ProgramMustExist",
                   "[ENCODERS]\nlame=MP3\nflac=FLAC\n[EXTENSION]\nlame=.mp3\nflac=.flac\n",
                   {"flac"},
                   "FLAC (*.flac)|*.flac|"},
        FilterCase{"ProgramInSubFolder",
                   "[ENCODERS]\nbin/lame=MP3\n[EXTENSION]\nbin/lame=.mp3\n",
                   {"bin/lame"},
                   "MP3 (*.mp3)|*.mp3|"},
        FilterCase{"SameExtensionTwiceBothOfferedInEncodersOrder",
                   "[ENCODERS]\nb=Second\na=First\n[EXTENSION]\na=.mp3\nb=.mp3\n",
                   {"a", "b"},
                   "Second (*.mp3)|*.mp3|First (*.mp3)|*.mp3|"},
        FilterCase{"NoExtensionLineOrEmptyExtension",
                   "[ENCODERS]\na=A\nb=B\nc=C\n[EXTENSION]\nb=\nc=.c\n",
                   {"a", "b", "c"},
                   "C (*.c)|*.c|"},
        FilterCase{"NameLookupIgnoresCase",
                   "[encoders]\nLAME=MP3\n[Extension]\nlame=.mp3\n",
                   {"LAME"},
                   "MP3 (*.mp3)|*.mp3|"},
        FilterCase{
            "LineWithoutEqualsNamesNothing", "[ENCODERS]\nlame\n[EXTENSION]\n=.mp3\n", {""}, ""},
        // "|" ends a field: in a description it is shown as a full-width bar, and an extension
        // holding one cannot be a pattern
        FilterCase{"BarInDescription",
                   "[ENCODERS]\na=A|*.x|B\nb=Next\n[EXTENSION]\na=.a\nb=.b\n",
                   {"a", "b"},
                   "A｜*.x｜B (*.a)|*.a|Next (*.b)|*.b|"},
        FilterCase{"BarInExtension",
                   "[ENCODERS]\na=A\nb=B\n[EXTENSION]\na=.a|x\nb=.b\n",
                   {"a", "b"},
                   "B (*.b)|*.b|"}),
    [](const testing::TestParamInfo<FilterCase>& p) { return std::string(p.param.name); });

// Each display text is paired with the pattern after it. The trailing '|' adds no empty pair, and
// an empty filter gives no pairs.
TEST(DialogFilterSplit, PairsOfDisplayTextAndPattern) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(SplitDialogFilter("WAV (*.wav)|*.wav|MP3 (*.mp3)|*.mp3|"),
              (Pairs{{"WAV (*.wav)", "*.wav"}, {"MP3 (*.mp3)", "*.mp3"}}));
    EXPECT_TRUE(SplitDialogFilter("").empty());
    const TEncoderCatalogue c = TEncoderCatalogue::FromBytes(
        "[ENCODERS]\n<WAVE>=W|A|V\n<RAW>=Raw\n[EXTENSION]\n<WAVE>=.wav\n<RAW>=.raw\n");
    // The one-argument SaveDialogFilter still offers the built-in names. Their bars turn
    // full-width, so splitting keeps two pairs.
    EXPECT_EQ(SplitDialogFilter(SaveDialogFilter(c)),
              (Pairs{{"W｜A｜V (*.wav)", "*.wav"}, {"Raw (*.raw)", "*.raw"}}))
        << "every entry stays whole";
}

struct NameCase {
    const char* name;
    const char* source;
    const char* expected;
};

class DefaultName : public testing::TestWithParam<NameCase> {};

TEST_P(DefaultName, ReplacesTheExtensionOfTheSourceName) {
    // The source's file name keeps everything before its last point, plus "_vr.wav". So
    // "/music/live.2024.flac" gives "live.2024_vr.wav", while "/music/.hidden" gives "_vr.wav",
    // because the whole name counts as extension.
    EXPECT_EQ(DefaultOutputName(GetParam().source), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DefaultName,
    testing::Values(NameCase{"Plain", "/music/song.mp3", "song_vr.wav"},
                    NameCase{"NoSource", "", "_vr.wav"},
                    NameCase{"NoExtension", "/music/noext", "noext_vr.wav"},
                    NameCase{"PointInTheFolder", "/music/a.b/song", "song_vr.wav"},
                    NameCase{"TwoPoints", "/music/live.2024.flac", "live.2024_vr.wav"},
                    NameCase{"OnlyAnExtension", "/music/.hidden", "_vr.wav"},
                    NameCase{"EmptyExtension", "song.", "song_vr.wav"}),
    test::ByNameField);

struct FolderCase {
    const char* name;
    const char* source;
    const char* expected;
};

class DefaultFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(DefaultFolder, IsTheSourcesFolder) {
    EXPECT_EQ(DefaultOutputFolder(GetParam().source), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DefaultFolder,
    testing::Values(FolderCase{"Plain", "/music/song.mp3", "/music"},
                    FolderCase{"Nested", "/home/k/曲/a.b/song", "/home/k/曲/a.b"},
                    FolderCase{"AtTheRoot", "/song.wav", "/"},
                    FolderCase{"Relative", "music/song.wav", "music"},
                    FolderCase{"BareName", "song.wav", ""}, FolderCase{"NoSource", "", ""},
                    FolderCase{"Address", "http://example.com/live/stream.mp3", ""}),
    test::ByNameField);

// "other" and "gone" have EXTENSION lines but no ENCODERS line, so they are never offered, yet
// they can still be chosen by extension. Sections LO, MD and HI fill Encoders[0], [1] and [2].
const char* const kCatalogue = "[ENCODERS]\n"
                               "<WAVE>=WAV\n"
                               "lame=MP3\n"
                               "[EXTENSION]\n"
                               "<WAVE>=.wav\n"
                               "lame=.mp3\n"
                               "other=.MP3\n"
                               "gone=.ogg\n"
                               "[PARAMETER-LO]\n"
                               "lame=-V 6 <OUTPUT>\n"
                               "[PARAMETER-MD]\n"
                               "lame=-V 2 <OUTPUT>\n"
                               "other=x\n"
                               "[PARAMETER-HI]\n"
                               "lame=-b 320 <OUTPUT>\n";

struct ChoiceCase {
    const char* chosen;
    const char* program;
};

class EncoderByExtension : public testing::TestWithParam<ChoiceCase> {};

TEST_P(EncoderByExtension, FirstExtensionLineMatchingWithoutCaseWins) {
    // Edit2 takes the chosen path as given. EncodeProgram becomes the first EXTENSION key whose
    // value matches the file name's extension, ignoring case, so "lame=.mp3" beats the later
    // "other=.MP3". No match, no extension, or a point only in a folder name gives "".
    TExportState state;
    AcceptOutputChoice(state, TEncoderCatalogue::FromBytes(kCatalogue), GetParam().chosen);
    EXPECT_EQ(state.Edit2, GetParam().chosen);
    EXPECT_EQ(state.EncodeProgram, GetParam().program);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, EncoderByExtension,
    testing::Values(ChoiceCase{"/out/SONG.WAV", "<WAVE>"}, ChoiceCase{"/out/song.mp3", "lame"},
                    ChoiceCase{"/out/song.Mp3", "lame"},
                    // not offered (no ENCODERS line, no program file) but still chosen
                    ChoiceCase{"/out/song.ogg", "gone"}, ChoiceCase{"/out/song.flac", ""},
                    ChoiceCase{"/out/song", ""}, ChoiceCase{"/out.mp3/song", ""}),
    [](const auto& row) { return test::CaseName(row.param.chosen); });

TEST(EncoderTemplates, AcceptedChoiceRefillsTheThreeLists) {
    TExportState state;
    state.Encoders[0] = {{"old", "stale"}};
    state.EncodeProgram = "old";
    // ".flac" matches no program, yet all three lists are rebuilt from the PARAMETER sections. The
    // stale entry is dropped and EncodeProgram is cleared.
    AcceptOutputChoice(state, TEncoderCatalogue::FromBytes(kCatalogue), "/out/a.flac");
    EXPECT_EQ(state.EncodeProgram, "");
    EXPECT_EQ(state.Encoders[0], (std::vector<TCatalogueLine>{{"lame", "-V 6 <OUTPUT>"}}));
    EXPECT_EQ(state.Encoders[1],
              (std::vector<TCatalogueLine>{{"lame", "-V 2 <OUTPUT>"}, {"other", "x"}}));
    EXPECT_EQ(state.Encoders[2], (std::vector<TCatalogueLine>{{"lame", "-b 320 <OUTPUT>"}}));
}

class ChooseOutputTest : public testing::Test {
  protected:
    // The program folder gets addon.win with the test catalogue and a stub "lame", so MP3 is
    // offered. XDG_CONFIG_HOME points at a folder that is never created, so no user catalogue is
    // merged.
    void SetUp() override {
        fs::create_directories(exeDir / "addon.win");
        ::setenv("XDG_CONFIG_HOME", (exeDir / "no-user-catalogue").c_str(), 1);
        WriteCatalogue(kCatalogue);
        std::ofstream(exeDir / "addon.win" / "lame") << "#!/bin/sh\n";
    }
    void WriteCatalogue(std::string_view text) {
        std::ofstream(exeDir / "addon.win" / "encoder.inf", std::ios::binary) << text;
    }
    // A dialog that records what it was asked and answers `answer`.
    TSaveDialog Dialog(std::optional<std::string> answer) {
        // The dialog captures this so requests land in the fixture; answer is copied into the
        // lambda, and each call returns it.
        return [this, answer](const TSaveDialogRequest& request) {
            asked.push_back(request);
            return answer;
        };
    }
    // folder is declared before exeDir. Members initialize in declaration order, so the temporary
    // folder exists before Path() is read.
    test::TempFolder folder;
    const fs::path exeDir = folder.Path();
    std::vector<TSaveDialogRequest> asked;
};

TEST_F(ChooseOutputTest, AcceptedChoiceSetsStateAndReturnsThePath) {
    TExportState state;
    const std::optional<std::string> chosen =
        ChooseOutput(state, exeDir, "/music/song.mp3", Dialog("/out/song_vr.mp3"));
    // The dialog is asked once. Its filter follows ENCODERS order, its name comes from the source
    // "song.mp3", and its default extension is that of the WAV writer.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Filter, "WAV (*.wav)|*.wav|MP3 (*.mp3)|*.mp3|");
    EXPECT_EQ(asked[0].FileName, "song_vr.wav");
    EXPECT_EQ(asked[0].DefaultExt, ".wav");
    // EncodeDir keeps a trailing separator, because callers append EncodeProgram to it directly.
    EXPECT_EQ(state.EncodeDir, (exeDir / "addon.win").string() + "/");
    EXPECT_EQ(state.Edit2, "/out/song_vr.mp3");
    EXPECT_EQ(state.EncodeProgram, "lame");
    EXPECT_EQ(chosen, "/out/song_vr.mp3");
}

TEST_F(ChooseOutputTest, CancelLeavesTheEarlierChoice) {
    TExportState state;
    ChooseOutput(state, exeDir, "", Dialog("/out/a.mp3"));
    const TExportState before = state;
    // Later catalogue edits matter only at the next accepted choice.
    WriteCatalogue("[EXTENSION]\nlame=.wav\n");
    // A cancelled dialog returns nullopt and leaves the state as it was, even though the catalogue
    // on disk now maps ".wav" to lame.
    EXPECT_EQ(ChooseOutput(state, exeDir, "", Dialog(std::nullopt)), std::nullopt);
    EXPECT_EQ(state.Edit2, before.Edit2);
    EXPECT_EQ(state.EncodeProgram, "lame");
    EXPECT_EQ(state.Encoders, before.Encoders);
}

TEST_F(ChooseOutputTest, QualityChangeNeedsNoNewChoice) {
    TExportState state;
    ChooseOutput(state, exeDir, "", Dialog("/out/a.mp3"));
    state.QualitySelecter = 2;
    // The quality index selects one of the lists filled at the last accepted choice; index 2 holds
    // the PARAMETER-HI templates.
    EXPECT_EQ(state.Encoders[state.QualitySelecter].front().Value, "-b 320 <OUTPUT>");
}

// Without a catalogue the built-in WAV writer is still offered and chosen.
TEST_F(ChooseOutputTest, MissingCatalogueStillOffersTheWaveWriter) {
    fs::remove(exeDir / "addon.win" / "encoder.inf");
    ::setenv("XDG_CONFIG_HOME", (exeDir / "no-user-catalogue").c_str(), 1);
    TExportState state;
    const std::optional<std::string> chosen = ChooseOutput(state, exeDir, "", Dialog("/out/a.wav"));
    // The fallback entry carries its own built-in description, not the catalogue's "WAV". The
    // empty source gives the file name "_vr.wav".
    EXPECT_EQ(asked.at(0).Filter, "WAV ファイル (無圧縮) (*.wav)|*.wav|");
    EXPECT_EQ(asked.at(0).FileName, "_vr.wav");
    EXPECT_EQ(state.Edit2, "/out/a.wav");
    EXPECT_EQ(state.EncodeProgram, "<WAVE>");
    EXPECT_EQ(chosen, "/out/a.wav") << "the choice itself was accepted";
}

struct ShippedCase {
    const char* name;
    std::set<std::string> catalogues; // existing catalogue files
    const char* expected;
};

class ShippedCatalogue : public testing::TestWithParam<ShippedCase> {};

// The user's folder is not a place of the shipped catalogue: it adds to it instead.
TEST_P(ShippedCatalogue, BesideTheProgramBeforeTheInstalledOne) {
    // The folder beside the program wins. Otherwise the file under <parent>/share/corvanel is
    // used. When neither exists, the beside path is still returned.
    EXPECT_EQ(ShippedCatalogueFile("/opt/c/bin", Present(GetParam().catalogues)).string(),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ShippedCatalogue,
    testing::Values(ShippedCase{"Beside",
                                {"/opt/c/bin/addon.win/encoder.inf",
                                 "/opt/c/share/corvanel/addon.win/encoder.inf"},
                                "/opt/c/bin/addon.win/encoder.inf"},
                    ShippedCase{"Installed",
                                {"/opt/c/share/corvanel/addon.win/encoder.inf"},
                                "/opt/c/share/corvanel/addon.win/encoder.inf"},
                    ShippedCase{"NoneFallsBackBeside", {}, "/opt/c/bin/addon.win/encoder.inf"}),
    [](const testing::TestParamInfo<ShippedCase>& c) { return c.param.name; });

TEST(UserCatalogue, UnderTheConfigurationFolder) {
    ::setenv("XDG_CONFIG_HOME", "/home/k/.config", 1);
    // The user's catalogue is always $XDG_CONFIG_HOME/corvanel/addon.win/encoder.inf.
    EXPECT_EQ(UserCatalogueFile().string(), "/home/k/.config/corvanel/addon.win/encoder.inf");
}

// The user's catalogue in $XDG_CONFIG_HOME/corvanel/addon.win beside the shipped one.
class LayeredCatalogue : public ChooseOutputTest {
  protected:
    void SetUp() override {
        // The base setup runs first, then XDG_CONFIG_HOME is redirected to exeDir/config, so
        // userDir becomes the user catalogue's folder.
        ChooseOutputTest::SetUp();
        fs::create_directories(userDir);
        ::setenv("XDG_CONFIG_HOME", (exeDir / "config").c_str(), 1);
    }
    void WriteUser(std::string_view text) {
        std::ofstream(userDir / "encoder.inf", std::ios::binary) << text;
    }
    // Derived members are initialized after the base's exeDir, so they can build on it.
    const fs::path userDir = exeDir / "config" / "corvanel" / "addon.win";
    const std::string shippedDir = (exeDir / "addon.win").string() + "/";
};

TEST_F(LayeredCatalogue, AnEmptyUserCatalogueKeepsTheShippedEntries) {
    WriteUser("");
    // An empty user file adds no entry, and lame's folder stays the shipped one.
    const TEncoderCatalogue merged = LoadEncoderCatalogue(exeDir);
    EXPECT_EQ(SaveDialogFilter(merged), "WAV (*.wav)|*.wav|MP3 (*.mp3)|*.mp3|");
    EXPECT_EQ(merged.Folder("lame"), shippedDir);
    TExportState state;
    ChooseOutput(state, exeDir, "", Dialog("/out/a.wav"));
    EXPECT_EQ(state.EncodeProgram, "<WAVE>");
}

TEST_F(LayeredCatalogue, AUserEntryOverridesTheShippedOneByKeyAndRunsFromTheUserFolder) {
    // A user entry with a shipped key replaces that entry where it stood, after WAV. Its lists
    // then hold only the user's templates: no LO or HI template remains, while shipped "other"
    // keeps its MD line. The program runs from the user folder, where its stub is written.
    WriteUser("[ENCODERS]\nlame=My MP3\n[EXTENSION]\nlame=.mp3\n[PARAMETER-MD]\n"
              "lame=--mine <OUTPUT>\n");
    std::ofstream(userDir / "lame") << "#!/bin/sh\n";
    TExportState state;
    ChooseOutput(state, exeDir, "", Dialog("/out/a.mp3"));
    // In the shipped entry's place; its other templates are gone with it.
    EXPECT_EQ(asked.at(0).Filter, "WAV (*.wav)|*.wav|My MP3 (*.mp3)|*.mp3|");
    EXPECT_EQ(state.EncodeProgram, "lame");
    EXPECT_EQ(state.EncodeDir, userDir.string() + "/");
    EXPECT_TRUE(state.Encoders[0].empty());
    EXPECT_EQ(state.Encoders[1],
              (std::vector<TCatalogueLine>{{"lame", "--mine <OUTPUT>"}, {"other", "x"}}));
    // EncoderTemplate returns the chosen program's template at the given quality.
    EXPECT_EQ(EncoderTemplate(state, 1), "--mine <OUTPUT>");
}

TEST_F(LayeredCatalogue, AUserEntryIsAddedFirstAndTakesASharedExtension) {
    // A new user key is placed before every shipped entry, so it is the first ".mp3" match and
    // takes the choice.
    WriteUser("[ENCODERS]\nmine=Mine\n[EXTENSION]\nmine=.mp3\n");
    // Offered only where its program is: beside the user's catalogue, not the shipped one.
    std::ofstream(exeDir / "addon.win" / "mine") << "#!/bin/sh\n";
    // A stub only beside the shipped catalogue does not count: "mine" stays hidden until its
    // program is in userDir.
    EXPECT_EQ(SaveDialogFilter(LoadEncoderCatalogue(exeDir)),
              "WAV (*.wav)|*.wav|MP3 (*.mp3)|*.mp3|");
    std::ofstream(userDir / "mine") << "#!/bin/sh\n";
    TExportState state;
    ChooseOutput(state, exeDir, "", Dialog("/out/a.mp3"));
    EXPECT_EQ(asked.at(0).Filter, "Mine (*.mp3)|*.mp3|WAV (*.wav)|*.wav|MP3 (*.mp3)|*.mp3|");
    EXPECT_EQ(state.EncodeProgram, "mine");
    EXPECT_EQ(state.EncodeDir, userDir.string() + "/");
}

// The built-in WAV writer stays whatever the user's file says.
TEST_F(LayeredCatalogue, TheWaveWriterStaysWithoutAShippedCatalogue) {
    // Without a shipped catalogue only the built-in WAV writer remains. The user's lame has
    // neither an extension nor a program file, so it is not offered.
    fs::remove(exeDir / "addon.win" / "encoder.inf");
    WriteUser("[ENCODERS]\nlame=MP3\n");
    EXPECT_EQ(SaveDialogFilter(LoadEncoderCatalogue(exeDir)),
              "WAV ファイル (無圧縮) (*.wav)|*.wav|");
}

} // namespace
