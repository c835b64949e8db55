// File names through the UTF-16 the audio layer takes, and back: every byte kept, whether or
// not it is UTF-8; and the same names as text for a terminal.
#include "base/TextCodec.h"

#include <gtest/gtest.h>

namespace corvanel {
namespace {

struct PathCase {
    const char* Name;
    std::string Bytes;
    std::string Shown; // as EscapeInvalidUtf8 writes it
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.Name;
}

class PathBytes : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathBytes, ComeBackUnchangedAndAreShownEscaped) {
    const PathCase& c = GetParam();
    const std::u16string wide = PathToUtf16(c.Bytes);
    EXPECT_EQ(PathFromUtf16(wide.c_str()), c.Bytes);
    EXPECT_EQ(EscapeInvalidUtf8(c.Bytes), c.Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PathBytes,
    ::testing::Values(PathCase{"Ascii", "/music/song.wav", "/music/song.wav"},
                      PathCase{"Japanese", "/曲/歌.wav", "/曲/歌.wav"},
                      PathCase{"OutsideTheBmp", "\xF0\x9F\x8E\xB5.wav", "\xF0\x9F\x8E\xB5.wav"},
                      PathCase{"Latin1Byte", "caf\xE9.wav", "caf\\xE9.wav"},
                      PathCase{"CutSequence", "a\xE6\x9B.wav", "a\\xE6\\x9B.wav"},
                      PathCase{"EncodedSurrogate", "\xED\xB3\xA9", "\\xED\\xB3\\xA9"},
                      PathCase{"Overlong", "\xC0\xAF", "\\xC0\\xAF"}),
    [](const auto& row) { return std::string(row.param.Name); });

// Valid text keeps its meaning through the plain conversion; a lone surrogate that is not an
// escaped byte is not a name.
TEST(PathBytesFromUtf16, RefusesOtherUnpairedSurrogates) {
    const std::u16string lone = u"a\xD800"
                                u"b";
    EXPECT_EQ(PathFromUtf16(lone.c_str()), std::nullopt);
    const std::u16string low = u"a\xDC41";
    EXPECT_EQ(PathFromUtf16(low.c_str()), std::nullopt); // U+DC41 would be an ASCII byte
    EXPECT_EQ(Utf8ToUtf16("caf\xE9"), u"caf\xFFFD");
}

} // namespace
} // namespace corvanel
