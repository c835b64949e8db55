#pragma once
// The file list of Qt's own file dialog in the interface's language: modification dates and
// sizes written the Japanese way whatever the system's locale, and the size, type and date
// columns wide enough for their texts. UI thread; before the dialog is shown.

class QFileDialog;

namespace corvanel::dialogs {

void DressFileList(QFileDialog& dialog);

} // namespace corvanel::dialogs
