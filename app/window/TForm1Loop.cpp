// The A–B loop: its two buttons beside the song's title, the marks on the position bar, and
// handing it to the playing chain.
#include "app/window/TForm1.h"

#include "app/widgets/Decorations.h"
#include "app/widgets/FloatTrackBar.h"
#include "app/widgets/SpanMarks.h"
#include "app/widgets/WindowLook.h"

#include "audio/include/bass.h"

#include <QAbstractSlider>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Each loop button is checkable, but ApplyLoop resets its checked state after every click so that
// it shows whether that mark is set. With no focus policy, a click leaves keyboard focus where it
// was. The checked style colours a set mark.
QPushButton* MakeLoopButton(const QString& text, const QString& tip, const QRect& place,
                            QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setGeometry(place);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(corvanel::window::InterfaceFont(9));
    button->setToolTip(tip);
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"
                                         "QPushButton:checked { background: #FFD9A8; }"));
    return button;
}

} // namespace

// The A and B buttons sit side by side in GroupBox1. The loop marks are drawn as a child of the
// position bar's slider, so they share its geometry.
void TForm1::BuildLoopButtons() {
    LoopAButton = MakeLoopButton(
        QStringLiteral("A"),
        QStringLiteral("ループの始点 (A) を今の位置に置きます。ループ中に押すと解除します "
                       "(Ctrl+F10)"),
        QRect(429, 13, 24, 19), GroupBox1);
    LoopAButton->setObjectName(QStringLiteral("LoopAButton"));
    LoopBButton = MakeLoopButton(
        QStringLiteral("B"),
        QStringLiteral("ループの終点 (B) を今の位置に置き、A から B を繰り返します (Ctrl+F11)"),
        QRect(457, 13, 24, 19), GroupBox1);
    LoopBButton->setObjectName(QStringLiteral("LoopBButton"));
    LoopMarks = new corvanel::window::SpanMarks(TrackPosition->Slider());
    LoopMarks->setObjectName(QStringLiteral("LoopMarks"));
    connect(LoopAButton, &QPushButton::clicked, this, [this] { LoopAButtonClick(LoopAButton); });
    connect(LoopBButton, &QPushButton::clicked, this, [this] { LoopBButtonClick(LoopBButton); });
}

// A mark is taken only while the heard stream is playing or paused. On a stopped or empty stream
// the loop is left unchanged, but ApplyLoop still runs to undo the toggle the click made on the
// button.
void TForm1::LoopAButtonClick(QObject*) {
    const DWORD state = BASS_ChannelIsActive(dwOutStream());
    if (state == BASS_ACTIVE_PLAYING || state == BASS_ACTIVE_PAUSED) {
        FLoop.PressA(Chain().PlayingSeconds());
        // The loop is tied to the path now in the box, so LoopSongChosen can keep it for that song
        // and drop it for any other.
        FLoopSong = Edit1->text();
    }
    ApplyLoop();
}

void TForm1::LoopBButtonClick(QObject*) {
    const DWORD state = BASS_ChannelIsActive(dwOutStream());
    if (state == BASS_ACTIVE_PLAYING || state == BASS_ACTIVE_PAUSED) {
        // The song is recorded only when PressB accepts the B mark.
        if (FLoop.PressB(Chain().PlayingSeconds()))
            FLoopSong = Edit1->text();
    }
    ApplyLoop();
}

// Choosing the same path again keeps the loop. Choosing any other path clears both marks and the
// chain's loop.
void TForm1::LoopSongChosen(const QString& path) {
    if (path == FLoopSong)
        return;
    FLoop.Clear();
    FLoopSong.clear();
    ApplyLoop();
}

void TForm1::ApplyLoop() {
    if (FLoop.Looping())
        Chain().SetLoop(*FLoop.A(), *FLoop.B());
    else
        Chain().ClearLoop();
    LoopAButton->setChecked(FLoop.A().has_value());
    LoopBButton->setChecked(FLoop.B().has_value());
    // The marks are placed as fractions of the source's length. For example, A at 30 s in a 240 s
    // song is drawn at 0.125 of the bar. A length that is zero, negative or NaN gives no marks at
    // all.
    const HSTREAM source = dwStream();
    const double length =
        BASS_ChannelBytes2Seconds(source, BASS_ChannelGetLength(source, BASS_POS_BYTE));
    const auto fraction = [length](std::optional<double> seconds) -> std::optional<double> {
        if (!seconds || !(length > 0))
            return std::nullopt;
        return *seconds / length;
    };
    LoopMarks->SetMarks(fraction(FLoop.A()), fraction(FLoop.B()));
}
