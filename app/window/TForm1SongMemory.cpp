// Per-song memory: a song opened again gets back the key, tempo and reduction it was last
// played with. Every control of the table whose settings key belongs to the song takes part,
// found by its name, so a new row of the table comes along by itself.
#include "app/window/TForm1.h"

#include "app/widgets/Expander.h"
#include "app/dialogs/UiPrompts.h"

#include "controls/ControlRules.h"
#include "controls/ControlTable.h"
#include "controls/SongMemory.h"

#include <QCheckBox>

#include <cstdio>

using namespace corvanel;

void TForm1::BuildSongMemoryBox() {
    SongMemoryBox = new QCheckBox(QStringLiteral("曲ごと記憶"), Expander1->Header());
    SongMemoryBox->setObjectName(QStringLiteral("SongMemoryBox"));
    SongMemoryBox->setGeometry(292, window::Expander::HeaderHeight - 24, 90, 19);
    SongMemoryBox->setToolTip(
        QStringLiteral("開き直した曲のキー・テンポ・リデュース設定を前回の値に戻します"));
    SongMemoryBox->setChecked(true);
    connect(SongMemoryBox, &QCheckBox::toggled, this, [this](bool on) {
        // Turned off: the song open now is not remembered as it is left.
        if (!on)
            FSongKey.clear();
    });
}

bool TForm1::PerSongMemoryOn() const {
    return SongMemoryBox->isChecked();
}

SongMemory* TForm1::SongStore() {
    if (!FSongMemory) {
        FSongMemory = std::make_unique<SongMemory>(SongMemoryPath());
        if (!FSongMemory->Problem().empty()) {
            std::fprintf(stderr, "corvanel: %s\n", FSongMemory->Problem().c_str());
            Prompts().Warn(
                QStringLiteral("曲ごとの設定の記録が読めなかったため、空の記録から始めます。"));
        }
    }
    return FSongMemory.get();
}

void TForm1::SongChosen(const QString& path) {
    if (!PerSongMemoryOn() || path.isEmpty())
        return;
    const std::optional<std::string> key = SongKeyOf(path.toStdU16String());
    if (!key || *key == FSongKey)
        return;
    RememberCurrentSong();
    FSongKey = *key;
    const std::optional<SongSettings> stored = SongStore()->Recall(*key);
    if (!stored)
        return;
    PutControls(WithSongSettings(*stored, CurrentControls()));
}

void TForm1::RememberCurrentSong() {
    if (FSongKey.empty() || !PerSongMemoryOn())
        return;
    const ControlValues controls = CurrentControls();
    SongSettings settings;
    for (const ControlRow& row : ControlRows())
        if (RememberedPerSong(row))
            settings[std::string(row.Key)] = SettingOfControlValue(row, controls[row.Id]);
    SongMemory& store = *SongStore();
    store.Remember(FSongKey, settings);
    std::string reason;
    if (!store.Save(&reason))
        std::fprintf(stderr, "corvanel: cannot write the song memory: %s\n", reason.c_str());
}
