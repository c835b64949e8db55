/*
 * Builds the queue dialog's list, folder, format and progress widgets. It keeps one result string
 * per listed file in FResults, matched by index to FileList. Export and abort clicks are only
 * passed on as ExportRequested and AbortRequested. A run is shown through StartRun, then
 * ShowResult and SetProgress as files finish, then EndRun. These enable and disable the buttons
 * and total the outcomes.
 */
#include "app/window/QueueDialog.h"

#include "batch/JobRunner.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

namespace corvanel::window {

QueueDialog::QueueDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("QueueDialog"));
    setWindowTitle(QStringLiteral("書き出しキュー"));
    resize(520, 360);

    FileList = new QListWidget(this);
    FileList->setObjectName(QStringLiteral("QueueFileList"));
    FileList->setToolTip(
        QStringLiteral("書き出すファイル。ウィンドウに複数のファイルをドロップすると"
                       "ここに並びます"));
    AddButton = new QPushButton(QStringLiteral("追加..."), this);
    AddButton->setToolTip(QStringLiteral("ファイルを選んでキューに加えます (複数選べます)"));
    ClearButton = new QPushButton(QStringLiteral("クリア"), this);
    ClearButton->setToolTip(QStringLiteral("キューを空にします"));

    FolderEdit = new QLineEdit(this);
    FolderEdit->setPlaceholderText(QStringLiteral("(空欄: 元のファイルと同じフォルダ)"));
    FolderEdit->setToolTip(QStringLiteral("書き出し先のフォルダ。空欄なら元のファイルの隣に"
                                          "「名前_vr.拡張子」で書き出します"));
    FolderButton = new QPushButton(QStringLiteral("参照..."), this);
    FormatBox = new QComboBox(this);
    FormatBox->setToolTip(QStringLiteral("書き出す形式"));

    ExportButton = new QPushButton(QStringLiteral("すべて書き出す"), this);
    ExportButton->setToolTip(QStringLiteral("今の設定ですべてのファイルを書き出します (曲ごとの"
                                            "記憶がオンなら各曲の設定で)"));
    AbortButton = new QPushButton(QStringLiteral("中止"), this);
    AbortButton->setEnabled(false);
    Progress = new QProgressBar(this);
    // A range of 0..1000 gives tenths of a percent, which is why SetProgress multiplies by 10.
    Progress->setRange(0, 1000);
    Progress->setTextVisible(false);
    Summary = new QLabel(this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(FileList, 0, 0, 1, 4);
    grid->addWidget(AddButton, 1, 2);
    grid->addWidget(ClearButton, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("書き出し先"), this), 2, 0);
    grid->addWidget(FolderEdit, 2, 1, 1, 2);
    grid->addWidget(FolderButton, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("形式"), this), 3, 0);
    grid->addWidget(FormatBox, 3, 1);
    grid->addWidget(Progress, 4, 0, 1, 2);
    grid->addWidget(ExportButton, 4, 2);
    grid->addWidget(AbortButton, 4, 3);
    grid->addWidget(Summary, 5, 0, 1, 4);
    grid->setColumnStretch(1, 1);

    connect(AddButton, &QPushButton::clicked, this, [this] {
        // A cancelled file dialog gives an empty list, which adds nothing.
        AddFiles(QFileDialog::getOpenFileNames(this, QStringLiteral("キューに加えるファイル")));
    });
    connect(ClearButton, &QPushButton::clicked, this, [this] {
        // The list and FResults are cleared together so their indices keep matching.
        FileList->clear();
        FResults.clear();
        Summary->clear();
        Progress->setValue(0);
    });
    connect(FolderButton, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(
            this, QStringLiteral("書き出し先のフォルダ"), FolderEdit->text());
        // An empty string means the dialog was cancelled, so the old folder stays.
        if (!folder.isEmpty())
            FolderEdit->setText(folder);
    });
    connect(ExportButton, &QPushButton::clicked, this, &QueueDialog::ExportRequested);
    connect(AbortButton, &QPushButton::clicked, this, &QueueDialog::AbortRequested);
}

