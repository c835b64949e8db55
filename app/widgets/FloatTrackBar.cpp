/*
 * Keeps the float value in FValue and shows it on an integer slider with FSteps positions. Rescale
 * works out FSteps from the range and Frequency. SyncSlider then sets the slider's range, steps
 * and position under the FSyncing guard, so the slider's own valueChanged is not fed back. User
 * moves come back through OnSliderValue, which turns the position into a float and passes it to
 * Assign. Every setter ends in Assign or SyncSlider, so Changed() is raised from one place only.
 */
#include "app/widgets/FloatTrackBar.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace corvanel::window {

namespace {
// Positions of the integer slider for a continuous bar: finer than any pixel of ours.
constexpr int ContinuousSteps = 10000;
// Beyond this a stepped bar is drawn as continuous; the value still snaps.
constexpr double MaxSteppedPositions = 100000.0;

// The decimal a float was written as (0.1f -> 0.1), so that steps add up to the floats
// nearest the decimal values (15.1, 20.3) rather than to multiples of 0.100000001.
double ShortestDecimal(float value) {
    // to_chars with no format or precision writes the shortest text that reads back as the same
    // float, e.g. 0.1f as "0.1", and strtod turns that into the double 0.1.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::strtod(std::string(text, result.ptr).c_str(), nullptr);
}
// A slider that, when asked, takes a click beside its thumb as "put the thumb here".
class JumpSlider final : public QSlider {
  public:
    JumpSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}
    bool Jump = false;

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (Jump && event->button() == Qt::LeftButton) {
            QStyleOptionSlider option;
            initStyleOption(&option);
            const QRect handle =
                style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
            const QPoint at = event->position().toPoint();
            // A click off the thumb first moves the slider to the clicked point. The groove is
            // inset by half a thumb at each end so its ends map to minimum and maximum. The span
            // is kept at least 1 so a groove no longer than the thumb still divides.
            if (!handle.contains(at)) {
                const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option,
                                                             QStyle::SC_SliderGroove, this);
                const bool across = orientation() == Qt::Horizontal;
                const int length = across ? handle.width() : handle.height();
                const int start = (across ? groove.x() : groove.y()) + length / 2;
                const int span = (across ? groove.width() : groove.height()) - length;
                setSliderPosition(QStyle::sliderValueFromPosition(
                    minimum(), maximum(), (across ? at.x() : at.y()) - start, std::max(span, 1),
                    option.upsideDown));
            }
        }
        // The thumb is now under the pointer, so the press takes hold of it.
        QSlider::mousePressEvent(event);
    }
};

} // namespace

FloatTrackBar::FloatTrackBar(Qt::Orientation orientation, Kind kind, QWidget* parent)
    : QWidget(parent), FOrientation(orientation), FKind(kind) {
    if (kind == Kind::TrackBar) {
        // Only a track bar gets the JumpSlider, so SetJumpOnClick has no effect on the scroll-bar
        // kinds.
        FSlider = new JumpSlider(orientation, this);
    } else {
        FSlider = new QScrollBar(orientation, this);
        // A dynamic property that a style sheet can match to tell the two scroll-bar looks apart.
        FSlider->setProperty("corvanelKind", kind == Kind::ThinScrollBar ? "thin" : "flat");
    }
    setFocusProxy(FSlider);
    connect(FSlider, &QAbstractSlider::valueChanged, this, &FloatTrackBar::OnSliderValue);
    // Reports the value under the thumb's current position, which during a drag without tracking
    // differs from the slider's value.
    const auto moving = [this] { emit Moving(ValueAtPosition(FSlider->sliderPosition())); };
    connect(FSlider, &QAbstractSlider::sliderPressed, this, moving);
    connect(FSlider, &QAbstractSlider::sliderMoved, this, moving);
    // After a drag the thumb goes to where the snapped value lies.
    connect(FSlider, &QAbstractSlider::sliderReleased, this, [this] {
        // Without tracking the release's own move follows and places the thumb itself.
        if (FSlider->sliderPosition() == FSlider->value())
            SyncSlider();
    });
    // With the default range 0..10 and no Frequency this gives ContinuousSteps positions and puts
    // the thumb at 0.
    Rescale();
}

float FloatTrackBar::Normalise(float value) const {
    // NaN falls back to Min.
    if (std::isnan(value))
        return FMin;
    double v = value;
    if (FFrequency > 0.0f) {
        // The value is rounded to a whole number of steps from Min in double. E.g. Min 0,
        // Frequency 0.1f, value 15.07 gives 151 steps, then 15.1 as a double, then the float
        // nearest 15.1. The clamp comes after, so a snap past Max ends at Max.
        const double step = ShortestDecimal(FFrequency);
        v = static_cast<double>(FMin) + std::nearbyint((v - FMin) / step) * step;
    }
    return std::clamp(static_cast<float>(v), FMin, FMax);
}

float FloatTrackBar::ValueAtPosition(int position) const {
    // The ends map exactly to Min and Max. Between them the linear value is snapped again, so a
    // stepped range drawn with 10000 positions still lands on Frequency steps.
    if (position <= 0 || FSteps <= 0)
        return FMin;
    if (position >= FSteps)
        return FMax;
    const double span = static_cast<double>(FMax) - FMin;
    return Normalise(static_cast<float>(FMin + span * position / FSteps));
}

