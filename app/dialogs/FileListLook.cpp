/*
 * Gives Qt's own file dialog Japanese-style date and size texts and columns fitted to their
 * contents. JapaneseFileTexts sits as an identity proxy between the dialog's file system model and
 * its views and rewrites only the display text of the size and date columns. DressFileList
 * installs the proxy and sets the column widths, so it must run before the dialog is shown.
 */
#include "app/dialogs/FileListLook.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTreeView>

namespace corvanel::dialogs {

namespace {

// The columns of Qt's file system model.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

// Qt writes these two with the system's locale, which need not be Japanese.
class JapaneseFileTexts final : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Any other source model, role or column passes through unchanged, and so do directories in
    // the size column, which keep Qt's own text.
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files == nullptr || role != Qt::DisplayRole)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale japanese(QLocale::Japanese, QLocale::Japan);
        if (index.column() == kDateColumn)
            return japanese.toString(files->lastModified(source), QLocale::ShortFormat);
        if (index.column() == kSizeColumn && !files->isDir(source))
            return japanese.formattedDataSize(files->size(source));
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

void DressFileList(QFileDialog& dialog) {
    // The proxy is parented to the dialog, so it is deleted together with the dialog.
    dialog.setProxyModel(new JapaneseFileTexts(&dialog));
    // The list is found by its object name. When the dialog has no such child, only the window
    // size below is applied.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        // The name column takes all spare width and the other columns fit their text. Stretching
        // of the last section is turned off so that it does not take that spare width instead.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // Room for a name beside the three fitted columns.
    dialog.resize(dialog.size().expandedTo(QSize(760, 440)));
}

} // namespace corvanel::dialogs
