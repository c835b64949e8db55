/*
 * Checks how songs are recognised and what is remembered for each of them. SongKeyOf builds a key
 * from a file's content and length. SongMemory keeps settings per key up to a capacity, dropping
 * the least recently used song, and writes them with Save. A new SongMemory on the same path reads
 * them back and reports an unreadable store through Problem(). Scoped blocks end the first
 * instance before a second one opens the file, which stands in for a restart.
 */
#include "controls/SongMemory.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace corvanel;

namespace {

// The temporary stream is flushed and closed at the end of the statement, before the file is read.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A key as SongKeyOf makes it, for a song numbered n.
std::string Key(int n) {
    // For n = 1 this gives forty 'b' characters followed by "-1001". The numeric suffix keeps keys
    // distinct even where n % 6 repeats the letter.
    return std::string(40, static_cast<char>('a' + n % 6)) + "-" + std::to_string(1000 + n);
}

// 3 << 20 is 3,145,728 bytes. The longer file differs only after its first megabyte, so its
// different key shows that length is part of the key. The changed file differs at byte 100, inside
// the hashed part.
TEST(SongKey, KnowsASongByItsContentNotItsName) {
    test::TempFolder folder;
    const std::string song(3 << 20, 'x');
    WriteBytes(folder / "a.wav", song);
    WriteBytes(folder / "renamed.wav", song);
    // The same first megabyte, another length.
    WriteBytes(folder / "longer.wav", song + "y");
    std::string changed = song;
    changed[100] = 'z';
    WriteBytes(folder / "changed.wav", changed);

    const auto key = SongKeyOf(folder / "a.wav");
    ASSERT_TRUE(key);
    EXPECT_EQ(SongKeyOf(folder / "renamed.wav"), key);
    EXPECT_NE(SongKeyOf(folder / "longer.wav"), key);
    EXPECT_NE(SongKeyOf(folder / "changed.wav"), key);
    EXPECT_FALSE(SongKeyOf(folder / "missing.wav"));

    // A short file is hashed whole.
    WriteBytes(folder / "short.wav", "abc");
    // The expected key is 40 hex characters, a dash and the file's length, here 3.
    EXPECT_EQ(SongKeyOf(folder / "short.wav"),
              std::optional<std::string>("a9993e364706816aba3e25717850c26c9cd0d89d-3"));
}

// The "data" folder does not exist yet, so Save must create it. A missing store counts as no
// problem.
TEST(SongMemoryStore, RemembersTheReductionKeyAndTempoAcrossRuns) {
    test::TempFolder folder;
    const fs::path file = folder / "data" / "songs.ini";
    {
        SongMemory memory(file);
        EXPECT_TRUE(memory.Problem().empty());
        EXPECT_FALSE(memory.Recall(Key(1)));
        memory.Remember(Key(1), {{"KeyChange", -2.0}, {"Tempo", 10.0}, {"ParamAmplitude", 45.5}});
        memory.Remember(Key(2), {{"KeyChange", 1.0}});
        ASSERT_TRUE(memory.Save());
    }
    SongMemory again(file);
    EXPECT_TRUE(again.Problem().empty());
    const SongSettings expected{{"KeyChange", -2.0}, {"Tempo", 10.0}, {"ParamAmplitude", 45.5}};
    EXPECT_EQ(again.Recall(Key(1)), expected);
    EXPECT_EQ(again.Recall(Key(2)), SongSettings({{"KeyChange", 1.0}}));
}

// Only the FFTPoint entry survives. The second Remember is dropped entirely, which keeps the count
// at 1.
TEST(SongMemoryStore, KeepsOnlyWhatBelongsToTheSong) {
    test::TempFolder folder;
    SongMemory memory(folder / "songs.ini");
    // The volume is the listener's; an unknown key is nobody's.
    memory.Remember(Key(1), {{"Volume", 30.0}, {"NoSuchKey", 1.0}, {"FFTPoint", 32768.0}});
    EXPECT_EQ(memory.Recall(Key(1)), SongSettings({{"FFTPoint", 32768.0}}));
    // Not a key SongKeyOf makes: not stored (it could not be read back as a song).
    memory.Remember("../../x", {{"KeyChange", 1.0}});
    EXPECT_EQ(memory.Count(), 1u);
}

// Trace with capacity 3: remembering 1, 2, 3 and then 1 again leaves the order of use as 2, 3, 1,
// so adding 4 drops 2. After the reload the order is 3, 1, 4, so adding 5 drops 3.
TEST(SongMemoryStore, ForgetsTheSongUsedLongestAgoWhenFull) {
    test::TempFolder folder;
    const fs::path file = folder / "songs.ini";
    {
        SongMemory memory(file, 3);
        for (int n = 1; n <= 3; ++n)
            memory.Remember(Key(n), {{"KeyChange", double(n)}});
        memory.Remember(Key(1), {{"KeyChange", -1.0}}); // used again: now the newest
        memory.Remember(Key(4), {{"KeyChange", 4.0}});  // song 2 goes
        EXPECT_EQ(memory.Count(), 3u);
        EXPECT_FALSE(memory.Recall(Key(2)));
        ASSERT_TRUE(memory.Save());
    }
    // The order of use survives a restart.
    SongMemory memory(file, 3);
    memory.Remember(Key(5), {{"KeyChange", 5.0}});
    EXPECT_FALSE(memory.Recall(Key(3)));
    EXPECT_TRUE(memory.Recall(Key(1)));
    EXPECT_TRUE(memory.Recall(Key(4)));
}

struct DamagedCase {
    const char* name;
    const char* bytes;
};

class DamagedStore : public testing::TestWithParam<DamagedCase> {};

// After the damaged store is replaced, "songs.ini.bad" must hold the old bytes unchanged.
// Reopening must then find a clean store holding only the new entry.
TEST_P(DamagedStore, StartsEmptyWithAMessageAndKeepsTheOldFileAside) {
    test::TempFolder folder;
    const fs::path file = folder / "songs.ini";
    WriteBytes(file, GetParam().bytes);
    SongMemory memory(file);
    EXPECT_FALSE(memory.Problem().empty());
    EXPECT_EQ(memory.Count(), 0u);

    memory.Remember(Key(1), {{"KeyChange", 3.0}});
    ASSERT_TRUE(memory.Save());
    EXPECT_EQ(ReadBytes(folder / "songs.ini.bad"), GetParam().bytes);
    SongMemory again(file);
    EXPECT_TRUE(again.Problem().empty());
    EXPECT_EQ(again.Recall(Key(1)), SongSettings({{"KeyChange", 3.0}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedStore,
    testing::Values(DamagedCase{"Binary", "\x7f"
                                          "ELF\x01\x02garbage"},
                    DamagedCase{"AnotherProgramsIni", "[Settings]\nKeyChange=1\n"},
                    DamagedCase{"TruncatedHeader", "[CorvanelSo"},
                    DamagedCase{"FutureVersion", "[CorvanelSongs]\nVersion=2\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// The header section with Version=1 is accepted. Only a value that is not a number is dropped from
// a song entry, and a section whose name is not a song key is skipped. Neither of these raises a
// Problem.
TEST(SongMemoryStore, SkipsDamagedEntriesOfAGoodStore) {
    test::TempFolder folder;
    const fs::path file = folder / "songs.ini";
    WriteBytes(file, "[CorvanelSongs]\nVersion=1\n[" + Key(1) +
                         "]\nUsed=1\nKeyChange=abc\nTempo=12.5\n[not a song]\nKeyChange=2\n");
    SongMemory memory(file);
    EXPECT_TRUE(memory.Problem().empty());
    EXPECT_EQ(memory.Count(), 1u);
    EXPECT_EQ(memory.Recall(Key(1)), SongSettings({{"Tempo", 12.5}}));
}

TEST(SongMemoryStore, AStoreThatCannotBeWrittenSaysWhy) {
    test::TempFolder folder;
    WriteBytes(folder / "file", "x");
    // Its folder would be a regular file.
    SongMemory memory(folder / "file" / "songs.ini");
    memory.Remember(Key(1), {{"KeyChange", 1.0}});
    std::string reason;
    EXPECT_FALSE(memory.Save(&reason));
    EXPECT_FALSE(reason.empty());
}

} // namespace
