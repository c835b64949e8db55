/*
 * Maps each row of the controls table to one INI key and moves TSettings values into and out of a
 * TIniFile. FormOf decides per row whether the key is a switch, a whole number or a float, and
 * ReadSettings and WriteSettings both walk ControlRows with that choice. LoadSettingsFile and
 * SaveSettingsFile wrap them around a file on disk; the save loads the present content first so
 * that foreign keys survive. ControlsFromSettings then turns the parameters into control positions
 * through each row's rule.
 */
#include "controls/Settings.h"

#include "controls/ControlRules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace corvanel {

namespace {

// How a row's value is written: switches as 0/1, the frame length as a whole number (read in
// hexadecimal too), the rest as a number with a fraction.
enum class FileForm { Bool, Integer, Float };

// Only Switch and FrameSize rows get a form of their own; every other rule, including any added
// later, is read and written as a float.
FileForm FormOf(const ControlRow& row) {
    switch (row.Rule) {
    case ControlRule::Switch:
        return FileForm::Bool;
    case ControlRule::FrameSize:
        return FileForm::Integer;
    default:
        return FileForm::Float;
    }
}

// Converts to int32 without an out-of-range cast: NaN gives 0, and 1e12 takes the upper end,
// 2147483647. A fraction is cut toward zero, so 4096.7 gives 4096.
std::int32_t WholeNumber(double value) {
    if (std::isnan(value))
        return 0;
    return static_cast<std::int32_t>(
        std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                   static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

} // namespace

TSettings ReadSettings(const TIniFile& file) {
    TSettings s;
    for (const ControlRow& row : ControlRows()) {
        // A fresh TSettings holds the table's defaults, so each row's default is passed to the
        // read and a missing key keeps it.
        const double def = s[row.Id];
        switch (FormOf(row)) {
        case FileForm::Bool:
            // Any nonzero value counts as on, and the stored value is always exactly 1.0 or 0.0.
            s[row.Id] = file.ReadBool(row.Section, row.Key, def != 0.0) ? 1.0 : 0.0;
            break;
        case FileForm::Integer:
            s[row.Id] = file.ReadInteger(row.Section, row.Key, WholeNumber(def));
            break;
        case FileForm::Float:
            s[row.Id] = file.ReadFloat(row.Section, row.Key, def);
            break;
        }
    }
    return s;
}

void WriteSettings(TIniFile& file, const TSettings& s) {
    for (const ControlRow& row : ControlRows()) {
        switch (FormOf(row)) {
        case FileForm::Bool:
            file.WriteBool(row.Section, row.Key, s[row.Id] != 0.0);
            break;
        case FileForm::Integer:
            file.WriteInteger(row.Section, row.Key, WholeNumber(s[row.Id]));
            break;
        case FileForm::Float:
            file.WriteFloat(row.Section, row.Key, s[row.Id]);
            break;
        }
    }
}

std::optional<TSettings> LoadSettingsFile(const std::filesystem::path& path) {
    TIniFile file;
    if (file.LoadFromFile(path) != TIniFile::TLoadResult::Loaded)
        return std::nullopt;
    return ReadSettings(file);
}

bool SaveSettingsFile(const std::filesystem::path& path, const TSettings& settings,
                      std::string* reason) noexcept {
    try {
        TIniFile file;
        // A missing file goes on with empty content. An unreadable or oversized one is refused,
        // because writing over it would drop whatever else it holds.
        if (const auto loaded = file.LoadFromFile(path);
            loaded == TIniFile::TLoadResult::Unreadable ||
            loaded == TIniFile::TLoadResult::TooLarge) {
            if (reason)
                *reason = loaded == TIniFile::TLoadResult::TooLarge
                              ? "the present file is too large to be a settings file"
                              : "the present file cannot be read";
            return false;
        }
        WriteSettings(file, settings);
        return file.SaveToFile(path, reason);
    } catch (...) {
        return false;
    }
}

std::filesystem::path SettingsFilePath(const std::filesystem::path& executable) {
    std::filesystem::path path = executable;
    // Only the last extension is replaced, or ".ini" is added when there is none.
    path.replace_extension(".ini");
    return path;
}

ControlValues ControlsFromSettings(const TSettings& s, const ControlValues& current) {
    ControlValues c = current;
    // Each control starts from `current`, and its present value goes to the rule so that a result
    // that is no number can leave it unchanged.
    for (const ControlRow& row : ControlRows())
        c[row.Id] = ControlFromSetting(row, s[row.Id], current[row.Id]);
    return c;
}

} // namespace corvanel
