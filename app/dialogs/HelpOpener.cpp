/*
 * Finds the HTML manual and hands addresses to the desktop's default handler.
 */
#include "app/dialogs/HelpOpener.h"

#include "base/InstallPaths.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

#include <filesystem>

namespace corvanel::dialogs {

void DesktopHelpOpener::Open(const QUrl& address) {
    QDesktopServices::openUrl(address);
}

QUrl ManualAddress() {
    // Beside the program in a build tree or a portable copy, in the data folder when installed.
    const QDir programFolder(QCoreApplication::applicationDirPath());
    const QString beside = programFolder.filePath(QStringLiteral("manual.html"));
    // The file is checked on each call, so the result follows a manual that is added or removed
    // while the program runs.
    if (QFileInfo::exists(beside))
        return QUrl::fromLocalFile(beside);
    const std::filesystem::path installed =
        InstalledDataFolder(std::filesystem::path(programFolder.path().toStdU16String())) /
        "manual.html";
    if (std::filesystem::exists(installed))
        return QUrl::fromLocalFile(QString::fromStdU16String(installed.u16string()));
    // When neither file exists, the path beside the program is still returned, so every branch
    // yields a local manual.html address.
    return QUrl::fromLocalFile(beside);
}

QUrl HomePageAddress() {
    // Returns the same local manual address, which the version dialog both shows and opens.
    return ManualAddress();
}

} // namespace corvanel::dialogs
