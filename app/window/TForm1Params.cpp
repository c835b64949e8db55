// The reduction parameters: each control's change handler sets its parameter through the
// table of controls.
#include "app/window/TForm1.h"

#include "app/widgets/ToggleSwitch.h"
#include "controls/ControlRules.h"

#include "dsp/ReduceParams.h"

#include <QComboBox>
#include <QLabel>

using namespace corvanel;

void TForm1::Switch1Switch(QObject*) {
    ApplyToProcessor(ControlId::Switch1);
}

void TForm1::Switch2Switch(QObject*) {
    ApplyToProcessor(ControlId::Switch2);
}

void TForm1::SwitchStretcherSwitch(QObject*) {
    Chain().SetHighQuality(SwitchStretcher->IsChecked());
}

void TForm1::SwitchSoftModeSwitch(QObject*) {
    // The processor restarts its overlap itself when it meets the other mode.
    ApplyToProcessor(ControlId::SwitchSoftMode);
}

void TForm1::TrackAParamChange(QObject*) {
    ApplyToProcessor(ControlId::TrackAParam);
}

void TForm1::TrackPParamChange(QObject*) {
    ApplyToProcessor(ControlId::TrackPParam);
}

void TForm1::TrackPanPotChange(QObject*) {
    ApplyToProcessor(ControlId::TrackPanPot);
}

void TForm1::Freqbar1Change(QObject*) {
    ApplyToProcessor(ControlId::Freqbar1);
    Label13->setText(QString::fromStdString(BandLabelText(Params().VRBand1.load())));
}

void TForm1::Freqbar2Change(QObject*) {
    ApplyToProcessor(ControlId::Freqbar2);
    Label14->setText(QString::fromStdString(BandLabelText(Params().VRBand2.load())));
}

void TForm1::PopboxFFTChange(QObject*) {
    // Through the processor rather than straight into the parameter: it prepares the new
    // length's storage first and empties its queues before its next call touches them, so a
    // frame of the old length is never mixed with the new one, even while playing.
    const int item = PopboxFFT->currentIndex();
    if (item < 0)
        return;
    const double pairs = ParameterFromControl(ControlRowOf(ControlId::PopboxFFT), item);
    Chain().Processor().ChangeFrameSize(static_cast<std::int32_t>(pairs));
}
