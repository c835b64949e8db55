/*
 * Formats the debug panel's lines from one set of parameter values. The date, time and decimal
 * separators come from the given separators or from the locale. Numbers go through FormatFixed2
 * and FormatRounded, so the same value always prints the same way.
 */
#include "app/logic/DebugPanel.h"
#include "base/Version.h"

#include <cmath>
#include <limits>

namespace {

const QString kRule = QStringLiteral("----------------------");

QString Bool(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

QString TwoDigits(int v) {
    // Zero-padded to two digits: 7 gives "07".
    return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0'));
}

QString DateTimeText(const QDateTime& now, const DisplaySeparators& sep) {
    const QDate d = now.date();
    const QTime t = now.time();
    // The year is padded to four digits, then month, day, hour, minute and second at two digits
    // each. The date separator goes between date parts and the time separator between time parts.
    return QStringLiteral("%1").arg(d.year(), 4, 10, QChar(u'0')) + sep.date +
           TwoDigits(d.month()) + sep.date + TwoDigits(d.day()) + u' ' + TwoDigits(t.hour()) +
           sep.time + TwoDigits(t.minute()) + sep.time + TwoDigits(t.second());
}

} // namespace

QString FormatFixed2(double value, const QString& decimalSeparator) {
    QString text = QString::number(value, 'f', 2);
    // Catches small negative values such as -0.004, which QString::number writes as "-0.00".
    if (text == QStringLiteral("-0.00"))
        text = QStringLiteral("0.00");
    // QString::number writes a "." and no grouping whatever the locale, so only that one character
    // needs to be swapped.
    text.replace(u'.', decimalSeparator);
    return text;
}

QString FormatRounded(double value) {
    if (std::isnan(value))
        return QStringLiteral("0");
    // nearbyint follows the current rounding mode, which by default rounds to nearest with halves
    // to even: 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(value);
    // 2^63 is exact in double; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (r >= limit)
        return QString::number(std::numeric_limits<qint64>::max());
    // -2^63 itself fits and passes through. An infinity lands in one of the two clamps.
    if (r < -limit)
        return QString::number(std::numeric_limits<qint64>::min());
    return QString::number(static_cast<qint64>(r));
}

QStringList DebugLines(const corvanel::ParameterValues& p, const QDateTime& now,
                       const DisplaySeparators& separators) {
    using C = corvanel::ControlId;
    const QString& dp = separators.decimal;
    // The list has fourteen entries, matching kDebugLineCount, two of which are rules.
    return {
        QStringLiteral("Corvanel ver") + QLatin1String(corvanel::kProgramVersion),
        DateTimeText(now, separators),
        kRule,
        QStringLiteral("VREnable:") + Bool(p[C::Switch1] != 0.0),
        QStringLiteral("FFTPoint:") + FormatRounded(p[C::PopboxFFT]),
        QStringLiteral("AParam  :") + FormatFixed2(p[C::TrackAParam], dp) + QStringLiteral(" [dB]"),
        QStringLiteral("PParam  :") + FormatFixed2(p[C::TrackPParam], dp) +
            QStringLiteral(" [Deg]"),
        QStringLiteral("PanPot  :") + FormatFixed2(p[C::TrackPanPot], dp),
        QStringLiteral("Band-1  :") + FormatRounded(p[C::Freqbar1]) + QStringLiteral(" [Hz]"),
        QStringLiteral("Band-2  :") + FormatRounded(p[C::Freqbar2]) + QStringLiteral(" [Hz]"),
        QStringLiteral("Inverse :") + Bool(p[C::Switch2] != 0.0),
        kRule,
        QStringLiteral("Pitch   :") + FormatRounded(p[C::SpinKeyChange]) +
            QStringLiteral(" [semitone]"),
        QStringLiteral("Speed   :") + FormatRounded(p[C::TrackTempo]) +
            QStringLiteral(" [percent]"),
    };
}

QStringList DebugLines(const corvanel::ParameterValues& params, const QDateTime& now,
                       const QLocale& locale) {
    // Delegates to the other overload, using the locale's separators.
    return DebugLines(params, now, SeparatorsOf(locale));
}
