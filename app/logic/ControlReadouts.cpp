/*
 * Turns a control's position into its readout text by way of the control's row in the rule table.
 * It also formats the position line and the song-title line. Each function builds its text fresh
 * from its arguments.
 */
#include "app/logic/ControlReadouts.h"

#include "app/logic/PositionDisplay.h"

#include "controls/ControlRules.h"

#include <cmath>

using corvanel::ControlId;

namespace {

// One decimal, a sign before a positive value, and "0.0" for anything that rounds to zero
// (no "-0.0").
QString Signed(double value, int decimals) {
    // std::round takes halves away from zero, so 0.25 becomes 0.3 and prints as "+0.3". -0.04
    // becomes -0.0, which compares equal to 0.0 and prints as "0.0".
    const double shown = std::round(value * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
    if (shown == 0.0)
        return QString::number(0.0, 'f', decimals);
    return (shown > 0 ? QStringLiteral("+") : QString()) + QString::number(shown, 'f', decimals);
}

} // namespace

QString ControlReadoutText(ControlId id, double controlValue) {
    const corvanel::ControlRow& row = corvanel::ControlRowOf(id);
    // The value is converted through the control's row first, so every readout is in the
    // parameter's own unit.
    const double parameter = corvanel::ParameterFromControl(row, controlValue);
    switch (id) {
    case ControlId::VolumeBar:
        // The bar holds the attenuation.
        return QStringLiteral("音量 %1 dB").arg(Signed(-parameter, 1));
    case ControlId::TrackAParam:
        return QStringLiteral("A %1 dB").arg(QString::number(parameter, 'f', 1));
    case ControlId::TrackPParam:
        return QStringLiteral("P %1°").arg(QString::number(parameter, 'f', 1));
    case ControlId::TrackPanPot:
        return QStringLiteral("定位 %1 dB").arg(Signed(parameter, 1));
    case ControlId::SpinKeyChange:
        // No decimals are shown: a parameter of 2 gives "+2".
        return QStringLiteral("キー %1 半音").arg(Signed(parameter, 0));
    case ControlId::TrackTempo:
        return QStringLiteral("テンポ %1 %").arg(Signed(parameter, 1));
    case ControlId::Freqbar1:
    case ControlId::Freqbar2:
        // Rounded to the nearest whole hertz, with halves away from zero.
        return QStringLiteral("%1 Hz").arg(std::lround(parameter));
    default:
        return {};
    }
}

QString PositionReadoutText(double elapsedSeconds, double lengthSeconds, QChar timeSeparator) {
    return ClockLabelText(ElapsedSeconds(elapsedSeconds), timeSeparator) + QStringLiteral(" / ") +
           ClockLabelText(ElapsedSeconds(lengthSeconds), timeSeparator);
}

QString SongTitleText(const std::string& title, const std::string& artist) {
    const QString t = QString::fromStdString(title).trimmed();
    const QString a = QString::fromStdString(artist).trimmed();
    // Both tags are trimmed first, so a tag made only of spaces counts as missing. When either is
    // empty, the other one is returned, and it may be empty too.
    if (t.isEmpty() || a.isEmpty())
        return t.isEmpty() ? a : t;
    return t + QStringLiteral(" — ") + a;
}
