#pragma once
// The debug panel's 14 lines (Timer3Timer rebuilds Memo1 from them every 250 ms), from the
// reduction parameters read at one moment (controls/ControlParameters.h: ParametersOf), in
// their own units: dB, degrees, Hz, semitones, percent, sample pairs. Pure; UI thread.

#include "app/logic/DisplaySeparators.h"
#include "controls/ControlValues.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

inline constexpr int kDebugLineCount = 14;

QStringList DebugLines(const corvanel::ParameterValues& params, const QDateTime& now,
                       const DisplaySeparators& separators);
QStringList DebugLines(const corvanel::ParameterValues& params, const QDateTime& now,
                       const QLocale& locale = QLocale::system());

// "%f": two decimals with the given decimal separator, no grouping; a value that rounds to
// zero is written without a minus sign.
QString FormatFixed2(double value, const QString& decimalSeparator);
// "%d" of a rounded value: nearest, halves to even; NaN as 0, out-of-range values clamped.
QString FormatRounded(double value);
