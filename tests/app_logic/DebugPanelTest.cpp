/*
 * Checks the debug panel's text. DebugLines turns the parameter values, a timestamp and either a
 * set of separators or a locale into a fixed list of lines; helper formatters round integers and
 * print two-decimal values. The tests start from the values ParametersOf gives for default
 * ReduceParams, change single controls and compare lines by index.
 */
#include "app/logic/DebugPanel.h"
#include "controls/ControlParameters.h"
#include "dsp/ReduceParams.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace {

using corvanel::ParameterValues;
using C = corvanel::ControlId;

// A fixed time keeps the date line comparable; with kPlain it prints as 2024/05/17 14:03:09.
const QDateTime kNow(QDate(2024, 5, 17), QTime(14, 3, 9));
// Date separator, time separator and decimal point, in that order.
const DisplaySeparators kPlain{u'/', u':', QStringLiteral(".")};

TEST(DebugLines, StartUpValuesGiveTheReferenceList) {
    const ParameterValues p = ParametersOf(corvanel::ReduceParams{});
    const QStringList expected{
        "Corvanel ver1.03",      "2024/05/17 14:03:09",  "----------------------",
        "VREnable:False",        "FFTPoint:16384",       "AParam  :70.00 [dB]",
        "PParam  :15.00 [Deg]",  "PanPot  :0.00",        "Band-1  :200 [Hz]",
        "Band-2  :16500 [Hz]",   "Inverse :False",       "----------------------",
        "Pitch   :0 [semitone]", "Speed   :0 [percent]",
    };
    EXPECT_EQ(DebugLines(p, kNow, kPlain), expected);
    EXPECT_EQ(DebugLines(p, kNow, kPlain).size(), kDebugLineCount);
}

// Indices used: 3 and 10 are the two switches, 4 the frame size, 5 the A parameter, 12 pitch and
// 13 speed. The stored value itself is rounded, so a speed of 99.986 shows as 100.
TEST(DebugLines, BooleansAndOtherValues) {
    ParameterValues p = ParametersOf(corvanel::ReduceParams{});
    p[C::Switch1] = true;
    p[C::Switch2] = true;
    p[C::PopboxFFT] = 32768;
    p[C::TrackAParam] = 0;
    p[C::TrackPParam] = 1.05;
    p[C::SpinKeyChange] = -7;
    p[C::TrackTempo] = 99.986;
    const QStringList l = DebugLines(p, kNow, kPlain);
    EXPECT_EQ(l[3], "VREnable:True");
    EXPECT_EQ(l[4], "FFTPoint:32768");
    EXPECT_EQ(l[5], "AParam  :0.00 [dB]");
    EXPECT_EQ(l[10], "Inverse :True");
    EXPECT_EQ(l[12], "Pitch   :-7 [semitone]");
    EXPECT_EQ(l[13], "Speed   :100 [percent]");
}

struct RoundCase {
    double value;
    const char* text;
};

class RoundedValue : public testing::TestWithParam<RoundCase> {};

