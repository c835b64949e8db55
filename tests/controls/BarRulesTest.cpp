// The bars' value rules, with the examples the controls are known by.
#include "controls/ControlRules.h"
#include "dsp/ReduceParams.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvanel {
namespace {

// Each bar position gives a band edge in Hz, and the label is that edge rounded to the nearest
// ten. The expected edges carry single-precision rounding and are compared exactly: bar log10(200)
// gives 199.99996948242188, which still labels as "200 Hz".
TEST(BarRules, BandEdgeAndLabel) {
    struct Case {
        float bar;
        double edge;
        const char* label;
    };
    const Case cases[] = {
        {1.0f, 10.0, "10 Hz"},
        {2.5f, 316.22775268554688, "320 Hz"},
        {static_cast<float>(std::log10(200.0)), 199.99996948242188, "200 Hz"},
        {static_cast<float>(std::log10(16500.0)), 16500.001953125, "16500 Hz"},
        {4.380210876464844f, 23999.98046875, "24000 Hz"}, // Freqbar1's maximum
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BandEdgeFromBar(c.bar), c.edge) << c.bar;
        EXPECT_EQ(BandLabelText(BandEdgeFromBar(c.bar)), c.label) << c.bar;
    }
}

// A tie at five goes to the even ten: 325 is 32.5 tens and becomes 320, while 335 becomes 340.
TEST(BarRules, LabelRoundsHalvesToEven) {
    EXPECT_EQ(BandLabelText(325.0), "320 Hz");
    EXPECT_EQ(BandLabelText(335.0), "340 Hz");
    EXPECT_EQ(BandLabelText(23999.98), "24000 Hz");
    EXPECT_EQ(BandLabelText(14.9), "10 Hz");
}

// A fresh ReduceParams must hold what the bars' defaults produce: band edges from bars log10(200)
// and log10(16500), and 16384 points from item 1.
TEST(BarRules, StartValuesAreTheBarsDefaults) {
    ReduceParams p;
    EXPECT_EQ(p.VRBand1.load(), BandEdgeFromBar(static_cast<float>(std::log10(200.0))));
    EXPECT_EQ(p.VRBand2.load(), BandEdgeFromBar(static_cast<float>(std::log10(16500.0))));
    EXPECT_FALSE(p.VREnable.load());
    EXPECT_EQ(p.VRFFTPoint.load(), FFTPointFromIndex(1));
}

TEST(BarRules, FramePointsFromItem) {
    EXPECT_EQ(FFTPointFromIndex(0), 8192);
    EXPECT_EQ(FFTPointFromIndex(1), 16384);
    EXPECT_EQ(FFTPointFromIndex(2), 32768);
}

// The bar is log10 of the tempo ratio, and the percent is (ratio - 1) * 100 outside the dead zone.
// So ±6 % comes out unchanged, and the ends give 10^0.301 ≈ 1.99986, which is 99.986 %.
TEST(BarRules, TempoPercentWithDeadZone) {
    struct Case {
        float bar;
        double percent, tolerance;
    };
    const Case cases[] = {
        {0.0f, 0.0, 0.0},
        {static_cast<float>(std::log10(1.04)), 0.0, 0.0}, // 4 %: dead zone
        {static_cast<float>(std::log10(0.96)), 0.0, 0.0}, // -4 %: dead zone
        {static_cast<float>(std::log10(1.06)), 6.0, 1e-4},
        {static_cast<float>(std::log10(0.94)), -6.0, 1e-4},
        {-0.301f, -49.997, 1e-3}, // the bar's ends
        {0.301f, 99.986, 1e-3},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TempoPercentFromBar(c.bar), c.percent, c.tolerance) << c.bar;
}

} // namespace
} // namespace corvanel
