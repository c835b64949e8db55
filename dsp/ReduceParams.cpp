/*
 * Turns control values into reduction parameters: bar positions into band edges and tempo
 * percentages, a list index into a frame length, and an edge into its label.
 */
#include "dsp/ReduceParams.h"

#include <cmath>
#include <cstdio>

namespace corvanel {

double BandEdgeFromBar(float barValue) {
    return static_cast<double>(std::pow(10.0f, barValue));
}

std::string BandLabelText(double edgeHz) {
    // nearbyint follows the default rounding mode: halves to even.
    const double rounded = std::nearbyint(edgeHz * 0.1) * 10.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.15g Hz", rounded);
    return text;
}

std::int32_t FFTPointFromIndex(int itemIndex) {
    // Index 0 gives 2^13 = 8192 pairs; index 1 gives 16384.
    const float points = std::pow(2.0f, static_cast<float>(itemIndex + 13));
    return static_cast<std::int32_t>(std::lrint(points));
}

double TempoPercentFromBar(float barValue) {
    const float factor = std::pow(10.0f, barValue);
    double percent = (static_cast<double>(factor) - 1.0) * 100.0;
    // A tempo change within ±5% snaps to zero.
    if (std::fabs(percent) <= 5.0)
        percent = 0.0;
    return percent;
}

} // namespace corvanel
