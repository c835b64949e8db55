#pragma once
// The value a control stands for, as the text shown beside it or when the pointer rests on
// it: the volume and the thresholds in dB, the phase in degrees, the key in semitones, the
// tempo as the speed change the chain applies (the dead zone shows as 0 %), the band edges in
// Hz. Pure; UI thread.

#include "controls/ControlTable.h"

#include <QString>

#include <string>

// Empty for a control that shows its value by itself (switches, the frame-size list).
QString ControlReadoutText(corvanel::ControlId id, double controlValue);

// "0:01:05 / 0:03:20": where playback stands and the song's length, in the clock's form.
QString PositionReadoutText(double elapsedSeconds, double lengthSeconds, QChar timeSeparator);

// "Title — Artist" from the source's tags; either alone when the other is missing, empty
// when both are.
QString SongTitleText(const std::string& title, const std::string& artist);