// The same value goes into speed, pitch and band 1, so all three integer lines must round alike.
// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -0.5 prints 0 with no minus sign.
TEST_P(RoundedValue, HalvesGoToEven) {
    ParameterValues p = ParametersOf(corvanel::ReduceParams{});
    p[C::TrackTempo] = GetParam().value;
    p[C::SpinKeyChange] = GetParam().value;
    p[C::Freqbar1] = GetParam().value;
    const QStringList l = DebugLines(p, kNow, kPlain);
    EXPECT_EQ(l[13], QStringLiteral("Speed   :%1 [percent]").arg(GetParam().text));
    EXPECT_EQ(l[12], QStringLiteral("Pitch   :%1 [semitone]").arg(GetParam().text));
    EXPECT_EQ(l[8], QStringLiteral("Band-1  :%1 [Hz]").arg(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundedValue,
                         testing::Values(RoundCase{19.6, "20"}, RoundCase{2.5, "2"},
                                         RoundCase{3.5, "4"}, RoundCase{-0.5, "0"},
                                         RoundCase{-1.5, "-2"}, RoundCase{199.99997, "200"},
                                         RoundCase{-49.997, "-50"}),
                         [](const auto& row) {
                             return "Value" + corvanel::test::CaseName(row.param.value);
                         });

struct FixedCase {
    double value;
    const char* point;
    const char* text;
};

class FixedValue : public testing::TestWithParam<FixedCase> {};

// FormatFixed2 shows two decimals with the given point and no digit grouping. A result that rounds
// to zero drops its sign, so -0.001 and -0.0 both give 0.00, and 59.996 carries to 60.00.
TEST_P(FixedValue, TwoDecimalsWithTheLocalesSeparator) {
    EXPECT_EQ(FormatFixed2(GetParam().value, QString::fromUtf8(GetParam().point)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedValue,
    testing::Values(FixedCase{-12.5, ".", "-12.50"}, FixedCase{-12.5, ",", "-12,50"},
                    FixedCase{16500.0, ".", "16500.00"}, // no grouping
                    FixedCase{-0.001, ".", "0.00"}, FixedCase{-0.0, ".", "0.00"},
                    FixedCase{15.0, ".", "15.00"}, FixedCase{59.996, ".", "60.00"}),
    [](const auto& row) {
        // Comma and point rows share values, so the separator is appended to keep case names
        // distinct.
        const bool comma = std::string_view(row.param.point) == ",";
        return "Value" + corvanel::test::CaseName(row.param.value) + (comma ? "_Comma" : "_Point");
    });

// Values beyond the 64-bit integer range clamp to its largest and smallest values, and NaN prints
// as 0.
TEST(FormatRounded, HugeAndMissingValuesStayPrintable) {
    EXPECT_EQ(FormatRounded(1e300), "9223372036854775807");
    EXPECT_EQ(FormatRounded(-1e300), "-9223372036854775808");
    EXPECT_EQ(FormatRounded(std::numeric_limits<double>::quiet_NaN()), "0");
}

// Passing a locale takes the separators from it. German puts dots in the date and uses a comma as
// decimal point, still without grouping in 16500; Finnish also puts a dot between the time fields.
TEST(DebugLinesLocale, SeparatorsComeFromTheLocale) {
    ParameterValues p = ParametersOf(corvanel::ReduceParams{});
    p[C::TrackPanPot] = -12.5;
    const QStringList de = DebugLines(p, kNow, QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de[1], "2024.05.17 14:03:09");
    EXPECT_EQ(de[7], "PanPot  :-12,50");
    EXPECT_EQ(de[9], "Band-2  :16500 [Hz]");
    const QStringList ja = DebugLines(p, kNow, QLocale(QLocale::Japanese, QLocale::Japan));
    EXPECT_EQ(ja[1], "2024/05/17 14:03:09");
    EXPECT_EQ(ja[7], "PanPot  :-12.50");
    const QStringList fi = DebugLines(p, kNow, QLocale(QLocale::Finnish, QLocale::Finland));
    EXPECT_EQ(fi[1], "2024.05.17 14.03.09");
}

// SeparatorsOf falls back to slash, colon and point where a format has only spaces between fields,
// and a quoted literal in the time format is not taken as a separator.
TEST(DisplaySeparators, FallBackWhenTheFormatHasNoPunctuation) {
    // The C locale's short date is "d MMM yyyy": only spaces between the fields.
    const DisplaySeparators c = SeparatorsOf(QLocale::c());
    EXPECT_EQ(c.date, u'/');
    EXPECT_EQ(c.time, u':');
    EXPECT_EQ(c.decimal, ".");
    // "HH 'h' mm": a quoted word, not a separator.
    EXPECT_EQ(SeparatorsOf(QLocale(QLocale::French, QLocale::Canada)).time, u':');
    EXPECT_EQ(SeparatorsOf(QLocale(QLocale::Hungarian, QLocale::Hungary)).date, u'.');
}

} // namespace
