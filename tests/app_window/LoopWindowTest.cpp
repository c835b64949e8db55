// The A–B loop through the window: set while playing, heard through SDL's disk driver, and
// forgotten when another song is chosen.
#include "tests/app_window/LifecycleFixture.h"

#include "tests/audio_streams/AudioFixtures.h"
#include "app/widgets/FloatTrackBar.h"
#include "app/widgets/PictureButton.h"
#include "app/widgets/SpanMarks.h"
#include "app/widgets/ToggleSwitch.h"

#include "audio/include/bass.h"

#include <QAbstractSlider>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <thread>

using namespace corvanel::audio::test;
using namespace std::chrono_literals;

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 3 * kRate;
constexpr double kToneHz = 440.0, kToneLevel = 0.3 * 32767;

// The ramp on the right channel tells which source frame a heard frame came from.
double RampAt(double frame) {
    return 1000.0 + frame * 30000.0 / kFrames; // above the silence before playback
}

// Left: a tone, where a jump at the seam would show; right: the ramp.
QString ToneAndRampWav(const std::string& name) {
    std::vector<std::int16_t> samples(2 * kFrames);
    for (int i = 0; i < kFrames; ++i) {
        samples[2 * i] = static_cast<std::int16_t>(
            std::lrint(kToneLevel * std::sin(2 * std::numbers::pi * kToneHz * i / kRate)));
        samples[2 * i + 1] = static_cast<std::int16_t>(std::lrint(RampAt(i)));
    }
    return QString::fromStdString(writeWav(name, samples, 2, kRate).string());
}

bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class LoopWindowTest : public LifecycleTest {
  protected:
    void Play(const QString& path) {
        LifecycleTest::Play(path);
        ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    }
    // Presses A once playback has reached `a` seconds, then B at `b`.
    void SetLoopAt(double a, double b) {
        ASSERT_TRUE(WaitFor([&] { return form->Chain().PlayingSeconds() >= a; }));
        form->LoopAButton->click();
        ASSERT_TRUE(WaitFor([&] { return form->Chain().PlayingSeconds() >= b; }));
        form->LoopBButton->click();
        ASSERT_TRUE(form->Loop().Looping());
    }
};

// Once B is set the device plays A again, and again at B; at each seam the tone runs on without a
// step larger than its own, and the ramp says the heard frames come from B, then from A.
TEST_F(LoopWindowTest, PlaysAToBThenAAgainWithoutAClick) {
    const auto capture = useAudioDriver("disk");
    Open();
    form->VolumeBar->SetValue(0.0f);
    form->Switch1->SetChecked(false);
    Play(ToneAndRampWav("loop.wav"));
    SetLoopAt(0.4, 1.0);
    const double a = *form->Loop().A() * kRate, b = *form->Loop().B() * kRate;
    EXPECT_FALSE(form->LoopMarks->isHidden());
    ASSERT_TRUE(form->LoopMarks->Start() && form->LoopMarks->End());
    // The marks stand where A and B are in the 3 s song, not on top of each other.
    const double width = form->TrackPosition->Slider()->width();
    EXPECT_NEAR(form->LoopMarks->XOf(*form->LoopMarks->Start()), a / kFrames * width, 8);
    EXPECT_NEAR(form->LoopMarks->XOf(*form->LoopMarks->End()), b / kFrames * width, 8);
    EXPECT_TRUE(form->LoopAButton->isChecked());
    EXPECT_TRUE(form->LoopBButton->isChecked());
    // Room for two rounds also when the machine is busy (a sanitizer build at -j2).
    QTest::qWait(static_cast<int>(4500 * (b - a) / kRate) + 1000);
    Close();

    const std::vector<std::int16_t> heard = readCapture(capture);
    const auto left = [&](std::size_t i) { return heard[2 * i]; };
    const auto right = [&](std::size_t i) { return heard[2 * i + 1]; };
    const std::size_t frames = heard.size() / 2;
    const int fade = kRate / 100;
    const double toneStep = kToneLevel * 2 * std::numbers::pi * kToneHz / kRate;

    std::vector<std::size_t> seams;
    for (std::size_t i = 1; i + 2 * fade < frames; ++i) {
        if (right(i) < right(i - 1) - 2 && (seams.empty() || i > seams.back() + 2 * fade))
            seams.push_back(i);
    }
    ASSERT_GE(seams.size(), 2u) << "the loop did not come round twice";
    for (const std::size_t seam : seams) {
        SCOPED_TRACE("seam at heard frame " + std::to_string(seam));
        if (seam == seams.front()) {
            // B was pressed where playback was; it went back as soon as the renderer saw it.
            EXPECT_GE(right(seam - 1), RampAt(b) - 60.0);
            EXPECT_LE(right(seam - 1), RampAt(b + kRate / 2));
        } else {
            EXPECT_NEAR(right(seam - 1), RampAt(b), 60.0);
        }
        EXPECT_NEAR(right(seam + fade + 10), RampAt(a + fade + 10), 60.0);
        int loudest = 0;
        double largestStep = 0;
        for (std::size_t i = seam - 50; i < seam + 2 * fade; ++i) {
            loudest = std::max(loudest, std::abs(int(left(i))));
            largestStep = std::max(largestStep, std::abs(double(left(i + 1)) - left(i)));
        }
        EXPECT_GT(loudest, 0.9 * kToneLevel) << "a gap in the tone";
        EXPECT_LT(largestStep, 1.15 * toneStep + 4) << "a click";
    }
}

// Another song clears the loop; the same song played again keeps it.
TEST_F(LoopWindowTest, AnotherSongClearsTheLoop) {
    useAudioDriver("dummy");
    Open();
    const QString song = ToneAndRampWav("first.wav");
    Play(song);
    SetLoopAt(0.2, 0.5);
    Play(song);
    EXPECT_TRUE(form->Loop().Looping());

    form->ChooseSourcePath(ToneAndRampWav("second.wav"));
    EXPECT_FALSE(form->Loop().A().has_value());
    EXPECT_FALSE(form->Loop().B().has_value());
    EXPECT_FALSE(form->LoopAButton->isChecked());
    EXPECT_FALSE(form->LoopMarks->Start().has_value());
    EXPECT_FALSE(form->LoopMarks->End().has_value());
}

} // namespace