int FloatTrackBar::PositionOfValue(float value) const {
    if (FSteps <= 0)
        return 0;
    const double span = static_cast<double>(FMax) - FMin;
    // Rounded to the nearest position and clamped to 0..FSteps. The span is positive here, because
    // Rescale leaves FSteps at 0 whenever it is not.
    const double position = std::nearbyint((value - static_cast<double>(FMin)) / span * FSteps);
    return static_cast<int>(std::clamp(position, 0.0, static_cast<double>(FSteps)));
}

void FloatTrackBar::Rescale() {
    const double span = static_cast<double>(FMax) - FMin;
    // An empty or reversed span has no positions. A Frequency gives one position per step, e.g.
    // range 0..10 with 0.5 gives 20, at least 1. No Frequency, or more than 100000 steps, gives
    // 10000 positions.
    if (span <= 0.0)
        FSteps = 0;
    else if (FFrequency > 0.0f && span / FFrequency <= MaxSteppedPositions)
        FSteps = std::max(1, static_cast<int>(std::nearbyint(span / FFrequency)));
    else
        FSteps = ContinuousSteps;
    SyncSlider();
}

void FloatTrackBar::SyncSlider() {
    // The flag is saved and restored rather than cleared, so a nested call keeps an outer call's
    // guard. While it is set, valueChanged from setRange or setValue does not come back into
    // Assign.
    const bool wasSyncing = FSyncing;
    FSyncing = true;
    const double span = static_cast<double>(FMax) - FMin;
    // Arrow step in slider positions: SmallChange, else Frequency, else a hundredth of the range.
    // E.g. range 0..10 at 10000 positions with SmallChange 0.5 gives 500, and a page step of
    // max(500, 1000) = 1000.
    double step = FSmallChange > 0.0f ? FSmallChange : FFrequency;
    if (step <= 0.0)
        step = span / 100.0;
    const int single =
        span > 0.0 ? std::max(1, static_cast<int>(std::nearbyint(step / span * FSteps))) : 1;
    FSlider->setRange(0, FSteps);
    FSlider->setSingleStep(single);
    FSlider->setPageStep(std::max(single, FSteps / 10));
    // Never pull the thumb from under the user's drag; the release puts it right.
    if (!FSlider->isSliderDown())
        FSlider->setValue(PositionOfValue(FValue));
    FSyncing = wasSyncing;
}

void FloatTrackBar::Assign(float value) {
    const float normalised = Normalise(value);
    // The same float raises no Changed(), but the slider is still put back on the value. This
    // undoes a slider position that mapped to that same float.
    if (normalised == FValue) {
        SyncSlider();
        return;
    }
    FValue = normalised;
    // The value is stored and drawn before Changed(), so a handler reading Value() or the slider
    // sees the new state.
    SyncSlider();
    emit Changed();
}

void FloatTrackBar::SetValue(float value) {
    Assign(value);
}

void FloatTrackBar::SetMin(float min) {
    if (std::isnan(min))
        return;
    FMin = min;
    // A Min above Max pushes Max up to it, so the range stays ordered. Assign then clamps the held
    // value into the new range and raises Changed() only if it moved.
    FMax = std::max(FMax, FMin);
    Rescale();
    Assign(FValue);
}

void FloatTrackBar::SetMax(float max) {
    if (std::isnan(max))
        return;
    FMax = max;
    FMin = std::min(FMin, FMax);
    Rescale();
    Assign(FValue);
}

void FloatTrackBar::SetRange(float min, float max) {
    if (std::isnan(min) || std::isnan(max))
        return;
    FMin = min;
    // A max below min collapses the range to min.
    FMax = std::max(min, max);
    Rescale();
    Assign(FValue);
}

void FloatTrackBar::SetFrequency(float frequency) {
    // NaN or a negative value means continuous.
    FFrequency = (std::isnan(frequency) || frequency < 0.0f) ? 0.0f : frequency;
    Rescale();
    Assign(FValue);
}

void FloatTrackBar::SetSmallChange(float step) {
    FSmallChange = (std::isnan(step) || step < 0.0f) ? 0.0f : step;
    SyncSlider();
}

void FloatTrackBar::SetJumpOnClick(bool jump) {
    // Only JumpSlider has the flag; on a scroll bar the cast gives null and nothing changes.
    if (auto* slider = dynamic_cast<JumpSlider*>(FSlider))
        slider->Jump = jump;
}

bool FloatTrackBar::Tracking() const {
    return FSlider->hasTracking();
}

void FloatTrackBar::SetTracking(bool tracking) {
    FSlider->setTracking(tracking);
}

void FloatTrackBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The slider is kept covering the whole widget.
    FSlider->setGeometry(rect());
}

void FloatTrackBar::OnSliderValue(int position) {
    // Positions set by SyncSlider are ignored here, so drawing a value never rewrites it. E.g. a
    // continuous value that falls between two positions is not rounded to one.
    if (FSyncing)
        return;
    Assign(ValueAtPosition(position));
}

} // namespace corvanel::window
