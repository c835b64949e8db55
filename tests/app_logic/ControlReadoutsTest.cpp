/*
 * Checks the text a control's readout shows for a value, plus the position readout and the song
 * title line. Rows of control, value and expected text drive ControlReadoutText; single checks
 * cover the position and title helpers.
 */
#include "app/logic/ControlReadouts.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using corvanel::ControlId;

// One readout row: the control, the raw value it holds and the exact text expected, plus a name
// for the case.
struct ReadoutCase {
    const char* name;
    ControlId id;
    double value;
    const char* text;
};

class ControlReadout : public testing::TestWithParam<ReadoutCase> {};

TEST_P(ControlReadout, ShowsTheParameterInItsUnit) {
    EXPECT_EQ(ControlReadoutText(GetParam().id, GetParam().value).toStdString(), GetParam().text);
}

// The tempo and band bars hold base-10 logarithms: 0.04 gives 10^0.04 ≈ 1.096, shown +9.6 %;
// -0.301 gives 0.5, shown -50.0 %; log10(200) shows 200 Hz. Positive pan and key values carry a
// plus sign, a pan of -0.01 rounds to an unsigned 0.0, and switches and the frame-size box show no
// text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlReadout,
    testing::Values(
        // The volume bar holds the attenuation: 20 on the bar is 20 dB down.
        ReadoutCase{"VolumeAttenuated", ControlId::VolumeBar, 20.0, "音量 -20.0 dB"},
        ReadoutCase{"VolumeFull", ControlId::VolumeBar, 0.0, "音量 0.0 dB"},
        ReadoutCase{"AParam", ControlId::TrackAParam, 60.0, "A 60.0 dB"},
        ReadoutCase{"PParamFraction", ControlId::TrackPParam, 15.5, "P 15.5°"},
        ReadoutCase{"PanLeftOfCentre", ControlId::TrackPanPot, -12.5, "定位 -12.5 dB"},
        ReadoutCase{"PanRightOfCentre", ControlId::TrackPanPot, 3.0, "定位 +3.0 dB"},
        ReadoutCase{"PanBarelyNegative", ControlId::TrackPanPot, -0.01, "定位 0.0 dB"},
        ReadoutCase{"KeyDown", ControlId::SpinKeyChange, -2.0, "キー -2 半音"},
        ReadoutCase{"KeyUp", ControlId::SpinKeyChange, 1.0, "キー +1 半音"},
        // One step of the tempo bar lies in the dead zone: the chain plays it unchanged.
        ReadoutCase{"TempoInDeadZone", ControlId::TrackTempo, 0.02, "テンポ 0.0 %"},
        ReadoutCase{"TempoFaster", ControlId::TrackTempo, 0.04, "テンポ +9.6 %"},
        ReadoutCase{"TempoSlower", ControlId::TrackTempo, -0.301, "テンポ -50.0 %"},
        ReadoutCase{"BandEdge", ControlId::Freqbar1, std::log10(200.0), "200 Hz"},
        ReadoutCase{"SwitchShowsItself", ControlId::Switch1, 1.0, ""},
        ReadoutCase{"FrameSizeShowsItself", ControlId::PopboxFFT, 1.0, ""}),
    corvanel::test::ByNameField);

// Both times print as h:mm:ss with the given separator, so 65 s is 0:01:05 and 200 s is 0:03:20;
// the -1 of a failed call prints as zero.
TEST(PositionReadout, ShowsElapsedAndLength) {
    EXPECT_EQ(PositionReadoutText(65.0, 200.0, QChar(u':')).toStdString(), "0:01:05 / 0:03:20");
    // No stream: the library's failed calls give -1.
    EXPECT_EQ(PositionReadoutText(-1.0, -1.0, QChar(u':')).toStdString(), "0:00:00 / 0:00:00");
}

struct TitleCase {
    const char* name;
    const char* title;
    const char* artist;
    const char* text;
};

class SongTitle : public testing::TestWithParam<TitleCase> {};

// Title and artist are joined by a dash when both are present; a title of only spaces counts as
// missing, and with neither the line stays empty.
TEST_P(SongTitle, JoinsWhatTheTagsHold) {
    EXPECT_EQ(SongTitleText(GetParam().title, GetParam().artist).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, SongTitle,
                         testing::Values(TitleCase{"Both", "夜明け", "歌手", "夜明け — 歌手"},
                                         TitleCase{"TitleOnly", "Song", "", "Song"},
                                         TitleCase{"ArtistOnly", " ", "Band", "Band"},
                                         TitleCase{"Neither", "", "", ""}),
                         corvanel::test::ByNameField);

} // namespace
