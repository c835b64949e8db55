/*
 * Keeps per-song control settings in an INI store keyed by file content, bounded to the songs used
 * most recently. SongKeyOf names a song by the SHA-1 of its first MiB and its byte length. The
 * constructor reads a store only when its header section comes first; Recall and Remember work on
 * the in-memory map, and Save writes the whole map through a ".new" file renamed into place.
 * FClock is a use counter: each Remember stamps its song with the next value, and the lowest stamp
 * is evicted once the count passes FCapacity. Only rows in the "Parameters" section are stored or
 * applied.
 */
#include "controls/SongMemory.h"

#include "base/InstallPaths.h"
#include "controls/ControlRules.h"
#include "controls/IniFile.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace corvanel {

namespace {

// 1 << 20 bytes, one MiB: the most that is hashed.
constexpr qint64 kHashedBytes = 1 << 20;
// The first section names the file as ours; a store without it is not read.
constexpr std::string_view kHeader = "CorvanelSongs";
constexpr std::string_view kVersionKey = "Version";
constexpr std::string_view kUsedKey = "Used";
constexpr std::string_view kSettingsSection = "Parameters";

// Accepts exactly 40 lowercase hex digits, a dash at index 40, and at least one decimal digit
// after it, which is the shape SongKeyOf builds. Other section names are skipped on load and
// refused by Remember.
bool LooksLikeSongKey(std::string_view name) {
    const std::size_t dash = name.find('-');
    if (dash != 40 || name.size() <= dash + 1)
        return false;
    return std::all_of(name.begin(), name.begin() + 40,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }) &&
           std::all_of(name.begin() + 41, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::optional<std::string> SongKeyOf(const std::filesystem::path& file) {
    QFile in(QString::fromStdU16String(file.u16string()));
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = in.size();
    const QByteArray head = in.read(kHashedBytes);
    // A 300-byte file must give all 300 bytes and a 5 MiB file exactly 1 MiB. A short read gives
    // nullopt rather than a key built from partial data.
    if (head.size() != std::min(size, kHashedBytes))
        return std::nullopt;
    const QByteArray hash = QCryptographicHash::hash(head, QCryptographicHash::Sha1).toHex();
    // toHex gives lowercase digits, which is the form LooksLikeSongKey requires.
    return hash.toStdString() + "-" + std::to_string(size);
}

bool RememberedPerSong(const ControlRow& row) {
    return row.Section == kSettingsSection;
}

std::filesystem::path SongMemoryPath() {
    // An empty variable counts as unset.
    if (const char* overridden = std::getenv("CORVANEL_SONG_MEMORY"); overridden && *overridden)
        return overridden;
    const std::filesystem::path folder = UserDataFolder();
    // With no user data folder, the empty path is returned rather than a bare "songs.ini".
    return folder.empty() ? folder : folder / "songs.ini";
}

ControlValues WithSongSettings(const SongSettings& song, ControlValues c) {
    for (const ControlRow& row : ControlRows()) {
        const auto found = song.find(std::string(row.Key));
        // A key is applied only for a row that is remembered per song, even if the map holds other
        // keys.
        if (found != song.end() && RememberedPerSong(row))
            c[row.Id] = ControlFromSetting(row, found->second, c[row.Id]);
    }
    return c;
}

SongMemory::SongMemory(std::filesystem::path file, std::size_t capacity)
    : FFile(std::move(file)), FCapacity(std::max<std::size_t>(capacity, 1)) {
    // Written with a point whatever the user's number format, so a change of locale keeps it.
    TIniFile ini('.');
    switch (ini.LoadFromFile(FFile)) {
    case TIniFile::TLoadResult::Missing:
        return;
    case TIniFile::TLoadResult::Unreadable:
        // An unreadable store starts empty but is not set aside.
        FProblem = "the song memory cannot be read";
        return;
    case TIniFile::TLoadResult::TooLarge:
        // Far beyond what the bounded store writes: not ours.
        FProblem = "the song memory is too large to be Corvanel's; it starts empty";
        FSetAside = true;
        return;
    case TIniFile::TLoadResult::Loaded:
        break;
    }
    const std::vector<std::string> sections = ini.SectionNames();
    // The header must be the first section with Version 1; anything else is treated as foreign and
    // set aside.
    if (sections.empty() || sections.front() != kHeader ||
        ini.ReadInteger(kHeader, kVersionKey, 0) != 1) {
        FProblem = "the song memory is damaged or not Corvanel's; it starts empty";
        FSetAside = true;
        return;
    }
    // Starts at 1 to skip the header section.
    for (std::size_t i = 1; i < sections.size(); ++i) {
        const std::string& name = sections[i];
        if (!LooksLikeSongKey(name))
            continue;
        Song song;
        const double used = ini.ReadFloat(name, kUsedKey, 0.0);
        // The stamp is read as a float; a negative or NaN value gives 0, since NaN > 0 is false.
        song.Used = used > 0.0 ? static_cast<unsigned long long>(used) : 0;
        for (const ControlRow& row : ControlRows()) {
            if (!RememberedPerSong(row))
                continue;
            const std::optional<std::string> text = ini.ReadString(name, row.Key);
            if (!text)
                continue;
            // A value that does not parse as a number is dropped, leaving that control to keep its
            // value on recall.
            if (const std::optional<double> value = ini.ParseFloat(*text))
                song.Settings[std::string(row.Key)] = *value;
        }
        // The clock resumes above the highest stamp read, so the next Remember is the newest.
        FClock = std::max(FClock, song.Used);
        FSongs[name] = std::move(song);
    }
    // A store that grew by hand beyond its size keeps the songs used last.
    while (FSongs.size() > FCapacity)
        FSongs.erase(
            std::min_element(FSongs.begin(), FSongs.end(), [](const auto& a, const auto& b) {
                return a.second.Used < b.second.Used;
            }));
}

std::optional<SongSettings> SongMemory::Recall(const std::string& songKey) const {
    const auto found = FSongs.find(songKey);
    if (found == FSongs.end())
        return std::nullopt;
    return found->second.Settings;
}

void SongMemory::Remember(const std::string& songKey, const SongSettings& settings) {
    if (!LooksLikeSongKey(songKey))
        return;
    // operator[] creates a new song. For a known one, its stored keys stay and only the keys given
    // here are overwritten.
    Song& song = FSongs[songKey];
    // With FClock at 7, the song gets 8, unique and highest, so the eviction below never removes
    // it.
    song.Used = ++FClock;
    for (const ControlRow& row : ControlRows()) {
        const auto value = settings.find(std::string(row.Key));
        if (RememberedPerSong(row) && value != settings.end())
            song.Settings[value->first] = value->second;
    }
    while (FSongs.size() > FCapacity)
        FSongs.erase(
            std::min_element(FSongs.begin(), FSongs.end(), [](const auto& a, const auto& b) {
                return a.second.Used < b.second.Used;
            }));
}

bool SongMemory::Save(std::string* reason) noexcept {
    try {
        TIniFile ini('.');
        ini.WriteInteger(kHeader, kVersionKey, 1);
        // The header is written before any song section, which is what the constructor checks for.
        for (const auto& [name, song] : FSongs) {
            ini.WriteFloat(name, kUsedKey, static_cast<double>(song.Used));
            for (const auto& [key, value] : song.Settings)
                ini.WriteFloat(name, key, value);
        }
        std::error_code error;
        // Creates the folder when needed; its error code is not acted on here.
        if (!FFile.parent_path().empty())
            std::filesystem::create_directories(FFile.parent_path(), error);
        // The flag is cleared so that later saves in this session rename nothing.
        if (FSetAside) {
            std::filesystem::path bad = FFile;
            bad += ".bad";
            std::filesystem::rename(FFile, bad, error);
            FSetAside = false;
        }
        std::filesystem::path temporary = FFile;
        temporary += ".new";
        if (!ini.SaveToFile(temporary, reason))
            return false;
        // FFile is replaced only after the temporary file was written in full. On failure the
        // temporary file is removed and the old store stays.
        std::filesystem::rename(temporary, FFile, error);
        if (error) {
            if (reason)
                *reason = error.message();
            std::filesystem::remove(temporary, error);
            return false;
        }
        return true;
    } catch (const std::exception& failure) {
        if (reason)
            *reason = failure.what();
        return false;
    }
}

} // namespace corvanel
