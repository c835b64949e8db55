#pragma once
// The settings file: every value it holds, its reading and writing, and how the values reach
// the window's controls.
//
// Units: Volume dB of attenuation; ParamAmplitude dB; ParamPhase degrees; ParamPanPot dB;
// FFTPoint sample pairs; KeyChange semitones; Tempo percent; FreqRangeA/B Hz; Stretcher 0/1
// (1: the high-quality key and tempo engine); SoftMode 0/1 (1: the soft reduction mode).
// Threads: UI thread (plain functions; nothing shared).
#include "controls/ControlTable.h"
#include "controls/ControlValues.h"
#include "controls/IniFile.h"

#include <filesystem>
#include <optional>

namespace corvanel {

// One value per key, indexed by its control's id: each control's parameter, which is what the
// file holds (a missing or unreadable key reads as the table's file default). Loading fills it
// with what the file says (not yet limited); saving writes it as it stands, so the window fills
// it from the parameters.
using TSettings = ParameterValues;

TSettings ReadSettings(const TIniFile& file);
// Every key, in the file's key order, into the file's present content.
void WriteSettings(TIniFile& file, const TSettings& settings);

// nullopt when there is no settings file (or it cannot be read): nothing is to be loaded.
std::optional<TSettings> LoadSettingsFile(const std::filesystem::path& file);
// Keeps the other sections and entries of the present file. False when the file cannot be
// written, or when an existing file cannot be read (rewriting it would lose its other
// content). Never throws.
// `reason`, when given, receives why it failed.
bool SaveSettingsFile(const std::filesystem::path& file, const TSettings& settings,
                      std::string* reason = nullptr) noexcept;

// Beside the program, named after it with ".ini": /opt/x/corvanel -> /opt/x/corvanel.ini,
// C:\x\corvanel.exe -> C:\x\corvanel.ini.
std::filesystem::path SettingsFilePath(const std::filesystem::path& executable);

// `current` holds the controls' values before loading. Each value passes through its control's
// rule (controls/ControlRules.h): PopboxFFT = round(log2(FFTPoint) - 13), halves to even;
// TrackTempo = log10(Tempo / 100 + 1); Freqbar1/2 = log10(FreqRangeA/B). A result beyond a
// control's range (an infinite one too, from a zero argument) takes the nearest end; one that is no
// number (the log of a negative value) leaves the control as it is.
ControlValues ControlsFromSettings(const TSettings& settings, const ControlValues& current);

} // namespace corvanel
