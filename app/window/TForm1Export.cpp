// The output choice and the export run.
#include "app/window/TForm1.h"

#include "app/widgets/BusyIndicator.h"
#include "app/widgets/Decorations.h"
#include "app/widgets/FloatTrackBar.h"
#include "app/widgets/PictureButton.h"
#include "app/widgets/ToggleSwitch.h"
#include "app/dialogs/UiPrompts.h"

#include "export/ExportRun.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>
#include <utility>

using namespace corvanel;
using corvanel::dialogs::SaveFileRequest;

namespace {

QString Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The window's side of a run: the overlay, the progress bar, the event pump and the boxes.
class FormExportView final : public TExportView {
  public:
    explicit FormExportView(TForm1& form) : F(form) {}

    void ShowWritingView(bool shown) override {
        if (shown) {
            // Keys would otherwise reach a covered control, such as the position bar.
            FFocus = QApplication::focusWidget();
            F.WritingView->raise();
            F.WritingView->show();
            F.CornerButton1->setFocus(Qt::OtherFocusReason);
        } else {
            F.WritingView->hide();
            if (FFocus)
                FFocus->setFocus(Qt::OtherFocusReason);
        }
        F.AniIndicator1->setEnabled(shown);
    }

    void SetProgress(double percent) override {
        F.ProgressBar1->setValue(static_cast<int>(std::nearbyint(std::clamp(percent, 0.0, 100.0))));
    }

    void ProcessEvents() override { QCoreApplication::processEvents(); }

    void RewindPosition() override {
        if (F.TrackPosition->Value() != 0.0f)
            F.TrackPosition->SetValue(0.0f); // Changed() runs TrackPositionChange
        else
            F.TrackPositionChange(F.TrackPosition);
    }

    // On the way out nobody is there to press OK: the outcome goes to standard error.
    void ShowInformation(const std::string& text) override {
        if (!Reported(text))
            F.Prompts().Inform(Text(text));
    }
    void ShowWarning(const std::string& text) override {
        if (!Reported(text))
            F.Prompts().Warn(Text(text));
    }
    void ShowError(const std::string& text) override {
        if (!Reported(text))
            F.Prompts().Error(Text(text));
    }

  private:
    bool Reported(const std::string& text) const {
        if (!F.QuitAfterExport())
            return false;
        std::cerr << "corvanel: " << text << '\n';
        return true;
    }

    TForm1& F;
    QPointer<QWidget> FFocus;
};

// The question before an export writes over a file that is already there.
constexpr std::string_view kOverwriteQuestion = "「%1」は既にあります。上書きしますか？";

bool IsExistingFile(const std::string& utf8) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::u8string(utf8.begin(), utf8.end()), error);
}

} // namespace

std::filesystem::path TForm1::ProgramFolder() const {
    if (!FProgramFolder.empty())
        return FProgramFolder;
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String());
}

std::optional<std::string> TForm1::ChooseOutput() {
    const TSaveDialog dialog =
        [this](const TSaveDialogRequest& request) -> std::optional<std::string> {
        SaveFileRequest shown;
        shown.filter = Text(request.Filter);
        shown.fileName = Text(request.FileName);
        shown.folder = Text(request.Folder);
        shown.defaultExtension = Text(request.DefaultExt);
        // The dialog asks before an existing file is overwritten.
        const QString chosen = Prompts().SaveFile(shown);
        if (chosen.isEmpty())
            return std::nullopt;
        FOverwriteAgreed = true;
        return chosen.toStdString();
    };
    std::optional<std::string> chosen =
        corvanel::ChooseOutput(FExportState, ProgramFolder(), Edit1->text().toStdString(), dialog);
    Edit2->setText(Text(FExportState.Edit2));
    return chosen;
}

void TForm1::Button2Click(QObject*) {
    if (ExportRunning())
        return;
    ChooseOutput();
}

void TForm1::Button5Click(QObject*) {
    if (ExportRunning())
        return;
    // The output check: with none chosen yet the save dialog asks; a cancel ends here.
    if (FExportState.Edit2.empty() && !ChooseOutput())
        return;
    // The quality level is the one shown when the run starts.
    FExportState.QualitySelecter = QualitySelecter->currentIndex();
    ExportRequest request;
    request.Source.Path = Edit1->text().toStdString();
    request.Source.Volume = VolumeBar->Value();
    request.Output = FExportState;

    // The save dialog asks for itself (also when it opens for this run); a name chosen for an
    // earlier export is asked about now, and a file that appears under it during the run is
    // not written over.
    TExportOptions options;
    options.ReplaceExisting = std::exchange(FOverwriteAgreed, false);
    if (!options.ReplaceExisting && IsExistingFile(FExportState.Edit2)) {
        const QString question = Text(std::string(kOverwriteQuestion)).arg(Edit2->text());
        if (Prompts().Ask(question, dialogs::PromptIcon::Question) != dialogs::PromptAnswer::Yes)
            return;
        options.ReplaceExisting = true;
    }

    FormExportView view(*this);
    TExportRun run(Chain(), view, _AbortFlag, options);
    struct Running {
        TForm1& form;
        ~Running() { form.FExportRun = nullptr; }
    } running{*this};
    FExportRun = &run;
    run.Run(request);
    FExportRun = nullptr;
    FOverwriteAgreed = false;

    if (FCloseAfterExport) {
        FCloseAfterExport = false;
        close();
    }
}

void TForm1::CornerButton1Click(QObject*) {
    _AbortFlag = true;
}

void TForm1::DeferCloseUntilExportEnds(QCloseEvent* event) {
    FCloseAfterExport = true;
    CornerButton1Click(this);
    event->ignore();
}
