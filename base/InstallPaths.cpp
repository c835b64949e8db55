/*
 * Finds the per-user configuration and data folders from the XDG and HOME environment variables.
 * The installed data folder is worked out from the program's own folder, which also tells an
 * install from a build tree.
 */
#include "base/InstallPaths.h"

#include <cstdlib>
#include <system_error>

namespace corvanel {

namespace {

std::filesystem::path EnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable gives an empty path, which is not absolute, so callers fall through to the
    // next choice.
    return value ? std::filesystem::path(value) : std::filesystem::path();
}

} // namespace

std::filesystem::path UserConfigFolder() {
    const std::filesystem::path xdg = EnvironmentPath("XDG_CONFIG_HOME");
    if (xdg.is_absolute())
        return xdg / "corvanel";
    const std::filesystem::path home = EnvironmentPath("HOME");
    if (home.is_absolute())
        return home / ".config" / "corvanel";
    // Empty when neither variable holds an absolute path; callers must check for it.
    return {};
}

std::filesystem::path UserDataFolder() {
    const std::filesystem::path xdg = EnvironmentPath("XDG_DATA_HOME");
    if (xdg.is_absolute())
        return xdg / "corvanel";
    const std::filesystem::path home = EnvironmentPath("HOME");
    if (home.is_absolute())
        return home / ".local" / "share" / "corvanel";
    return {};
}

std::filesystem::path InstalledDataFolder(const std::filesystem::path& executableFolder) {
    // The join is purely lexical: lexically_normal folds the ".." steps without touching the disk
    // or resolving links.
    return (executableFolder / CORVANEL_BIN_TO_DATA).lexically_normal();
}

bool IsInstalledProgram(const std::filesystem::path& executableFolder) {
    std::error_code error;
    // The error_code overload turns a missing or inaccessible folder into false instead of an
    // exception.
    return std::filesystem::is_directory(InstalledDataFolder(executableFolder), error);
}

} // namespace corvanel
