#pragma once
// Per-song memory: the settings a song was last played with, found again when the same song is
// opened (renamed or moved too). A song is known by a hash of its first megabyte and its
// length in bytes. The store is a small INI file of one section per song, its keys the
// settings keys of the controls table's rows in "Parameters" (so a new row is remembered with
// no change here), values in the settings file's units (controls/Settings.h). It keeps the
// songs used last, at most `capacity` of them.
//
// A store that is not one of ours (damaged, truncated, another program's) is never fatal:
// Problem() says so, the store starts empty, and the next save sets the old file aside as
// "<name>.bad" rather than overwrite it.
//
// Threads: one object per thread; UI thread in the window, the batch's main thread in the CLI.
#include "controls/ControlTable.h"
#include "controls/ControlValues.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace corvanel {

// Settings key -> value in the file's units.
using SongSettings = std::map<std::string, double>;

// "<sha-1 of the first MiB in hex>-<length>"; nullopt when the file cannot be read.
std::optional<std::string> SongKeyOf(const std::filesystem::path& file);

// Whether a control's value belongs to the song (key, tempo and the reduction) rather than to
// the listener (the volume).
bool RememberedPerSong(const ControlRow& row);

// $CORVANEL_SONG_MEMORY when set, else <user data folder>/songs.ini; empty when unknown.
std::filesystem::path SongMemoryPath();

// The controls with a song's remembered values put in, each limited as its control limits it;
// a control the song has no value for keeps its value in `controls`.
ControlValues WithSongSettings(const SongSettings& song, ControlValues controls);

class SongMemory {
  public:
    static constexpr std::size_t kDefaultCapacity = 500;

    // Reads the store; a missing file is an empty store.
    explicit SongMemory(std::filesystem::path file, std::size_t capacity = kDefaultCapacity);

    // Empty unless the store could not be read as one.
    const std::string& Problem() const { return FProblem; }

    // Only the remembered keys that read as numbers.
    std::optional<SongSettings> Recall(const std::string& songKey) const;
    // Makes the song the one used last; the one used longest ago goes when the store is full.
    void Remember(const std::string& songKey, const SongSettings& settings);
    std::size_t Count() const { return FSongs.size(); }

    // Writes the whole store through a temporary file, so a crash leaves the old one whole.
    // False with a reason when it cannot be written; never throws.
    bool Save(std::string* reason = nullptr) noexcept;

  private:
    struct Song {
        SongSettings Settings;
        unsigned long long Used = 0;
    };
    std::filesystem::path FFile;
    std::size_t FCapacity;
    std::map<std::string, Song> FSongs;
    unsigned long long FClock = 0;
    std::string FProblem;
    bool FSetAside = false; // the file on disk is not ours: keep it as .bad before writing
};

} // namespace corvanel
