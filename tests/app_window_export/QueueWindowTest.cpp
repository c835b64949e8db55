// The window's queue: several files written as a batch by the batch's own export, with the
// results corvanel-cli gives, through the real window (offscreen, SDL's dummy driver).
#include "tests/support/Signals.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Wav.h"
#include "tests/support/window/FormFixture.h"

#include "app/window/QueueDialog.h"
#include "app/window/TForm1.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

using namespace corvanel::test;
namespace fs = std::filesystem;

namespace {

QString Q(const fs::path& file) {
    return QString::fromStdString(file.string());
}

class QueueWindowTest : public FormTest {
  protected:
    void SetUp() override {
        previousSettings = qgetenv("CORVANEL_SETTINGS");
        qputenv("CORVANEL_SETTINGS", QByteArray::fromStdString((dir / "corvanel.ini").string()));
        FormTest::SetUp();
        form->SetProgramFolder(CORVANEL_BIN_DIR);
    }
    void TearDown() override {
        form->close();
        FormTest::TearDown();
        qputenv("CORVANEL_SETTINGS", previousSettings);
    }
    TempFolder dir;
    QByteArray previousSettings;
};

// Three files, the middle one no audio at all: the other two are written whole into the
// chosen folder, the broken one is reported with its reason, and the summary counts both.
TEST_F(QueueWindowTest, WritesTheFilesItCanAndReportsTheOne) {
    constexpr int rate = 44100, frames = rate / 2;
    WriteWav(dir / "one.wav", StereoSines(frames, rate, 440, 660, 8000), 2, rate);
    std::ofstream(dir / "broken.wav", std::ios::binary) << "no audio in here";
    WriteWav(dir / "three.wav", StereoSines(frames, rate, 330, 550, 8000), 2, rate);
    const fs::path out = dir / "out";

    form->QueueFiles({Q(dir / "one.wav"), Q(dir / "broken.wav"), Q(dir / "three.wav")});
    form->Queue->SetFolder(Q(out));
    form->Queue->ExportButton->click();
    EXPECT_TRUE(form->QueueRunning());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (form->QueueRunning() && std::chrono::steady_clock::now() < end)
        QTest::qWait(20);
    ASSERT_FALSE(form->QueueRunning());

    for (const char* written : {"one_vr.wav", "three_vr.wav"}) {
        const WavData wav = ReadWav(out / written);
        EXPECT_EQ(wav.SampleRate, rate) << written;
        EXPECT_EQ(wav.Samples.size(), 2u * frames) << written;
    }
    EXPECT_FALSE(fs::exists(out / "broken_vr.wav"));
    const QStringList results = form->Queue->Results();
    ASSERT_EQ(results.size(), 3);
    EXPECT_TRUE(results[0].startsWith(QStringLiteral("書き出しました → ")))
        << results[0].toStdString();
    EXPECT_TRUE(results[1].startsWith(QStringLiteral("失敗: "))) << results[1].toStdString();
    EXPECT_GT(results[1].size(), QStringLiteral("失敗: ").size());
    EXPECT_TRUE(results[2].startsWith(QStringLiteral("書き出しました → ")))
        << results[2].toStdString();
    EXPECT_EQ(form->Queue->Summary->text(), QStringLiteral("書き出し 2 件、失敗 1 件"));
}

} // namespace
