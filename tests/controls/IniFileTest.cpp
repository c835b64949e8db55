/*
 * Tests TIniFile, which loads settings text, looks up sections and keys regardless of case, and
 * reads and writes numbers using the decimal separator given at construction. String reads return
 * std::optional, while number and boolean reads fall back to the caller's default. Each write
 * reports whether its text would read back unchanged, and a refused write leaves the file as it
 * was. ToText and ToBytes drop comments and lines outside sections, end every section with an
 * empty line, and keep the encoding and byte-order mark the file was loaded with.
 */
#include "controls/IniFile.h"
#include "tests/support/Text.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

using corvanel::TIniFile;

namespace {

// Loads with '.' as the decimal separator, which the number cases below rely on.
TIniFile Loaded(std::string_view bytes) {
    TIniFile file('.');
    file.LoadFromBytes(bytes);
    return file;
}

// A lookup trims spaces around key and value, skips lines starting with ';' and keeps the first of
// repeated keys, so TEMPO=7 is never seen. A key line before any section header belongs to no
// section.
TEST(IniFileLookup, SectionsAndKeysIgnoreCaseAndFirstKeyWins) {
    const TIniFile file = Loaded("stray=1\n"
                                 "[Parameters]\n"
                                 "  Tempo =  12.5  \n"
                                 "; Tempo=99\n"
                                 "TEMPO=7\n"
                                 "[OTHER]\n"
                                 "x=1\n"
                                 "[parameters]\n"
                                 "Late=3\n");
    EXPECT_EQ(file.ReadString("PARAMETERS", "tempo"), "12.5");
    EXPECT_EQ(file.ReadString("Parameters", "late"), "3")
        << "a repeated section continues the first";
    EXPECT_EQ(file.ReadString("Parameters", "stray"), std::nullopt) << "lines before a section";
    EXPECT_EQ(file.ReadString("Missing", "x"), std::nullopt);
    // Each section name is listed once, in the order and spelling it was first seen, so the later
    // [parameters] adds no entry.
    EXPECT_EQ(file.SectionNames(), (std::vector<std::string>{"Parameters", "OTHER"}));
}

// ReadString tells a present but empty value apart from a missing key. An empty value cannot parse
// as a number, so the number and boolean readers return their defaults.
TEST(IniFileLookup, EmptyValueIsReadAsEmptyButNumbersFallBack) {
    const TIniFile file = Loaded("[s]\nv=\n");
    EXPECT_EQ(file.ReadString("s", "v"), "");
    EXPECT_EQ(file.ReadFloat("s", "v", 20.0), 20.0);
    EXPECT_EQ(file.ReadInteger("s", "v", 16384), 16384);
    EXPECT_TRUE(file.ReadBool("s", "v", true));
}

struct FloatCase {
    const char* name;
    const char* text;
    std::optional<double> expected;
};

class IniFloatParse : public testing::TestWithParam<FloatCase> {};

// The rejected cases show that trailing letters, a comma, hex, inf, nan and an overflowing
// exponent give std::nullopt rather than a partial or special value.
TEST_P(IniFloatParse, ReadsGeneralDecimalFormOnly) {
    const TIniFile file('.');
    EXPECT_EQ(file.ParseFloat(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IniFloatParse,
    testing::Values(
        FloatCase{"Integer", "45", 45.0}, FloatCase{"Negative", "-20", -20.0},
        FloatCase{"PlusSign", "+3", 3.0}, FloatCase{"Decimal", "0.5", 0.5},
        FloatCase{"NoDigitBeforePoint", ".5", 0.5}, FloatCase{"NoDigitAfterPoint", "5.", 5.0},
        FloatCase{"SignedExponent", "1e+20", 1e20}, FloatCase{"CapitalExponent", "1E-6", 1e-6},
        FloatCase{"FifteenDigits", "199.999969482422", 199.999969482422},
        FloatCase{"Empty", "", std::nullopt}, FloatCase{"Word", "yes", std::nullopt},
        FloatCase{"CommaForPoint", "1,5", std::nullopt},
        FloatCase{"TrailingLetters", "12abc", std::nullopt},
        FloatCase{"Infinity", "inf", std::nullopt}, FloatCase{"NotANumber", "nan", std::nullopt},
        FloatCase{"OutOfRange", "1e999", std::nullopt},
        FloatCase{"ExponentWithoutDigits", "1e", std::nullopt},
        FloatCase{"LonePoint", ".", std::nullopt}, FloatCase{"Hexadecimal", "0x10", std::nullopt}),
    corvanel::test::ByNameField);

struct IntegerCase {
    const char* text;
    std::optional<std::int32_t> expected;
};

class IniIntegerParse : public testing::TestWithParam<IntegerCase> {};

// ParseInteger is static, so it needs no separator. Hex text is taken as a 32-bit pattern, which
// is why 0xFFFFFFFF gives -1, while decimal text past the int32 maximum, such as 2147483648, is
// refused.
TEST_P(IniIntegerParse, ReadsDecimalAndHexadecimal) {
    EXPECT_EQ(TIniFile::ParseInteger(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IniIntegerParse,
    testing::Values(IntegerCase{"16384", 16384}, IntegerCase{"-7", -7}, IntegerCase{"+2", 2},
                    IntegerCase{"0x8000", 32768}, IntegerCase{"0X1f", 31},
                    IntegerCase{"0xFFFFFFFF", -1}, IntegerCase{"0x", std::nullopt},
                    IntegerCase{"0x1G", std::nullopt}, IntegerCase{"yes", std::nullopt},
                    IntegerCase{"2.5", std::nullopt}, IntegerCase{"", std::nullopt},
                    IntegerCase{"2147483648", std::nullopt}, IntegerCase{"+-1", std::nullopt}),
    [](const auto& row) { return "Text" + corvanel::test::CaseName(row.param.text); });

struct FormatCase {
    double value;
    const char* expected;
};

class IniFloatFormat : public testing::TestWithParam<FormatCase> {};

// FormatFloat writes the shortest form with up to 15 significant digits. A float widened to double
// therefore shows its binary error (20.1f becomes 20.1000003814697), negative zero loses its sign,
// and an exponent has at least two digits.
TEST_P(IniFloatFormat, WritesUpToFifteenSignificantDigits) {
    const TIniFile file('.');
    EXPECT_EQ(file.FormatFloat(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, IniFloatFormat,
    testing::Values(FormatCase{45.0, "45"}, FormatCase{-20.0, "-20"}, FormatCase{0.1, "0.1"},
                    FormatCase{-0.0, "0"},
                    // a band edge widened from single precision
                    FormatCase{static_cast<double>(199.99997f), "199.999969482422"},
                    FormatCase{static_cast<double>(20.1f), "20.1000003814697"},
                    FormatCase{1e20, "1e+20"}, FormatCase{1.5e-7, "1.5e-07"},
                    // 15 digits would round beyond the largest double
                    FormatCase{1.7976931348623157e308, "1.7976931348623157e+308"},
                    FormatCase{-1.7976931348623157e308, "-1.7976931348623157e+308"},
                    FormatCase{1.7976931348623e308, "1.7976931348623e+308"}),
    [](const auto& row) { return "Value" + corvanel::test::CaseName(row.param.value); });

// A written value must reload as the identical double, including the smallest denormal and the
// double just below the largest. Infinities and NaN have no text form, so WriteFloat returns false
// for them.
TEST(IniFileNumbers, FloatsAtTheEndsOfTheRangeReadBack) {
    for (const double value : {1.7976931348623157e308, -1.7976931348623157e308,
                               1.7976931348623155e308, 4.9e-324, 0.1, 1e300}) {
        TIniFile file('.');
        ASSERT_TRUE(file.WriteFloat("s", "v", value));
        EXPECT_EQ(Loaded(file.ToBytes()).ReadFloat("s", "v", 7.0), value) << file.ToText();
    }
    TIniFile file('.');
    for (const double value :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(file.WriteFloat("s", "v", value)) << value;
    EXPECT_EQ(file.ToText(), "") << "a refused write changes nothing";
}

struct WriteCase {
    const char* name;
    std::string section, key, value;
    bool accepted;
};

class IniFileWrite : public testing::TestWithParam<WriteCase> {};

// What is written reads back as the same sections, keys and values; what a line cannot carry
// is refused and leaves the file as it was.
TEST_P(IniFileWrite, ReadsBackOrIsRefused) {
    const WriteCase& c = GetParam();
    // The seeded key shows that a write, accepted or refused, leaves the content already there
    // readable.
    TIniFile file = Loaded("[s]\nkept=1\n");
    EXPECT_EQ(file.WriteString(c.section, c.key, c.value), c.accepted);
    // The checks run on the reloaded bytes rather than the file in memory, so they show that the
    // written line parses back as the same section, key and value.
    const TIniFile back = Loaded(file.ToBytes());
    EXPECT_EQ(back.ReadString("s", "kept"), "1");
    if (c.accepted) {
        EXPECT_EQ(back.ReadString(c.section, c.key), c.value) << file.ToText();
        EXPECT_EQ(back.SectionNames(), file.SectionNames());
    } else {
        // This is the seeded file as ToText renders it, with the empty line that follows every
        // section.
        EXPECT_EQ(file.ToText(), "[s]\nkept=1\n\n");
    }
}

// A write is refused when its text would split or read back differently: a line break, a key
// starting with ';' or holding '=', a line that would read as a header ("[k=v]"), spaces that
// reading would trim, or a control character.
INSTANTIATE_TEST_SUITE_P(
    Texts, IniFileWrite,
    testing::Values(WriteCase{"Plain", "s", "k", "v", true},
                    WriteCase{"NewSection", "new one", "k", "v", true},
                    WriteCase{"ValueWithEqualsAndSemicolon", "s", "k", "a=b;c", true},
                    WriteCase{"EmptyValue", "s", "k", "", true},
                    WriteCase{"ValueLikeASection", "s", "k", "[x]", true},
                    WriteCase{"KeyOpeningABracket", "s", "[k", "v", true},
                    WriteCase{"Utf8", "節", "キー", "値 \"q\"", true},
                    WriteCase{"LineBreakInValue", "s", "k", "a\n[evil]\nx=1", false},
                    WriteCase{"CarriageReturnInValue", "s", "k", "a\rb", false},
                    WriteCase{"LineBreakInKey", "s", "k\nx", "v", false},
                    WriteCase{"LineBreakInSection", "a]\n[b", "k", "v", false},
                    WriteCase{"KeyStartingAComment", "s", ";k", "v", false},
                    WriteCase{"KeyHoldingEquals", "s", "a=b", "v", false},
                    WriteCase{"LineReadAsASection", "s", "[k", "v]", false},
                    WriteCase{"SpaceAroundValue", "s", "k", " v ", false},
                    WriteCase{"SpaceAroundKey", "s", " k", "v", false},
                    WriteCase{"SpaceAroundSection", " s2", "k", "v", false},
                    WriteCase{"ControlCharacterAtTheEnd", "s", "k", std::string("v\0", 2), false}),
    [](const testing::TestParamInfo<WriteCase>& p) { return std::string(p.param.name); });

// The separator given at construction is used both ways, so a comma file writes 12,25 and no
// longer parses 12.25.
TEST(IniFileNumbers, UserDecimalSeparatorIsUsedBothWays) {
    TIniFile file(',');
    file.WriteFloat("s", "v", 12.25);
    EXPECT_EQ(file.ReadString("s", "v"), "12,25");
    EXPECT_EQ(file.ReadFloat("s", "v", 0.0), 12.25);
    EXPECT_EQ(file.ParseFloat("12.25"), std::nullopt);
}

// Booleans go through the integer parser. Any nonzero value, including 2 and -1, is true, hex 0x0
// is false, and text that is not an integer gives the default. Writes store 1 or 0.
TEST(IniFileNumbers, BooleansAreIntegers) {
    const TIniFile file = Loaded("[s]\na=1\nb=0\nc=2\nd=yes\ne=0x0\nf=-1\n");
    EXPECT_TRUE(file.ReadBool("s", "a", false));
    EXPECT_FALSE(file.ReadBool("s", "b", true));
    EXPECT_TRUE(file.ReadBool("s", "c", false));
    EXPECT_FALSE(file.ReadBool("s", "d", false));
    EXPECT_TRUE(file.ReadBool("s", "d", true)) << "unreadable gives the default";
    EXPECT_FALSE(file.ReadBool("s", "e", true));
    EXPECT_TRUE(file.ReadBool("s", "f", false));
    TIniFile out('.');
    out.WriteBool("s", "t", true);
    out.WriteBool("s", "f", false);
    EXPECT_EQ(out.ReadString("s", "t"), "1");
    EXPECT_EQ(out.ReadString("s", "f"), "0");
}

// On rewrite, the header comment and the orphan key vanish because they sit outside any section.
// Comment lines and blank lines are dropped, and keys and values are trimmed.
TEST(IniFileRewrite, KeepsOtherContentDropsCommentsAndTrims) {
    TIniFile file = Loaded("; header comment\n"
                           "orphan=1\n"
                           "\n"
                           "[User]\n"
                           "  name  =  K  \n"
                           "free text line\n"
                           "; comment inside\n"
                           "[listening]\n"
                           "VOLUME = 3\n"
                           "Extra=keep\n");
    file.WriteFloat("Listening", "Volume", 45.0);
    file.WriteString("Parameters", "Enable", "1");
    file.WriteString("user", "Added", "x");
    // An existing key keeps its stored spelling and place (VOLUME=45), and a section matched
    // regardless of case keeps its header. A new key goes at the end of its section, after the
    // free text line, and a new section goes last.
    EXPECT_EQ(file.ToText(), "[User]\n"
                             "name=K\n"
                             "free text line\n"
                             "Added=x\n"
                             "\n"
                             "[listening]\n"
                             "VOLUME=45\n"
                             "Extra=keep\n"
                             "\n"
                             "[Parameters]\n"
                             "Enable=1\n"
                             "\n");
}

// CRLF, a lone CR and a missing final newline each end a line.
TEST(IniFileRewrite, CrLfAndLoneCrEndLines) {
    const TIniFile file = Loaded("[a]\r\nx=1\r\ny=2\rz=3");
    EXPECT_EQ(file.ReadString("a", "x"), "1");
    EXPECT_EQ(file.ReadString("a", "y"), "2");
    EXPECT_EQ(file.ReadString("a", "z"), "3");
}

struct BomCase {
    const char* name;
    std::string bytes; // "[日本]\nキー=値\n[s]\nv=5\n" in the case's encoding
    TIniFile::TTextEncoding encoding;
};

const std::u16string kBomText = u"[日本]\nキー=値\n[s]\nv=5\n";
const std::string kBomTextUtf8 = "[日本]\nキー=値\n[s]\nv=5\n";

class IniFileBom : public testing::TestWithParam<BomCase> {};

// The mark sets the encoding: EF BB BF gives Utf8, the two UTF-16 marks give the matching byte
// order, and no mark gives Ansi. Lookups see the same decoded text in every case, and case still
// does not matter.
TEST_P(IniFileBom, ReadsAndWritesBackInTheMarkedEncoding) {
    TIniFile file = Loaded(GetParam().bytes);
    EXPECT_EQ(file.Encoding(), GetParam().encoding);
    EXPECT_EQ(file.ReadString("日本", "キー"), "値");
    EXPECT_EQ(file.ReadInteger("S", "V", 0), 5);
    // The rewrite is in the same encoding, mark first, with an empty line after each section.
    file.WriteInteger("s", "v", 5);
    const std::string expectedText = "[日本]\nキー=値\n\n[s]\nv=5\n\n";
    TIniFile reread = Loaded(file.ToBytes());
    EXPECT_EQ(reread.Encoding(), GetParam().encoding);
    EXPECT_EQ(reread.ToText(), expectedText);
    // Matching the first two bytes shows that the rewrite begins with the original's byte-order
    // mark.
    EXPECT_EQ(file.ToBytes().substr(0, 2), GetParam().bytes.substr(0, 2));

    // Bytes that are not UTF-8 are kept by the byte encodings and refused by the UTF-16
    // ones, which could only store them changed.
    const bool utf16 = GetParam().encoding == TIniFile::TTextEncoding::Utf16LE ||
                       GetParam().encoding == TIniFile::TTextEncoding::Utf16BE;
    EXPECT_EQ(file.WriteString("s", "raw", "caf\xE9"), !utf16);
    EXPECT_EQ(file.WriteString("caf\xE9", "k", "v"), !utf16);
    const std::optional<std::string> stored = Loaded(file.ToBytes()).ReadString("s", "raw");
    // In the UTF-16 encodings the refused key was never stored, so reading it back gives
    // std::nullopt.
    EXPECT_EQ(stored, utf16 ? std::nullopt : std::optional<std::string>("caf\xE9"));
}

INSTANTIATE_TEST_SUITE_P(
    Marks, IniFileBom,
    testing::Values(BomCase{"utf8", "\xEF\xBB\xBF" + kBomTextUtf8, TIniFile::TTextEncoding::Utf8},
                    BomCase{"utf16le", corvanel::test::Utf16WithMark(kBomText, false),
                            TIniFile::TTextEncoding::Utf16LE},
                    BomCase{"utf16be", corvanel::test::Utf16WithMark(kBomText, true),
                            TIniFile::TTextEncoding::Utf16BE},
                    BomCase{"none", kBomTextUtf8, TIniFile::TTextEncoding::Ansi}),
    [](const testing::TestParamInfo<BomCase>& param) { return std::string(param.param.name); });

#ifndef _WIN32
// Outside Windows, an unmarked file whose bytes the UTF-8 locale cannot decode is kept byte for
// byte on rewrite, and only the new section is appended.
TEST(IniFileBom, BytesTheLocaleCannotDecodePassThroughUntouched) {
    // Latin-1 bytes in a file without a mark, on a UTF-8 system.
    const std::string bytes = "[Caf\xE9]\nk=\xFF\xFE\xE9\n";
    TIniFile file = Loaded(bytes);
    file.WriteInteger("s", "v", 1);
    EXPECT_EQ(file.ToBytes(), "[Caf\xE9]\nk=\xFF\xFE\xE9\n\n[s]\nv=1\n\n");
}
#endif

} // namespace
