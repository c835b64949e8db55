// The bounded read of a text file: the bound itself, files past it, files that never end.
#include "base/TextFileRead.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace corvanel {
namespace {

namespace fs = std::filesystem;

struct ReadCase {
    const char* Name;
    std::size_t Size; // bytes written to the file; ignored when Path is set
    const char* Path; // a file that is not made by the test; nullptr: the written one
    TTextFileRead Result;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.Name;
}

class TextFileReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TextFileReadTest, ReadsUpToTheBoundAndNoFurther) {
    const ReadCase& c = GetParam();
    constexpr std::size_t limit = 100;
    test::TempFolder folder;
    fs::path file = c.Path != nullptr ? fs::path(c.Path) : folder / "text.ini";
    if (c.Path == nullptr)
        std::ofstream(file, std::ios::binary) << std::string(c.Size, 'x');
    std::string bytes = "left over";
    EXPECT_EQ(ReadTextFile(file, bytes, limit), c.Result);
    if (c.Result == TTextFileRead::Read)
        EXPECT_EQ(bytes, std::string(c.Size, 'x'));
    else
        EXPECT_TRUE(bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, TextFileReadTest,
    ::testing::Values(ReadCase{"Empty", 0, nullptr, TTextFileRead::Read},
                      ReadCase{"ExactlyTheBound", 100, nullptr, TTextFileRead::Read},
                      ReadCase{"OneBytePast", 101, nullptr, TTextFileRead::TooLarge},
                      ReadCase{"DevZero", 0, "/dev/zero", TTextFileRead::TooLarge},
                      ReadCase{"Folder", 0, "/", TTextFileRead::Unreadable},
                      ReadCase{"Missing", 0, "/nonexistent/settings.ini", TTextFileRead::Missing}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST(TextFileRead, SaysWhyInWords) {
    EXPECT_EQ(Describe(TTextFileRead::TooLarge), "larger than 1 MiB");
    EXPECT_EQ(Describe(TTextFileRead::TooLarge, 100), "larger than 100 bytes");
    EXPECT_EQ(Describe(TTextFileRead::Missing), "no such file");
    EXPECT_EQ(Describe(TTextFileRead::Read), "");
}

} // namespace
} // namespace corvanel
