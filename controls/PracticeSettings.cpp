/*
 * Reads and writes the practice tools' settings in sections of their own, and keeps the
 * recent-files list in order. LoadPracticeSettings and SavePracticeSettings wrap
 * ReadPracticeSettings and WritePracticeSettings around a TIniFile loaded from disk, so a save
 * changes only these keys and leaves the rest of the file. Reading drops empty and repeated recent
 * paths. Writing closes up any slot a path could not be written into and clears the slots left
 * over. AddRecentFile keeps the in-memory list newest first, which is the order the file stores.
 */
#include "controls/PracticeSettings.h"

#include <algorithm>

namespace corvanel {

namespace {

constexpr std::string_view kPractice = "Practice";
constexpr std::string_view kRecent = "Recent";
constexpr std::string_view kQueue = "Queue";

// Slots are numbered from one in the file: index 0 gives "File1" and index 9 gives "File10".
std::string RecentKey(std::size_t i) {
    return "File" + std::to_string(i + 1);
}

} // namespace

TPracticeSettings ReadPracticeSettings(const TIniFile& file) {
    TPracticeSettings s;
    s.PerSong = file.ReadBool(kPractice, "PerSong", s.PerSong);
    for (std::size_t i = 0; i < TPracticeSettings::kRecentCount; ++i) {
        // If File1 and File3 both hold the same path, only File1's copy is kept, so the list stays
        // unique and keeps the newer position.
        const std::optional<std::string> path = file.ReadString(kRecent, RecentKey(i));
        if (path && !path->empty() &&
            std::find(s.RecentFiles.begin(), s.RecentFiles.end(), *path) == s.RecentFiles.end())
            s.RecentFiles.push_back(*path);
    }
    // A missing key reads as an empty string, the same as no folder or format chosen.
    s.QueueFolder = file.ReadString(kQueue, "Folder").value_or("");
    s.QueueFormat = file.ReadString(kQueue, "Format").value_or("");
    return s;
}

void WritePracticeSettings(TIniFile& file, const TPracticeSettings& s) {
    // A key is written only once it differs from its default, or to replace what the file
    // holds: a user who never touches the practice tools keeps the file as it always was.
    const auto put = [&file](std::string_view section, const std::string& key,
                             std::string_view value, bool isDefault) {
        // Returns true without writing when the value is the default and the key is absent.
        // Otherwise it returns WriteString's result, so a default value does overwrite a key that
        // is already present.
        if (isDefault && !file.ReadString(section, key))
            return true;
        return file.WriteString(section, key, value);
    };
    // PerSong's default is on, so isDefault is the value itself, and only "0" is ever forced into
    // a file that lacks the key.
    put(kPractice, "PerSong", s.PerSong ? "1" : "0", s.PerSong);
    // A path the file cannot carry (a line break in a name) is left out; the slots close up.
    std::size_t slot = 0;
    for (const std::string& path : s.RecentFiles) {
        if (slot == TPracticeSettings::kRecentCount)
            break;
        if (file.WriteString(kRecent, RecentKey(slot), path))
            ++slot;
    }
    // After three paths, File4 to File10 are blanked where present and left absent otherwise.
    // Older entries therefore cannot survive a shorter list, and ReadPracticeSettings skips the
    // blanks.
    for (; slot < TPracticeSettings::kRecentCount; ++slot)
        put(kRecent, RecentKey(slot), "", true);
    // If the chosen folder cannot be written, the key is blanked rather than left holding an older
    // folder.
    if (!put(kQueue, "Folder", s.QueueFolder, s.QueueFolder.empty()))
        put(kQueue, "Folder", "", true);
    if (!put(kQueue, "Format", s.QueueFormat, s.QueueFormat.empty()))
        put(kQueue, "Format", "", true);
}

TPracticeSettings LoadPracticeSettings(const std::filesystem::path& path) {
    TIniFile file;
    // Any result but Loaded, a missing file included, gives the defaults.
    if (file.LoadFromFile(path) != TIniFile::TLoadResult::Loaded)
        return {};
    return ReadPracticeSettings(file);
}

bool SavePracticeSettings(const std::filesystem::path& path, const TPracticeSettings& settings,
                          std::string* reason) noexcept {
    try {
        TIniFile file;
        // A missing file is written fresh; an unreadable one is refused so that its other sections
        // are not lost.
        if (file.LoadFromFile(path) == TIniFile::TLoadResult::Unreadable) {
            if (reason)
                *reason = "the settings file cannot be read";
            return false;
        }
        WritePracticeSettings(file, settings);
        return file.SaveToFile(path, reason);
    } catch (const std::exception& failure) {
        if (reason)
            *reason = failure.what();
        return false;
    }
}

void AddRecentFile(std::vector<std::string>& recent, const std::string& path) {
    if (path.empty())
        return;
    // Removing the earlier copy first moves a reopened file to the top instead of listing it
    // twice. The resize drops the oldest entry once there are more than ten.
    recent.erase(std::remove(recent.begin(), recent.end(), path), recent.end());
    recent.insert(recent.begin(), path);
    if (recent.size() > TPracticeSettings::kRecentCount)
        recent.resize(TPracticeSettings::kRecentCount);
}

} // namespace corvanel