void QueueDialog::AddFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        // Empty paths and ones already listed are skipped. Files() is rebuilt for each path after
        // the previous item was added, so a path repeated within paths itself is also caught.
        if (path.isEmpty() || Files().contains(path))
            continue;
        auto* item = new QListWidgetItem(path, FileList);
        item->setData(Qt::UserRole, path);
        // One empty result per new item keeps FResults the same length as the list.
        FResults << QString();
    }
    // Adding files wipes all earlier results, so old outcomes are not shown beside a changed
    // queue.
    for (QString& result : FResults)
        result.clear();
    for (int i = 0; i < FileList->count(); ++i)
        ShowItem(i);
}

QStringList QueueDialog::Files() const {
    QStringList files;
    for (int i = 0; i < FileList->count(); ++i)
        files << FileList->item(i)->data(Qt::UserRole).toString();
    return files;
}

void QueueDialog::ShowItem(int index) {
    QListWidgetItem* item = FileList->item(index);
    // The path lives in the item's data; its text carries the result too.
    const QString path = item->data(Qt::UserRole).toString();
    // value() gives an empty string for an index with no entry, and then only the path is shown.
    const QString result = FResults.value(index);
    item->setText(result.isEmpty() ? path : path + QStringLiteral("\n    ") + result);
}

void QueueDialog::SetFormats(const QStringList& formats, const QString& chosen) {
    FormatBox->clear();
    FormatBox->addItems(formats);
    // An empty choice, or one not in the list, falls back to wav. If wav is missing too, findText
    // gives -1 and the box shows no selection.
    const int at = FormatBox->findText(chosen.isEmpty() ? QStringLiteral("wav") : chosen);
    FormatBox->setCurrentIndex(at >= 0 ? at : FormatBox->findText(QStringLiteral("wav")));
}

QString QueueDialog::Format() const {
    return FormatBox->currentText();
}

QString QueueDialog::Folder() const {
    // Trimmed, so a folder of only spaces counts as empty.
    return FolderEdit->text().trimmed();
}

void QueueDialog::SetFolder(const QString& folder) {
    FolderEdit->setText(folder);
}

void QueueDialog::StartRun() {
    // Clears the results of a previous run and redraws every item as its bare path.
    for (QString& result : FResults)
        result.clear();
    for (int i = 0; i < FileList->count(); ++i)
        ShowItem(i);
    // Counters are reset here and totalled by ShowResult for EndRun.
    FWritten = FFailed = FStopped = 0;
    Summary->setText(QStringLiteral("書き出しています..."));
    Progress->setValue(0);
    ExportButton->setEnabled(false);
    // Adding and clearing are blocked during a run, so the list indices keep matching the indices
    // the run reports.
    AddButton->setEnabled(false);
    ClearButton->setEnabled(false);
    AbortButton->setEnabled(true);
}

void QueueDialog::ShowResult(int index, int outcome, const QString& message,
                             const QString& output) {
    // An index outside FResults is ignored and changes no counter.
    if (index < 0 || index >= FResults.size())
        return;
    // Aborted and not-started files both count as stopped. An outcome value outside these four
    // changes no counter or text, but the item is still redrawn.
    switch (static_cast<TJobOutcome>(outcome)) {
    case TJobOutcome::Written:
        ++FWritten;
        // The path shown comes from the caller's output argument; message is not used for a
        // written file.
        FResults[index] = QStringLiteral("書き出しました → ") + output;
        break;
    case TJobOutcome::Failed:
        ++FFailed;
        FResults[index] = QStringLiteral("失敗: ") + message;
        break;
    case TJobOutcome::Aborted:
    case TJobOutcome::NotStarted:
        ++FStopped;
        FResults[index] = QStringLiteral("中止: ") + message;
        break;
    }
    ShowItem(index);
}

void QueueDialog::SetProgress(double percent) {
    // Rounded to the bar's tenths: 37.5 percent gives 375.5, which truncates to 375.
    Progress->setValue(static_cast<int>(percent * 10.0 + 0.5));
}

void QueueDialog::EndRun() {
    QString text = QStringLiteral("書き出し %1 件、失敗 %2 件").arg(FWritten).arg(FFailed);
    if (FStopped > 0)
        text += QStringLiteral("、中止 %1 件").arg(FStopped);
    Summary->setText(text);
    // The bar is filled only when nothing failed or stopped; otherwise it stays where the last
    // SetProgress left it.
    if (FFailed == 0 && FStopped == 0)
        Progress->setValue(Progress->maximum());
    ExportButton->setEnabled(true);
    AddButton->setEnabled(true);
    ClearButton->setEnabled(true);
    AbortButton->setEnabled(false);
}

} // namespace corvanel::window
