// Start-up, shutdown and the settings file.
#include "app/window/TForm1.h"
#include "base/Version.h"

#include "app/widgets/FloatTrackBar.h"
#include "app/widgets/ToggleSwitch.h"
#include "controls/ControlParameters.h"
#include "controls/PracticeSettings.h"
#include "controls/Settings.h"
#include "controls/SettingsLocation.h"

#include "audio/include/bass.h"
#include "dsp/ReduceParams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>

using namespace corvanel;

namespace {

constexpr const char* kOpenFilter =
    "対応しているすべてのファイル|*.wav;*.mp3;*.wma;*.aac;*.mp4;*.m4a;*.ogg;*.flac;*.opus|Wave "
    "(*.wav)|*.wav|MP3 "
    "(*.mp3)|*.mp3|Windows Media Audio (*.wma)|*.wma|Advanced Audio Coding "
    "(*.aac;*.mp4;*.m4a)|*.aac;*.mp4;*.m4a|Ogg Vorbis (*.ogg)|*.ogg|FLAC (*.flac)|*.flac|Opus "
    "(*.opus)|*.opus";

} // namespace

std::filesystem::path TForm1::SettingsPath() {
    const QString overridden = qEnvironmentVariable("CORVANEL_SETTINGS");
    if (!overridden.isEmpty())
        return std::filesystem::path(overridden.toStdU16String());
    return ChooseSettingsFile(ProbeSettingsPlaces(
        std::filesystem::path(QCoreApplication::applicationFilePath().toStdU16String())));
}

void TForm1::FormCreate(QObject*) {
    // The default output at 44100 Hz (the layer falls back to silent playback on a machine
    // without sound), the add-on parts, and an 1100 ms playback buffer.
    BASS_Init(-1, 44100, 0, nullptr, nullptr);
    BASS_FX_GetVersion();
    BASS_Mixer_GetVersion();
    BASS_Encode_GetVersion();
    TAGS_GetVersion();
    BASS_SetConfig(BASS_CONFIG_BUFFER, 1100);
    BASS_Start();

    // The output tap, and the chain that owns the handles, the tag list and the reduction's
    // parameters and processor.
    FViewStream = std::make_unique<OutputTap>();
    FChain = std::make_unique<StreamChain>(*FViewStream);

    // Every control at its start-up value (the band bars move from their design values), and
    // every parameter following its control.
    PutControls(ControlValues{});
    ApplyEveryControl();

    OpenDialog1Filter = QString::fromUtf8(kOpenFilter);
    VersionLabel->setText(QStringLiteral("Ver. ") + QLatin1String(kProgramVersion));

    LoadSettings();
}

void TForm1::LoadSettings() {
    LoadPractice();
    const std::optional<TSettings> settings = LoadSettingsFile(SettingsPath());
    if (!settings)
        return;

    // Limited by each control's range and step already, halves to even; the spin box would
    // round a half away from zero itself.
    PutControls(ControlsFromSettings(*settings, CurrentControls()));
    // Whatever change events fired above, every parameter now follows its control.
    ApplyEveryControl();
}

void TForm1::SaveSettings() {
    // The parameters, not the controls: a tempo inside the dead zone is saved as 0.
    const TSettings s = ParametersOf(Params(), ParametersOfControls(CurrentControls()));
    // A settings file that cannot be written is reported; shutdown goes on.
    const std::filesystem::path path = SettingsPath();
    std::string reason;
    if (!PrepareSettingsFolder(path, reason) || !SaveSettingsFile(path, s, &reason) ||
        !SavePracticeSettings(path, Practice(), &reason))
        std::fprintf(stderr, "corvanel: cannot write the settings file %s: %s\n", path.c_str(),
                     reason.c_str());
}

void TForm1::LoadPractice() {
    FPractice = LoadPracticeSettings(SettingsPath());
    SongMemoryBox->setChecked(FPractice.PerSong);
    FillRecentMenu();
}

const TPracticeSettings& TForm1::Practice() {
    FPractice.PerSong = SongMemoryBox->isChecked();
    return FPractice;
}

void TForm1::FormClose(QObject*) {
    RememberCurrentSong();
    SaveSettings();
    ShutDownAudio();
}

void TForm1::ShutDownAudio() {
    StopQueue();
    if (!FChain)
        return;
    // Once the library is freed no DSP routine runs any more; only then may the objects
    // they write to go.
    BASS_Stop();
    BASS_Free();
    // The timers would read the released chain.
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
    FChain.reset();
    FViewStream.reset();
}
