// The file dialogs' list under a locale that is not Japanese: dates and sizes in the
// interface's language, and no column cut short.
#include "app/dialogs/FileListLook.h"
#include "tests/app_dialogs/DialogTestSupport.h"
#include "tests/support/TempFolder.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace corvanel::dialogs {
namespace {

TEST(FileListLook, DatesAndSizesInJapaneseAndEveryColumnWholeUnderAnEnglishLocale) {
    test::TestApp();
    // The default locale is saved here and restored at the end, because setDefault changes it for
    // the whole process.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    corvanel::test::TempFolder folder;
    const std::string name = "a song with a rather long name.wav";
    // 10.5 MiB of data, so the size column shows a fractional size rather than a whole number of
    // units.
    std::ofstream(folder / name) << std::string(10 * 1024 * 1024 + 512 * 1024, 'x');
    const QString path = QString::fromStdString((folder / name).string());

    QFileDialog dialog(nullptr, QString(), QString::fromStdString(folder.Path().string()));
    // Uses Qt's own dialog rather than the native one, so its tree view exists and can be found by
    // object name.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    DressFileList(dialog);
    dialog.show();
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(list, nullptr);
    QModelIndex row;
    // The dialog's model fills in asynchronously, so this polls for up to five seconds until the
    // folder's single file has a row.
    QTRY_VERIFY_WITH_TIMEOUT((row = list->model()->index(0, 0, list->rootIndex())).isValid(), 5000);
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    const auto text = [&](int column) {
        return list->model()->index(row.row(), column, list->rootIndex()).data().toString();
    };

    EXPECT_EQ(
        text(3).toStdString(),
        japanese.toString(QFileInfo(path).lastModified(), QLocale::ShortFormat).toStdString());
    EXPECT_EQ(text(1).toStdString(),
              japanese.formattedDataSize(QFileInfo(path).size()).toStdString());
    // Columns 1 to 3 hold size, type and date, and each must be wider than its text's drawn width.
    for (int column = 1; column < 4; ++column)
        EXPECT_GT(list->columnWidth(column), list->fontMetrics().horizontalAdvance(text(column)))
            << "column " << column << " cut: " << text(column).toStdString();
    QLocale::setDefault(previous);
}

} // namespace
} // namespace corvanel::dialogs
