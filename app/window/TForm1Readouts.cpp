// The values beside the controls and under the pointer, the song's length and its title.
#include "app/window/TForm1.h"

#include "app/widgets/Decorations.h"
#include "app/widgets/FloatTrackBar.h"
#include "app/widgets/WindowLook.h"
#include "app/logic/ControlReadouts.h"
#include "app/logic/DisplaySeparators.h"
#include "app/logic/PositionDisplay.h"

#include <QAbstractSlider>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QToolTip>

using corvanel::ControlId;
using corvanel::window::FloatTrackBar;

namespace {

// While the user drags a bar the tooltip follows the value, so it can be read as it changes.
void ShowReadout(FloatTrackBar* bar, const QString& text) {
    // The tooltip text is always replaced, so hovering shows the latest value. The popup is forced
    // only while the slider is held and the bar is visible, placed just under the bar's left edge.
    bar->setToolTip(text);
    if (bar->Slider()->isSliderDown() && bar->isVisible())
        QToolTip::showText(bar->mapToGlobal(QPoint(0, bar->height())), text, bar);
}

} // namespace

// A title label and a length label are added to GroupBox1. Each listed bar's Changed signal shows
// its readout, with the bar and its id captured per entry.
void TForm1::BuildReadouts() {
    QWidget* group = GroupBox1;
    SongTitleLabel = new QLabel(group);
    SongTitleLabel->setObjectName(QStringLiteral("SongTitleLabel"));
    SongTitleLabel->setGeometry(136, 14, 289, 17);
    SongTitleLabel->setFont(corvanel::window::InterfaceFont(9));
    SongTitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    LengthLabel = new QLabel(group);
    LengthLabel->setObjectName(QStringLiteral("LengthLabel"));
    LengthLabel->setGeometry(376, 93, 104, 15);
    LengthLabel->setFont(corvanel::window::InterfaceFont(9));
    LengthLabel->setAlignment(Qt::AlignCenter);

    const std::pair<FloatTrackBar*, ControlId> bars[] = {
        {VolumeBar, ControlId::VolumeBar},     {TrackAParam, ControlId::TrackAParam},
        {TrackPParam, ControlId::TrackPParam}, {TrackPanPot, ControlId::TrackPanPot},
        {TrackTempo, ControlId::TrackTempo},   {Freqbar1, ControlId::Freqbar1},
        {Freqbar2, ControlId::Freqbar2}};
    for (const auto& [bar, id] : bars) {
        connect(bar, &FloatTrackBar::Changed, this,
                [bar, id = id] { ShowReadout(bar, ControlReadoutText(id, bar->Value())); });
        // The starting tooltips are set here so that they are correct before any value changes.
        bar->setToolTip(ControlReadoutText(id, bar->Value()));
    }
    // The key box only updates its tooltip and never forces a popup.
    connect(SpinKeyChange, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        SpinKeyChange->setToolTip(ControlReadoutText(ControlId::SpinKeyChange, value));
    });
    SpinKeyChange->setToolTip(ControlReadoutText(ControlId::SpinKeyChange, SpinKeyChange->value()));
    // A negative length counts as unknown, so the length label and the position tooltip start
    // blank.
    ShowSongReadouts(0.0, -1.0);
}

// Timer2Timer calls this every tick with the heard position and the source length, and start-up
// calls it once. Only a length above zero fills the length label and position tooltip. For
// example, 0 or -1 blanks both, while 240 shows "/ " followed by the clock text for 240 s.
void TForm1::ShowSongReadouts(double elapsedSeconds, double lengthSeconds) {
    const QChar separator = SeparatorsOf(QLocale::system()).time;
    const bool known = lengthSeconds > 0.0;
    LengthLabel->setText(known ? QStringLiteral("/ ") + ClockLabelText(lengthSeconds, separator)
                               : QString());
    TrackPosition->setToolTip(known ? PositionReadoutText(elapsedSeconds, lengthSeconds, separator)
                                    : QString());
    // Before start-up has made the chain there are no tags.
    const QString title =
        FChain ? SongTitleText(ChTag().Value("TITLE"), ChTag().Value("ARTIST")) : QString();
    // The shown title is cut to the label's width with an ellipsis, and the tooltip keeps the full
    // text.
    SongTitleLabel->setText(
        SongTitleLabel->fontMetrics().elidedText(title, Qt::ElideRight, SongTitleLabel->width()));
    SongTitleLabel->setToolTip(title);
}
