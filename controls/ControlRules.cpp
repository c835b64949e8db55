/*
 * Carries values between the settings file, the controls and the processor's parameters, one row
 * of the control table at a time. A settings value goes through the row's rule and then the
 * control's limits; SettingOfControlValue runs the rule backwards; ParameterFromControl gives what
 * a change handler sets. ResetValue sends the file default down the same path a loaded key takes.
 * The bar rules compute in single precision.
 */
#include "controls/ControlRules.h"

#include "dsp/ReduceParams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvanel {

// Clamping before rounding keeps the quotient small. Clamping again after rounding covers a bound
// that is not a multiple of the step. Example: step 0.1, value 20.04 gives 200.4, which rounds to
// 200, so 20.0.
double ConstrainToControl(const ControlRange& range, double value, double current) {
    if (std::isnan(value))
        return current;
    double held = std::clamp(value, range.Min, range.Max);
    if (range.Step > 0.0) {
        // The nearest multiple of the step; nearbyint rounds halves to even.
        held = std::nearbyint(held / range.Step) * range.Step;
        held = std::clamp(held, range.Min, range.Max);
    }
    if (range.SinglePrecision)
        held = static_cast<double>(static_cast<float>(held));
    return held;
}

double ControlValueOfSetting(const ControlRow& row, double settingValue) {
    switch (row.Rule) {
    case ControlRule::Switch:
    case ControlRule::Plain:
        return settingValue;
    case ControlRule::FrameSize:
        // Example: a file value of 16384 gives log2 14, minus 13, so item 1.
        return std::log2(settingValue) - 13.0;
    case ControlRule::Tempo:
        // Example: a tempo of 10 % gives log10(1.1), about 0.0414.
        return std::log10(settingValue / 100.0 + 1.0);
    case ControlRule::Frequency:
        return std::log10(settingValue);
    }
    // A rule value outside the enumerators passes the setting through unchanged.
    return settingValue;
}

double ControlFromSetting(const ControlRow& row, double settingValue, double current) {
    return ConstrainToControl(row.Range, ControlValueOfSetting(row, settingValue), current);
}

double SettingOfControlValue(const ControlRow& row, double controlValue) {
    switch (row.Rule) {
    case ControlRule::Switch:
    case ControlRule::Plain:
        return controlValue;
    case ControlRule::FrameSize:
        return std::pow(2.0, controlValue + 13.0);
    case ControlRule::Tempo:
        return (std::pow(10.0, controlValue) - 1.0) * 100.0;
    case ControlRule::Frequency:
        return std::pow(10.0, controlValue);
    }
    return controlValue;
}

double ParameterFromControl(const ControlRow& row, double controlValue) {
    switch (row.Rule) {
    case ControlRule::Switch:
        return controlValue != 0.0 ? 1.0 : 0.0;
    case ControlRule::Plain:
        // A bar's value is widened from single precision.
        return row.Range.SinglePrecision ? static_cast<double>(static_cast<float>(controlValue))
                                         : controlValue;
    case ControlRule::FrameSize:
        // The cast truncates; a step-1 control already holds a whole index.
        return FFTPointFromIndex(static_cast<int>(controlValue));
    case ControlRule::Tempo:
        return TempoPercentFromBar(static_cast<float>(controlValue));
    case ControlRule::Frequency:
        return BandEdgeFromBar(static_cast<float>(controlValue));
    }
    return controlValue;
}

// A rule result that is not a number falls back to the start value. For TrackAParam a reset gives
// 60, the file default, not the start value 70.
double ResetValue(const ControlRow& row) {
    return ControlFromSetting(row, row.FileDefault, row.Start);
}

double BandEdgeFromBar(float barValue) {
    return static_cast<double>(std::pow(10.0f, barValue));
}

// Example: 315 Hz gives 31.5, which rounds to 32, so "320 Hz"; 325 Hz gives 32.5, which also
// rounds to 32.
std::string BandLabelText(double edgeHz) {
    // nearbyint follows the default rounding mode: halves to even.
    const double rounded = std::nearbyint(edgeHz * 0.1) * 10.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.15g Hz", rounded);
    return text;
}

std::int32_t FFTPointFromIndex(int itemIndex) {
    const float points = std::pow(2.0f, static_cast<float>(itemIndex + 13));
    return static_cast<std::int32_t>(std::lrint(points));
}

double TempoPercentFromBar(float barValue) {
    const float factor = std::pow(10.0f, barValue);
    double percent = (static_cast<double>(factor) - 1.0) * 100.0;
    // Example: a bar value of 0.02 gives a factor of about 1.047, that is 4.7 %, so 0.
    if (std::fabs(percent) <= 5.0)
        percent = 0.0;
    return percent;
}

} // namespace corvanel
