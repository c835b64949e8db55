// Per-song memory through the window: a song opened again, under another name too, gets back
// its own key, tempo and reduction; with the memory turned off nothing comes back.
#include "tests/app_window/LifecycleFixture.h"

#include "app/widgets/FloatTrackBar.h"
#include "app/widgets/ToggleSwitch.h"

#include "dsp/ReduceParams.h"

#include <QCheckBox>
#include <QDoubleSpinBox>

#include <cmath>
#include <fstream>

using namespace corvanel;

namespace {

class SongMemoryWindow : public LifecycleTest {
  protected:
    void SetUp() override {
        LifecycleTest::SetUp();
        previousStore = qgetenv("CORVANEL_SONG_MEMORY");
        qputenv("CORVANEL_SONG_MEMORY",
                QByteArray::fromStdString((Folder() / "songs.ini").string()));
    }
    void TearDown() override {
        LifecycleTest::TearDown();
        qputenv("CORVANEL_SONG_MEMORY", previousStore);
    }

    // The memory knows a song by its bytes, so any content will do.
    QString Song(const std::string& name, const std::string& content) const {
        const auto path = Folder() / name;
        std::ofstream(path, std::ios::binary) << content;
        return QString::fromStdString(path.string());
    }

    void Settle(double key, float tempoBar, float aParam, bool reduce) {
        form->SpinKeyChange->setValue(key);
        form->TrackTempo->SetValue(tempoBar);
        form->TrackAParam->SetValue(aParam);
        form->Switch1->SetChecked(reduce);
    }

    QByteArray previousStore;
};

TEST_F(SongMemoryWindow, ReopeningASongBringsBackItsSettings) {
    const QString first = Song("first.wav", "first song's bytes");
    const QString second = Song("second.wav", "second song's bytes");
    Open();
    ASSERT_TRUE(form->SongMemoryBox->isChecked()); // on without a settings file
    form->ChooseSourcePath(first);
    Settle(-2.0, 0.1f, 40.0f, true);
    // An unknown song keeps what the controls hold.
    form->ChooseSourcePath(second);
    EXPECT_EQ(form->SpinKeyChange->value(), -2.0);
    Settle(1.0, 0.0f, 65.0f, false);

    // Closing remembers the song open then; the first one comes back renamed.
    Reopen();
    std::filesystem::rename(first.toStdString(), (Folder() / "renamed.wav"));
    form->ChooseSourcePath(QString::fromStdString((Folder() / "renamed.wav").string()));
    EXPECT_EQ(form->SpinKeyChange->value(), -2.0);
    EXPECT_EQ(form->TrackTempo->Value(), 0.1f);
    EXPECT_EQ(form->TrackAParam->Value(), 40.0f);
    EXPECT_TRUE(form->Switch1->IsChecked());
    // Through the change handlers, as when the user moves the controls.
    EXPECT_EQ(form->Params().VRKeyChange.load(), -2.0);
    EXPECT_EQ(form->Params().VRAParam.load(), 40.0);
    EXPECT_NEAR(form->Params().VRTempo.load(), (std::pow(10.0, 0.1) - 1) * 100, 1e-3);
    EXPECT_TRUE(form->Params().VREnable.load());

    form->ChooseSourcePath(second);
    EXPECT_EQ(form->SpinKeyChange->value(), 1.0);
    EXPECT_EQ(form->TrackAParam->Value(), 65.0f);
    EXPECT_FALSE(form->Switch1->IsChecked());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(SongMemoryWindow, TurnedOffItRestoresNothingAndStaysOff) {
    const QString song = Song("song.wav", "a song");
    const QString other = Song("other.wav", "another song");
    Open();
    form->ChooseSourcePath(song);
    Settle(3.0, 0.0f, 50.0f, false);
    form->ChooseSourcePath(other); // song remembered at +3
    form->SongMemoryBox->setChecked(false);
    Settle(-1.0, 0.0f, 50.0f, false);
    Reopen();
    EXPECT_FALSE(form->SongMemoryBox->isChecked());
    form->ChooseSourcePath(song);
    EXPECT_EQ(form->SpinKeyChange->value(), -1.0);
}

TEST_F(SongMemoryWindow, ADamagedStoreIsReportedAndPlayGoesOn) {
    std::ofstream(Folder() / "songs.ini", std::ios::binary) << "\x01\x02 not a store";
    const QString song = Song("song.wav", "a song");
    Open();
    form->ChooseSourcePath(song);
    ASSERT_EQ(prompts->Boxes().size(), 1u);
    EXPECT_EQ(prompts->Boxes()[0].kind, corvanel::test::PromptCall::Kind::Warn);
    Settle(2.0, 0.0f, 50.0f, false);
    form->ChooseSourcePath(Song("other.wav", "other"));
    Reopen();
    form->ChooseSourcePath(song);
    EXPECT_EQ(form->SpinKeyChange->value(), 2.0);
    EXPECT_TRUE(std::filesystem::exists(Folder() / "songs.ini.bad"));
}

} // namespace
