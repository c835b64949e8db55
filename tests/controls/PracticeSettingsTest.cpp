/*
 * Tests how practice settings (the per-song flag, the recent-file list, and the queue folder and
 * format) are read from and written into the same TIniFile that holds the controls. When the keys
 * are absent, reading gives the defaults, and writing the defaults adds nothing. Saving by path
 * rewrites only the practice entries, so other sections survive. AddRecentFile keeps the list
 * newest first, without repeats, and a full list of ten drops its oldest entry.
 */
#include "controls/PracticeSettings.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace corvanel;

namespace {

// Keys of other sections, even [Parameters], are not practice settings, so the read equals a
// default-constructed value, whose PerSong is true.
TEST(PracticeSettings, AFileWithoutThemGivesTheDefaults) {
    TIniFile file;
    file.LoadFromBytes("[Listening]\nVolume=45\n[Parameters]\nKeyChange=2\n");
    const TPracticeSettings s = ReadPracticeSettings(file);
    EXPECT_EQ(s, TPracticeSettings{});
    EXPECT_TRUE(s.PerSong);
}

TEST(PracticeSettings, DefaultsAddNothingToTheFile) {
    TIniFile file;
    file.LoadFromBytes("[Listening]\nVolume=45\n");
    WritePracticeSettings(file, TPracticeSettings{});
    // Default values are not written, so the file only gains the empty line that ToText puts after
    // each section.
    EXPECT_EQ(file.ToText(), "[Listening]\nVolume=45\n\n");
}

TEST(PracticeSettings, SavedNextToTheControlsWithoutDisturbingThem) {
    test::TempFolder folder;
    const auto path = folder / "corvanel.ini";
    std::ofstream(path, std::ios::binary) << "[Listening]\nVolume=45\n[Mine]\nKeep=yes\n";
    TPracticeSettings s;
    s.PerSong = false;
    s.RecentFiles = {"/music/b.flac", "/music/a song.mp3"};
    s.QueueFolder = "/music/out";
    s.QueueFormat = "mp3";
    ASSERT_TRUE(SavePracticeSettings(path, s));
    // Loading by path returns exactly what was saved, including the order of the list.
    EXPECT_EQ(LoadPracticeSettings(path), s);

    // The controls' section and an unknown section both come through the save unchanged.
    TIniFile file;
    ASSERT_EQ(file.LoadFromFile(path), TIniFile::TLoadResult::Loaded);
    EXPECT_EQ(file.ReadFloat("Listening", "Volume", 0), 45.0);
    EXPECT_EQ(file.ReadString("Mine", "Keep"), "yes");

    // A shorter list leaves no old entries behind.
    s.RecentFiles = {"/music/c.wav"};
    ASSERT_TRUE(SavePracticeSettings(path, s));
    EXPECT_EQ(LoadPracticeSettings(path).RecentFiles, s.RecentFiles);
}

// An entry with a line break cannot be stored, so it is left out and the other entries keep their
// order.
TEST(PracticeSettings, APathTheFileCannotCarryIsLeftOut) {
    TIniFile file;
    TPracticeSettings s;
    s.RecentFiles = {"/a.wav", "/two\nlines.wav", "/b.wav"};
    WritePracticeSettings(file, s);
    EXPECT_EQ(ReadPracticeSettings(file).RecentFiles,
              std::vector<std::string>({"/a.wav", "/b.wav"}));
}

struct RecentCase {
    const char* name;
    std::vector<std::string> before;
    std::string added;
    std::vector<std::string> after;
};

class RecentFiles : public testing::TestWithParam<RecentCase> {};

// A name already in the list moves to the front instead of appearing twice, and an empty path
// leaves the list as it was.
TEST_P(RecentFiles, TheNewestFirstWithoutRepeats) {
    std::vector<std::string> recent = GetParam().before;
    AddRecentFile(recent, GetParam().added);
    EXPECT_EQ(recent, GetParam().after);
}

// The range is inclusive, so Numbered(1, 10) is a full list of ten.
std::vector<std::string> Numbered(int from, int to) {
    std::vector<std::string> list;
    for (int i = from; i <= to; ++i)
        list.push_back(std::to_string(i) + ".wav");
    return list;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecentFiles,
    testing::Values(RecentCase{"First", {}, "a.wav", {"a.wav"}},
                    RecentCase{"Newer", {"a.wav"}, "b.wav", {"b.wav", "a.wav"}},
                    RecentCase{"OpenedAgain",
                               {"a.wav", "b.wav", "c.wav"},
                               "c.wav",
                               {"c.wav", "a.wav", "b.wav"}},
                    RecentCase{"FullDropsTheOldest", Numbered(1, 10), "new.wav",
                               [] {
                                   // Adding to a full list puts the new name first and drops
                                   // 10.wav, the last and oldest entry.
                                   auto l = Numbered(1, 9);
                                   l.insert(l.begin(), "new.wav");
                                   return l;
                               }()},
                    RecentCase{"EmptyPath", {"a.wav"}, "", {"a.wav"}}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
