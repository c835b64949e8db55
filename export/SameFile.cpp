/*
 * Compares paths by device and inode through std::filesystem::equivalent first. Only when that
 * says no or fails does it compare their weakly canonical forms, so a target not yet created still
 * matches a source written differently.
 */
#include "export/SameFile.h"

#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>

namespace corvanel {

namespace fs = std::filesystem;

namespace {

fs::path Utf8Path(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

} // namespace

bool SameFile(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty())
        return false;
    const fs::path pa = Utf8Path(a), pb = Utf8Path(b);
    std::error_code ec;
    // Device and inode; fails harmlessly when either does not exist.
    if (fs::equivalent(pa, pb, ec) && !ec)
        return true;
    ec.clear();
    // For example, out/../a.wav and a.wav reduce to the same absolute path even when neither
    // exists.
    const fs::path ca = fs::weakly_canonical(pa, ec);
    if (ec)
        return false;
    const fs::path cb = fs::weakly_canonical(pb, ec);
    return !ec && ca == cb;
}

bool SameFileAsDescriptor(std::string_view path, int fd) {
    struct stat named {
    }, open{};
    // stat follows symbolic links, so a link to the open file matches it.
    return !path.empty() && ::stat(std::string(path).c_str(), &named) == 0 &&
           ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

} // namespace corvanel
