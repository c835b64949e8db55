/*
 * Applies the two button rules to the optional points; a taken B with no A stores A as 0, so
 * Looping() becomes true.
 */
#include "app/logic/LoopPoints.h"

void LoopPoints::PressA(double playingSeconds) {
    if (Looping()) {
        Clear();
        return;
    }
    FA = playingSeconds;
    FB.reset();
}

bool LoopPoints::PressB(double playingSeconds) {
    const double a = FA.value_or(0.0);
    if (playingSeconds < a + kMinLoopSeconds)
        return false;
    FA = a;
    FB = playingSeconds;
    return true;
}
