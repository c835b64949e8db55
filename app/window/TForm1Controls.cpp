// The table's controls by id: each row's widget is found by the row's name, so that loading,
// saving and the per-song memory take a new row along with no change here.
#include "app/window/TForm1.h"

#include "app/widgets/FloatTrackBar.h"
#include "app/widgets/ToggleSwitch.h"
#include "controls/ControlParameters.h"

#include "dsp/ReduceParams.h"

#include <QComboBox>
#include <QDoubleSpinBox>

#include <cmath>
#include <limits>

using namespace corvanel;
using corvanel::window::FloatTrackBar;
using corvanel::window::ToggleSwitch;

namespace {

// The table's controls are read and written generically: WidgetOf finds the child widget whose
// object name equals the row's Name. ControlValue and PutControls convert between a widget and a
// double by the widget's type: a bar's value, a toggle's 1 or 0, a list's index, a spin box's
// value. CurrentControls takes a snapshot of every row and PutControls writes one back, skipping
// NaN entries. ApplyEveryControl then runs each change handler once, and ApplyToProcessor pushes a
// single control's current value into the processor's parameters.
QWidget* WidgetOf(const QWidget& form, ControlId id) {
    const std::string_view name = ControlRowOf(id).Name;
    return form.findChild<QWidget*>(
        QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

// Each control's change handler; a row without one does not build.
using Handler = void (TForm1::*)(QObject*);
// A value outside the listed ids yields null, and ApplyEveryControl skips that row.
Handler ChangeHandlerOf(ControlId id) {
    switch (id) {
    case ControlId::VolumeBar:
        return &TForm1::VolumeBarChange;
    case ControlId::Switch1:
        return &TForm1::Switch1Switch;
    case ControlId::Switch2:
        return &TForm1::Switch2Switch;
    case ControlId::TrackAParam:
        return &TForm1::TrackAParamChange;
    case ControlId::TrackPParam:
        return &TForm1::TrackPParamChange;
    case ControlId::TrackPanPot:
        return &TForm1::TrackPanPotChange;
    case ControlId::PopboxFFT:
        return &TForm1::PopboxFFTChange;
    case ControlId::SpinKeyChange:
        return &TForm1::SpinKeyChangeChange;
    case ControlId::TrackTempo:
        return &TForm1::TrackTempoChange;
    case ControlId::Freqbar1:
        return &TForm1::Freqbar1Change;
    case ControlId::Freqbar2:
        return &TForm1::Freqbar2Change;
    case ControlId::SwitchStretcher:
        return &TForm1::SwitchStretcherSwitch;
    case ControlId::SwitchSoftMode:
        return &TForm1::SwitchSoftModeSwitch;
    }
    return nullptr;
}

} // namespace

// NaN marks a row whose widget is missing or is none of the four kinds. For example, a list
// showing its second entry reads 1.0 and a checked toggle reads 1.0.
double TForm1::ControlValue(ControlId id) const {
    QWidget* control = WidgetOf(*this, id);
    if (auto* bar = qobject_cast<FloatTrackBar*>(control))
        return bar->Value();
    if (auto* toggle = qobject_cast<ToggleSwitch*>(control))
        return toggle->IsChecked() ? 1.0 : 0.0;
    if (auto* list = qobject_cast<QComboBox*>(control))
        return list->currentIndex();
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(control))
        return spin->value();
    return std::numeric_limits<double>::quiet_NaN();
}

ControlValues TForm1::CurrentControls() const {
    ControlValues values;
    for (const ControlRow& row : ControlRows())
        values[row.Id] = ControlValue(row.Id);
    return values;
}

// A NaN entry leaves its widget as it is. Signals are not blocked here, so a widget whose value
// moves emits its change signal as it is set. A list index is truncated by the int cast.
void TForm1::PutControls(const ControlValues& values) {
    for (const ControlRow& row : ControlRows()) {
        QWidget* control = WidgetOf(*this, row.Id);
        const double value = values[row.Id];
        if (std::isnan(value))
            continue;
        if (auto* bar = qobject_cast<FloatTrackBar*>(control))
            bar->SetValue(static_cast<float>(value));
        else if (auto* toggle = qobject_cast<ToggleSwitch*>(control))
            toggle->SetChecked(value != 0.0);
        else if (auto* list = qobject_cast<QComboBox*>(control))
            list->setCurrentIndex(static_cast<int>(value));
        else if (auto* spin = qobject_cast<QDoubleSpinBox*>(control))
            spin->setValue(value);
    }
}

// Each handler gets a null sender and runs in the table's row order.
void TForm1::ApplyEveryControl() {
    for (const ControlRow& row : ControlRows())
        if (const Handler handler = ChangeHandlerOf(row.Id))
            (this->*handler)(nullptr);
}

// The widget is read afresh on every call, and a NaN from a missing widget is passed on to
// ApplyControl as it is.
void TForm1::ApplyToProcessor(ControlId id) {
    ApplyControl(id, ControlValue(id), Params());
}
