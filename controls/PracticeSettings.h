#pragma once
// The settings of the practice tools, kept in the settings file beside the controls' values in
// sections of their own: [Practice] PerSong (the per-song memory, on unless "0"), [Recent]
// File1..File10 (newest first), [Queue] Folder and Format (the queue's output folder and
// extension without its dot). A file without these keys gives the defaults: memory on, no
// recent files, no folder or format chosen. Paths are UTF-8.
//
// Threads: UI thread (plain functions; nothing shared).
#include "controls/IniFile.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace corvanel {

struct TPracticeSettings {
    static constexpr std::size_t kRecentCount = 10;

    bool PerSong = true;
    std::vector<std::string> RecentFiles; // newest first, at most kRecentCount
    std::string QueueFolder;
    std::string QueueFormat;

    bool operator==(const TPracticeSettings&) const = default;
};

TPracticeSettings ReadPracticeSettings(const TIniFile& file);
// Replaces the practice keys; every other section and key stays.
void WritePracticeSettings(TIniFile& file, const TPracticeSettings& settings);

// Defaults when the file is missing or cannot be read.
TPracticeSettings LoadPracticeSettings(const std::filesystem::path& file);
// Rewrites the file with the practice keys changed, keeping the rest. False with a reason when
// it cannot be read back or written; never throws.
bool SavePracticeSettings(const std::filesystem::path& file, const TPracticeSettings& settings,
                          std::string* reason = nullptr) noexcept;

// `path` becomes the newest entry: an older copy of it leaves the list, and the list keeps
// its newest kRecentCount entries. An empty path changes nothing.
void AddRecentFile(std::vector<std::string>& recent, const std::string& path);

} // namespace corvanel
