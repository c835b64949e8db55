#pragma once
// QueueDialog: the window's queue, "書き出しキュー": the files listed (dropped together on the
// window or added here), where their outputs go (a folder, or beside each file) and in which
// format, one button that writes them all, overall progress, abort, and each file's result
// beside it. It shows and collects; the window runs the batch. UI thread only.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace corvanel::window {

class QueueDialog : public QDialog {
    Q_OBJECT
  public:
    explicit QueueDialog(QWidget* parent = nullptr);

    // Files not yet listed are added at the end; their results are cleared.
    void AddFiles(const QStringList& paths);
    QStringList Files() const;

    // formats: extensions without their dot; chosen is selected when listed, else "wav".
    void SetFormats(const QStringList& formats, const QString& chosen);
    QString Format() const;
    QString Folder() const;
    void SetFolder(const QString& folder);

    // Clears every file's result, the progress and the summary.
    void StartRun();
    // outcome: a TJobOutcome as an int; output: the file written (or meant to be).
    void ShowResult(int index, int outcome, const QString& message, const QString& output);
    void SetProgress(double percent);
    void EndRun();
    // Results shown so far, one per listed file ("" while none).
    QStringList Results() const { return FResults; }

    QListWidget* FileList = nullptr;
    QLineEdit* FolderEdit = nullptr;
    QPushButton* FolderButton = nullptr;
    QComboBox* FormatBox = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* ClearButton = nullptr;
    QPushButton* ExportButton = nullptr;
    QPushButton* AbortButton = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* Summary = nullptr;

  signals:
    void ExportRequested();
    void AbortRequested();

  private:
    void ShowItem(int index);
    QStringList FResults;
    int FWritten = 0, FFailed = 0, FStopped = 0;
};

} // namespace corvanel::window
