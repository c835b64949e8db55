// The queue: several files dropped together (or added in the queue's window) are listed and
// written as a batch with the window's settings, or each song's own with the per-song memory.
#include "app/window/TForm1.h"

#include "app/window/ExportQueue.h"
#include "app/window/QueueDialog.h"
#include "app/widgets/FloatTrackBar.h"
#include "app/widgets/ToggleSwitch.h"
#include "app/dialogs/UiPrompts.h"
#include "batch/BatchPlan.h"
#include "controls/SongMemory.h"
#include "export/OutputChoice.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <system_error>

using namespace corvanel;
using corvanel::window::QueueDialog;

namespace {

// Qt's toStdString yields UTF-8. Building the path from a u8string keeps non-ASCII names intact,
// where a plain std::string would be read in the native narrow encoding.
std::filesystem::path FromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace

void TForm1::BuildQueue() {
    QueueButton = new QPushButton(QStringLiteral("キュー"), this);
    QueueButton->setObjectName(QStringLiteral("QueueButton"));
    QueueButton->setGeometry(352, 32, 57, 22);
    QueueButton->setToolTip(QStringLiteral("書き出しキュー: 複数のファイルをまとめて書き出します"));
    QueueButton->setFocusPolicy(Qt::NoFocus);
    Queue = new QueueDialog(this);
    FQueueRun = new window::ExportQueue(this);
    FQueueTimer = new QTimer(this);
    // While a run is on, the dialog's progress is polled ten times a second. QueueExportClick
    // starts the timer; Done or StopQueue stops it.
    FQueueTimer->setInterval(100);

    // The button opens the dialog without adding any files.
    connect(QueueButton, &QPushButton::clicked, this, [this] { QueueFiles({}); });
    connect(Queue, &QueueDialog::ExportRequested, this, [this] { QueueExportClick(Queue); });
    connect(Queue, &QueueDialog::AbortRequested, FQueueRun, &window::ExportQueue::Abort);
    connect(FQueueTimer, &QTimer::timeout, this,
            [this] { Queue->SetProgress(FQueueRun->Progress()); });
    // The index maps into FQueueOutputs, which QueueExportClick fills in plan order before the run
    // starts. at() throws on an index outside the plan.
    connect(FQueueRun, &window::ExportQueue::FileDone, this,
            [this](int index, int outcome, const QString& message) {
                Queue->ShowResult(index, outcome, message,
                                  QString::fromStdString(FQueueOutputs.at(index)));
            });
    connect(FQueueRun, &window::ExportQueue::Done, this, [this] {
        FQueueTimer->stop();
        Queue->EndRun();
    });
}

// The format list and the remembered folder and format are filled only on the first opening, while
// the box is still empty. Each extension line with a key and a value longer than one character
// adds its value, minus the first character and lower-cased. A value that is already listed is
// skipped.
void TForm1::QueueFiles(const QStringList& paths) {
    if (Queue->FormatBox->count() == 0) {
        const TEncoderCatalogue catalogue = LoadEncoderCatalogue(ProgramFolder());
        QStringList formats;
        for (const auto& line : catalogue.Lines(kExtensionSection))
            if (!line.Key.empty() && line.Value.size() > 1 &&
                !formats.contains(QString::fromStdString(line.Value.substr(1)).toLower()))
                formats << QString::fromStdString(line.Value.substr(1)).toLower();
        Queue->SetFormats(formats, QString::fromStdString(FPractice.QueueFormat));
        Queue->SetFolder(QString::fromStdString(FPractice.QueueFolder));
    }
    Queue->AddFiles(paths);
    Queue->show();
    Queue->raise();
}

bool TForm1::QueueRunning() const {
    return FQueueRun != nullptr && FQueueRun->Running();
}

// The timer stops first, because its timeout reads the runner. Deleting the runner ends the batch
// before ShutDownAudio frees the audio library. Afterwards, the null runner makes QueueRunning
// false and QueueExportClick do nothing.
void TForm1::StopQueue() {
    if (!FQueueRun)
        return;
    // The batch uses the audio library; it must end before the library is freed.
    FQueueTimer->stop();
    delete FQueueRun;
    FQueueRun = nullptr;
}

// A second click while a batch runs, or a click with an empty list, starts nothing.
void TForm1::QueueExportClick(QObject*) {
    if (!FQueueRun || FQueueRun->Running())
        return;
    const QStringList files = Queue->Files();
    if (files.isEmpty())
        return;

    window::QueueBatch batch;
    batch.Catalogue = LoadEncoderCatalogue(ProgramFolder());
    const QString format = Queue->Format();
    // An empty format box passes no choice, leaving the pick to ChooseOutputFormat. An error there
    // is shown and no run starts.
    batch.Format = ChooseOutputFormat(
        std::nullopt,
        format.isEmpty() ? std::nullopt : std::optional<std::string>(format.toStdString()),
        batch.Catalogue);
    if (!batch.Format.Error.empty()) {
        Prompts().Error(QString::fromStdString(batch.Format.Error));
        return;
    }
    TBatchRequest request;
    for (const QString& file : files)
        request.Inputs.push_back(file.toStdString());
    const QString folder = Queue->Folder();
    // An empty folder leaves OutDir unset. create_directories with an error_code reports a failure
    // instead of throwing, and a failure stops the run before anything is written.
    if (!folder.isEmpty()) {
        std::error_code error;
        std::filesystem::create_directories(FromUtf8(folder.toStdString()), error);
        if (error) {
            Prompts().Error(QStringLiteral("書き出し先のフォルダを作れません: ") + folder +
                            QStringLiteral("\n") + QString::fromStdString(error.message()));
            return;
        }
        request.OutDir = folder.toStdString();
    }
    // The folder and format are remembered only once the run can go ahead. They reach the settings
    // file at shutdown through Practice().
    FPractice.QueueFolder = folder.toStdString();
    FPractice.QueueFormat = format.toStdString();

    batch.Plan = PlanBatch(request, batch.Format.Extension);
    // Every planned file starts with a copy of the window's controls. With per-song memory on, a
    // file whose input gives a song key and has stored settings gets those settings laid over its
    // copy instead.
    batch.Controls.assign(batch.Plan.size(), CurrentControls());
    if (PerSongMemoryOn()) {
        RememberCurrentSong(); // the song in the window with what the controls hold now
        if (SongMemory* memory = SongStore())
            for (std::size_t i = 0; i < batch.Plan.size(); ++i)
                if (const auto key = SongKeyOf(FromUtf8(batch.Plan[i].Input)))
                    if (const std::optional<SongSettings> song = memory->Recall(*key))
                        batch.Controls[i] = WithSongSettings(*song, batch.Controls[i]);
    }
    batch.Quality = QualitySelecter->currentIndex();
    // Outputs are kept in plan order, so FileDone's index finds each file's output name.
    FQueueOutputs.clear();
    for (const TPlannedFile& file : batch.Plan)
        FQueueOutputs.push_back(file.Output);

    Queue->StartRun();
    FQueueTimer->start();
    FQueueRun->Start(std::move(batch));
}
