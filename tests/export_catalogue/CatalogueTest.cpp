/*
 * Tests for the encoder catalogue. It reads INI-like text from raw bytes or from a file into named
 * sections of key/value lines, and it picks the text encoding from a leading byte-order mark. The
 * catalogue always offers a WAV writer, even when the file is missing or does not list one. An
 * encoder is dropped from every section, with one line on stderr, when any of its command
 * templates fails the template check. The last test loads the shipped catalogue and requires that
 * it drops nothing and that each entry it offers is complete.
 */
#include "export/EncoderCatalogue.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace corvanel;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<TCatalogueLine>;

// Traced through the expected lines. Text before any section header is ignored, and so are lines
// starting with ';' and blank lines. Headers are trimmed and matched without regard to case, so
// the later "[ENCODERS]" adds to the same section. A line without '=' still gives an empty pair.
// Keys and values are trimmed and split at the first '=' only, so "  lame  =  MP3 = LAME  " gives
// "lame" and "MP3 = LAME".
TEST(CatalogueSyntax, LinesAreTrimmedSplitAtFirstEqualsAndKeptInOrder) {
    const TEncoderCatalogue c = TEncoderCatalogue::FromBytes("lame=before any section\n"
                                                             "  [ Encoders ]  \n"
                                                             "; lame=commented out\n"
                                                             "\n"
                                                             "  lame  =  MP3 = LAME  \n"
                                                             "no equals here\n"
                                                             "=.nokey\n"
                                                             "LAME=second\n"
                                                             "\tflac=FLAC\r\n"
                                                             "[extension]\n"
                                                             "lame=.mp3\n"
                                                             "[ENCODERS]\n"
                                                             "late=joins the first\n");
    EXPECT_EQ(c.Lines("encoders"), (Lines{{"lame", "MP3 = LAME"},
                                          {"", ""},
                                          {"", ".nokey"},
                                          {"LAME", "second"},
                                          {"flac", "FLAC"},
                                          {"late", "joins the first"}}));
    // The lookup finds "lame" before "LAME", so the first matching key wins even though the keys
    // differ in case.
    EXPECT_EQ(c.Value("ENCODERS", "Lame"), "MP3 = LAME") << "first key wins, any case";
    EXPECT_EQ(c.Value("Extension", "LAME"), ".mp3");
    EXPECT_EQ(c.Value("ENCODERS", ""), std::nullopt) << "an empty key names no encoder";
    EXPECT_EQ(c.Value("PARAMETER-LO", "lame"), std::nullopt);
    EXPECT_TRUE(c.Lines("PARAMETER-LO").empty());
}

// A bracketed line is a header only when the brackets open and close the line. "[EXTENSION] ;
// note" becomes an ordinary line without '=', so "a=1" stays in ENCODERS. "[]" opens a section
// whose name is empty.
TEST(CatalogueSyntax, BracketsMustOpenAndCloseTheLine) {
    const TEncoderCatalogue c =
        TEncoderCatalogue::FromBytes("[ENCODERS]\n[EXTENSION] ; note\na=1\n[]\nb=2\n");
    EXPECT_EQ(c.Lines("ENCODERS"), (Lines{{"", ""}, {"a", "1"}}));
    EXPECT_EQ(c.Lines(""), (Lines{{"b", "2"}}));
}

struct EncodingCase {
    const char* name;
    std::string bytes;
};

// The same lines in UTF-8 and in UTF-16, so each encoding case must decode to identical lines.
const std::string kUtf8Text = "[ENCODERS]\r\n<WAVE>=WAV ファイル\r\nlame=MP3 (高音質)\r\n";
const std::u16string kUtf16Text = u"[ENCODERS]\r\n<WAVE>=WAV ファイル\r\nlame=MP3 (高音質)\r\n";

class CatalogueEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(CatalogueEncoding, MarkSelectsTheEncoding) {
    const TEncoderCatalogue c = TEncoderCatalogue::FromBytes(GetParam().bytes);
    EXPECT_EQ(c.Lines("ENCODERS"), (Lines{{"<WAVE>", "WAV ファイル"}, {"lame", "MP3 (高音質)"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Marks, CatalogueEncoding,
    testing::Values(EncodingCase{"Utf8Bom", "\xEF\xBB\xBF" + kUtf8Text},
                    EncodingCase{"Utf16LE", test::Utf16WithMark(kUtf16Text, false)},
                    EncodingCase{"Utf16BE", test::Utf16WithMark(kUtf16Text, true)},
                    // without a mark: the locale's encoding, UTF-8 here
                    EncodingCase{"NoMark", kUtf8Text}),
    [](const testing::TestParamInfo<EncodingCase>& p) { return std::string(p.param.name); });

struct WaveWriterCase {
    const char* Name;
    const char* File; // nullptr: no file at all
    Lines Encoders;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const WaveWriterCase& c, std::ostream* os) {
    *os << c.Name;
}

class CatalogueFileWave : public testing::TestWithParam<WaveWriterCase> {};

// Whatever a catalogue file lists (or if there is none), WAV can be written.
TEST_P(CatalogueFileWave, TheWaveWriterIsAlwaysThere) {
    test::TempFolder dir;
    const fs::path file = dir / "encoder.inf";
    if (GetParam().File != nullptr)
        std::ofstream(file, std::ios::binary) << GetParam().File;
    const TEncoderCatalogue c = TEncoderCatalogue::LoadFromFile(file);
    EXPECT_EQ(c.Lines("ENCODERS"), GetParam().Encoders);
    EXPECT_EQ(c.Value("EXTENSION", "<WAVE>"), ".wav");
}

INSTANTIATE_TEST_SUITE_P(
    Files, CatalogueFileWave,
    testing::Values(
        WaveWriterCase{"Missing", nullptr, Lines{{"<WAVE>", "WAV ファイル (無圧縮)"}}},
        WaveWriterCase{"Empty", "", Lines{{"<WAVE>", "WAV ファイル (無圧縮)"}}},
        WaveWriterCase{"OtherEncodersOnly", "[ENCODERS]\nlame=MP3\n[EXTENSION]\nlame=.mp3\n",
                       Lines{{"<WAVE>", "WAV ファイル (無圧縮)"}, {"lame", "MP3"}}},
        WaveWriterCase{"ItsOwnDescription",
                       "[ENCODERS]\nlame=MP3\n<wave>=Plain WAV\n[EXTENSION]\n<WAVE>=.wav\n",
                       Lines{{"lame", "MP3"}, {"<wave>", "Plain WAV"}}}),
    [](const testing::TestParamInfo<WaveWriterCase>& p) { return std::string(p.param.Name); });

// The built-in name matches only as the whole text "<WAVE>", with case ignored.
TEST(CatalogueWave, BuiltInNameMatchesWithoutRegardToCase) {
    EXPECT_TRUE(IsWaveEncoder("<WAVE>"));
    EXPECT_TRUE(IsWaveEncoder("<wave>"));
    EXPECT_FALSE(IsWaveEncoder("<WAV>"));
    EXPECT_FALSE(IsWaveEncoder("WAVE"));
}

// "bad" quotes its MD placeholder, and its LO key is written "BAD". "worse" puts a placeholder
// after a backslash and another one before a quote. Both are removed from all sections, including
// the sections where their lines were acceptable, while "good" keeps every line.
TEST(CatalogueTemplates, AnEncoderWithAnUnsafeTemplateIsLeftOutWithALine) {
    testing::internal::CaptureStderr();
    const TEncoderCatalogue c =
        TEncoderCatalogue::FromBytes("[ENCODERS]\nbad=Bad\ngood=Good\nworse=Worse\n"
                                     "[EXTENSION]\nbad=.bad\ngood=.good\nworse=.w\n"
                                     "[PARAMETER-LO]\nBAD=-o <OUTPUT>\ngood=-o <OUTPUT>\n"
                                     "[PARAMETER-MD]\nbad=\"--tt <TITLE>\"\ngood=--tt <TITLE>\n"
                                     "worse=\\<ARTIST>\n"
                                     "[PARAMETER-HI]\nbad=-o <OUTPUT>\nworse=<TITLE>\"x\"\n");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.Lines(kEncodersSection), (Lines{{"good", "Good"}}));
    EXPECT_EQ(c.Lines(kExtensionSection), (Lines{{"good", ".good"}}));
    EXPECT_EQ(c.Lines("PARAMETER-LO"), (Lines{{"good", "-o <OUTPUT>"}}));
    EXPECT_EQ(c.Lines("PARAMETER-MD"), (Lines{{"good", "--tt <TITLE>"}}));
    EXPECT_TRUE(c.Lines("PARAMETER-HI").empty());
    // one line per encoder left out
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
    EXPECT_NE(errors.find("\"bad\""), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"worse\""), std::string::npos) << errors;
}

// Empty stderr means no shipped encoder failed the template check. WAV must come first and needs
// no templates. Every other entry needs all four placeholders in each quality's template.
TEST(ShippedCatalogue, EveryOfferedEntryHasAnExtensionAndThreeTemplates) {
    testing::internal::CaptureStderr();
    const TEncoderCatalogue c = TEncoderCatalogue::LoadFromFile(CORVANEL_SHIPPED_CATALOGUE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a shipped encoder was left out";
    const Lines& encoders = c.Lines(kEncodersSection);
    ASSERT_FALSE(encoders.empty());
    EXPECT_EQ(encoders.front().Key, "<WAVE>");
    EXPECT_EQ(c.Value(kExtensionSection, "<WAVE>"), ".wav");
    for (const TCatalogueLine& entry : encoders) {
        SCOPED_TRACE(entry.Key);
        const std::string ext = c.Value(kExtensionSection, entry.Key).value_or("");
        // rfind with a start position of 0 looks only at index 0, so this checks that the
        // extension begins with '.'. A missing extension becomes "" and fails.
        ASSERT_EQ(ext.rfind('.', 0), 0u);
        if (IsWaveEncoder(entry.Key))
            continue;
        for (std::string_view section : kTemplateSections) {
            const std::string text = c.Value(section, entry.Key).value_or("");
            for (const char* placeholder : {"<OUTPUT>", "<SFREQ>", "<TITLE>", "<ARTIST>"})
                EXPECT_NE(text.find(placeholder), std::string::npos)
                    << section << " " << placeholder;
        }
    }
}

} // namespace
