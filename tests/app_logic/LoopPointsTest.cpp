/*
 * Checks the A–B loop rules by replaying presses of A and B at playback times on a fresh
 * LoopPoints and comparing its two ends.
 */
#include "app/logic/LoopPoints.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// 'A' or 'B' pressed with playback at `seconds`.
struct Press {
    char button;
    double seconds;
};

struct LoopCase {
    const char* name;
    std::vector<Press> presses;
    std::optional<double> a, b;
};

class LoopPointsRules : public testing::TestWithParam<LoopCase> {};

TEST_P(LoopPointsRules, PressesGiveTheseEnds) {
    const LoopCase& c = GetParam();
    LoopPoints loop;
    for (const Press& p : c.presses) {
        if (p.button == 'A')
            loop.PressA(p.seconds);
        else
            loop.PressB(p.seconds);
    }
    EXPECT_EQ(loop.A(), c.a);
    EXPECT_EQ(loop.B(), c.b);
    // Looping is expected exactly when both ends are set.
    EXPECT_EQ(loop.Looping(), c.a && c.b);
}

// B alone takes A as 0 s. A B before A, or only 0.05 s after it, is ignored, and B again moves the
// end. A while looping clears both ends, while A again before B moves the start.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoopPointsRules,
    testing::Values(
        LoopCase{"AThenB", {{'A', 2.0}, {'B', 5.0}}, 2.0, 5.0},
        LoopCase{"AOnly", {{'A', 2.0}}, 2.0, std::nullopt},
        LoopCase{"BWithoutAStartsAtTheSongsStart", {{'B', 5.0}}, 0.0, 5.0},
        LoopCase{"BBeforeAIsNotTaken", {{'A', 5.0}, {'B', 3.0}}, 5.0, std::nullopt},
        LoopCase{"BTooCloseToAIsNotTaken", {{'A', 5.0}, {'B', 5.05}}, 5.0, std::nullopt},
        LoopCase{"BAgainMovesTheEnd", {{'A', 1.0}, {'B', 5.0}, {'B', 7.0}}, 1.0, 7.0},
        LoopCase{"AWhileLoopingClears",
                 {{'A', 1.0}, {'B', 5.0}, {'A', 6.0}},
                 std::nullopt,
                 std::nullopt},
        LoopCase{"AAgainBeforeBMovesTheStart", {{'A', 1.0}, {'A', 3.0}}, 3.0, std::nullopt}),
    corvanel::test::ByNameField);

} // namespace
