/*
 * Implements UiPrompts with real Qt message boxes and file dialogs. Every box goes through
 * ShowBox, which puts the program's title in the caption. Both file dialogs go through ChosenFile,
 * which dresses the file list and the drop-downs before running the dialog. The owner window is
 * looked up again on each call, and pipe-separated filters are converted by QtFileFilters.
 */
#include "app/dialogs/UiPrompts.h"

#include "app/dialogs/FileListLook.h"
#include "app/dialogs/ProgramVersion.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace corvanel::dialogs {

namespace {

QMessageBox::Icon BoxIcon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Error:
        return QMessageBox::Critical;
    }
    // Reached only for a value outside the enum.
    return QMessageBox::NoIcon;
}

int ShowBox(QWidget* owner, QMessageBox::Icon icon, const QString& text,
            QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, QString::fromUtf8(kProgramTitle), text, buttons, owner);
    // With standard buttons, exec returns the StandardButton that was pressed, and Ask compares
    // that value against Yes and No.
    return box.exec();
}

// Runs the dialog with its lists styled like the window's; the chosen file, or empty.
QString ChosenFile(QFileDialog& dialog, const std::function<void(QComboBox*)>& listLook) {
    DressFileList(dialog);
    if (listLook) {
        // Every QComboBox the dialog holds gets the caller's look.
        for (QComboBox* list : dialog.findChildren<QComboBox*>())
            listLook(list);
    }
    // A cancelled dialog and an accepted dialog with nothing selected both give an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

MessageBoxPrompts::MessageBoxPrompts(QWidget* owner, std::function<void(QComboBox*)> listLook)
    : FOwner(owner), FListLook(std::move(listLook)) {}

QWidget* MessageBoxPrompts::Owner() const {
    // The owner is evaluated per call, so a null FOwner follows whichever window is active at that
    // moment. When no window is active, the box has no parent.
    return FOwner ? FOwner : QApplication::activeWindow();
}

PromptAnswer MessageBoxPrompts::Ask(const QString& question, PromptIcon icon) {
    switch (ShowBox(Owner(), BoxIcon(icon), question, QMessageBox::Yes | QMessageBox::No)) {
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    default:
        // Any other result, such as a box closed without pressing Yes or No.
        return PromptAnswer::Other;
    }
}

void MessageBoxPrompts::Inform(const QString& text) {
    ShowBox(Owner(), QMessageBox::Information, text, QMessageBox::Ok);
}

void MessageBoxPrompts::Warn(const QString& text) {
    ShowBox(Owner(), QMessageBox::Warning, text, QMessageBox::Ok);
}

void MessageBoxPrompts::Error(const QString& text) {
    ShowBox(Owner(), QMessageBox::Critical, text, QMessageBox::Ok);
}

void MessageBoxPrompts::ShowFailure(const QString& message) {
    // FOwner is ignored here: the box always goes over whichever window is active.
    ShowBox(QApplication::activeWindow(), QMessageBox::Critical, message, QMessageBox::Ok);
}

QString MessageBoxPrompts::OpenFile(const QString& filter) {
    QFileDialog dialog(Owner());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // In ExistingFile mode the dialog accepts only a single file that already exists.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(QtFileFilters(filter));
    return ChosenFile(dialog, FListLook);
}

QString MessageBoxPrompts::SaveFile(const SaveFileRequest& request) {
    QFileDialog dialog(Owner());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(QtFileFilters(request.filter));
    QString suffix = request.defaultExtension;
    // setDefaultSuffix expects no leading dot, so ".wav" becomes "wav".
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    // An empty folder leaves the dialog's own starting directory in place.
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
    dialog.selectFile(request.fileName);
    dialog.setSizeGripEnabled(true);
    return ChosenFile(dialog, FListLook);
}

QStringList QtFileFilters(const QString& pipeFilter) {
    QStringList result;
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    // The loop steps over text and pattern pairs. A final piece without a partner, such as the
    // empty piece after a trailing "|", is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString text = parts[i].trimmed();
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            pattern = pattern.trimmed();
        // Removes patterns that contained only spaces before they were trimmed.
        patterns.removeAll(QString());
        if (text.isEmpty() && patterns.isEmpty())
            continue;
        // Example: "Wave (*.wav)|*.wav|MP3|*.mp3;*.mp2" gives "Wave (*.wav)" unchanged and "MP3
        // (*.mp3 *.mp2)". An empty text with "*.wav" gives "*.wav (*.wav)".
        const QString joined = patterns.join(QLatin1Char(' '));
        const QString shown = text.isEmpty() ? joined : text;
        // Qt reads the patterns from the last parenthesised group of the entry.
        if (!joined.isEmpty() &&
            !shown.endsWith(QStringLiteral("(") + joined + QStringLiteral(")")))
            result << shown + QStringLiteral(" (") + joined + QStringLiteral(")");
        else
            result << shown;
    }
    return result;
}

} // namespace corvanel::dialogs
