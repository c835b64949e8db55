// The recent files (a drop-down at the end of the path box) and files handed over by another
// start of the program.
#include "app/window/TForm1.h"

#include "app/widgets/Artwork.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>

using namespace corvanel;

// The menu is created once here and refilled later by FillRecentMenu; the chevron is a trailing
// action inside the path box, drawn at the window's device pixel ratio.
void TForm1::BuildRecentFiles() {
    RecentMenu = new QMenu(this);
    RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
    QAction* drop = Edit1->addAction(QIcon(window::RenderArt(QStringLiteral(":/art/chevron.svg"),
                                                             QSize(12, 12), devicePixelRatioF())),
                                     QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("RecentFilesAction"));
    drop->setToolTip(QStringLiteral("最近開いたファイル"));
    connect(drop, &QAction::triggered, this, [this] {
        // Nothing opens while an export runs; otherwise the menu opens below the box with its
        // right edge at the box's right end: the bottom-right corner in screen coordinates minus
        // the menu's preferred width.
        if (!ExportRunning())
            RecentMenu->popup(Edit1->mapToGlobal(QPoint(Edit1->width(), Edit1->height())) -
                              QPoint(RecentMenu->sizeHint().width(), 0));
    });
    FillRecentMenu();
}

void TForm1::FillRecentMenu() {
    // Cleared first because SourceChosen calls this again after each added file; without it the
    // entries would pile up.
    RecentMenu->clear();
    for (const QString& path : RecentFiles()) {
        QAction* item = RecentMenu->addAction(path);
        // Each item captures its own path by value, and the export check is made again at click
        // time because an export may start after the menu was filled.
        connect(item, &QAction::triggered, this, [this, path] {
            if (!ExportRunning())
                ChooseSourcePath(path);
        });
    }
    // An empty list gets one disabled placeholder, so the drop-down never opens blank.
    if (RecentMenu->isEmpty())
        RecentMenu->addAction(QStringLiteral("(まだありません)"))->setEnabled(false);
}

QStringList TForm1::RecentFiles() const {
    QStringList list;
    for (const std::string& path : FPractice.RecentFiles)
        list << QString::fromStdString(path);
    return list;
}

void TForm1::SourceChosen(const QString& path) {
    LoopSongChosen(path);
    // A mistyped path is not worth offering again.
    if (!QFileInfo(path).isFile())
        return;
    // The stored list is updated first and the menu rebuilt from it, so the new file shows at
    // once; SongChosen then restores the song's settings.
    AddRecentFile(FPractice.RecentFiles, path.toStdString());
    FillRecentMenu();
    SongChosen(path);
}

void TForm1::OpenHandedFile(const QString& path) {
    // The file is opened only when the path is not empty, no export runs and FChain exists; the
    // window is brought forward in every case, also for a start with no file.
    if (!path.isEmpty() && !ExportRunning() && FChain)
        ChooseSourcePath(path);
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}
