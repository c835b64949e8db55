/*
 * Decides for each export target whether the encoder writes straight to it or to a hidden
 * temporary file beside it, then either moves that file onto the target or deletes it. The
 * constructor fixes both paths once, and WritePath, Written, Place and Discard all read them;
 * Temporary is just whether the two differ. Place and Discard mark the object done, and the
 * destructor deletes the temporary only when neither ran.
 */
#include "export/OutputPlacement.h"

#include "audio/include/StandardOutput.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanel {

namespace fs = std::filesystem;

namespace {

// The bytes go through u8string, so they are read as UTF-8 and not in the native narrow encoding.
fs::path PathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Written where it is: not an ordinary file, or not a file at all yet that could be one.
bool WrittenInPlace(const std::string& target) {
    if (target.empty() || target == "-" || target == audio::kStandardOutputPath)
        return true;
    // A target that does not exist yet gets false here, so a new file gets the temporary name. An
    // existing FIFO, device or directory is written in place.
    struct stat st {};
    if (::stat(PathOf(target).c_str(), &st) != 0)
        return false;
    return !S_ISREG(st.st_mode);
}

// Six characters that differ between runs, processes and calls.
std::string UniquePart() {
    // The counter sits in bits 48 and up and the process id in bits 32 and up, above the clock's
    // ticks. Two calls in one process therefore differ even within one tick.
    static std::atomic<unsigned> counter{0};
    const auto now = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    unsigned long long mix = now ^ (static_cast<unsigned long long>(::getpid()) << 32) ^
                             (static_cast<unsigned long long>(counter.fetch_add(1)) << 48);
    // The shifts and the multiply spread those high bits into the low ones, which is where the
    // base-36 digits below are taken from.
    mix ^= mix >> 29;
    mix *= 0xbf58476d1ce4e5b9ull;
    mix ^= mix >> 32;
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string part;
    // Lowest digit first. Six base-36 digits give 36^6 = 2,176,782,336 names.
    for (int i = 0; i < 6; ++i, mix /= 36)
        part += kDigits[mix % 36];
    return part;
}

// rename() that never replaces: RENAME_NOREPLACE, or a hard link where the file system lacks
// it. 0, or the errno.
int MoveWithoutReplacing(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL or ENOSYS means the kernel or file system lacks the flag, so the link fallback runs.
    // Any other error, EEXIST included, is returned as it is.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
#endif
    // link fails with EEXIST when the target exists, so it never replaces anything. Once it
    // succeeds, the temporary's own name is dropped.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

} // namespace

TOutputPlacement::TOutputPlacement(std::string target) : FTarget(std::move(target)) {
    if (WrittenInPlace(FTarget)) {
        FWritePath = FTarget;
        return;
    }
    const fs::path path = PathOf(FTarget);
    const fs::path name = path.filename();
    // For /music/song.flac this gives /music/.song.ab12cd.part.flac, with the extension still
    // last.
    const std::string temporary =
        "." + Utf8Of(name.stem()) + "." + UniquePart() + ".part" + Utf8Of(name.extension());
    FWritePath = Utf8Of(path.parent_path() / PathOf(temporary));
}

TOutputPlacement::~TOutputPlacement() {
    if (!FDone)
        Discard();
}

bool TOutputPlacement::Written() const {
    if (!Temporary())
        return true;
    struct stat st {};
    // An empty file counts as not written, as does a missing file or a directory.
    return ::stat(PathOf(FWritePath).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

TPlaceOutcome TOutputPlacement::Place(bool replace, std::string& reason) {
    // Set first, so even a failed placement leaves the destructor nothing to remove; the temporary
    // is unlinked below instead.
    FDone = true;
    if (!Temporary())
        return TPlaceOutcome::Placed;
    const fs::path from = PathOf(FWritePath), to = PathOf(FTarget);
    const int error = replace ? (::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno)
                              : MoveWithoutReplacing(from, to);
    if (error == 0)
        return TPlaceOutcome::Placed;
    ::unlink(from.c_str());
    if (error == EEXIST)
        return TPlaceOutcome::Exists;
    reason = std::generic_category().message(error);
    return TPlaceOutcome::Failed;
}

void TOutputPlacement::Discard() {
    FDone = true;
    if (Temporary())
        ::unlink(PathOf(FWritePath).c_str());
}

} // namespace corvanel
