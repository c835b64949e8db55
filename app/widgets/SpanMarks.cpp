#include "app/widgets/SpanMarks.h"

#include <QAbstractSlider>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace corvanel::window {

namespace {

const QColor kSpan(255, 150, 40, 70);
const QColor kMark(230, 110, 0);

} // namespace

SpanMarks::SpanMarks(QAbstractSlider* slider) : QWidget(slider), FSlider(slider) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(slider->rect());
    slider->installEventFilter(this);
    hide();
}

void SpanMarks::SetMarks(std::optional<double> start, std::optional<double> end) {
    FStart = start;
    FEnd = end;
    setVisible(start || end);
    raise();
    update();
}

int SpanMarks::XOf(double fraction) const {
    QStyleOptionSlider option;
    option.initFrom(FSlider);
    option.orientation = Qt::Horizontal;
    option.minimum = FSlider->minimum();
    option.maximum = FSlider->maximum();
    option.sliderPosition = option.sliderValue = FSlider->minimum();
    const QRect handle = FSlider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                          QStyle::SC_SliderHandle, FSlider);
    const QRect groove = FSlider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                          QStyle::SC_SliderGroove, FSlider);
    const int start = groove.x() + handle.width() / 2;
    const int span = std::max(groove.width() - handle.width(), 1);
    return start + static_cast<int>(std::clamp(fraction, 0.0, 1.0) * span + 0.5);
}

void SpanMarks::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int h = height();
    if (FStart && FEnd) {
        const int a = XOf(*FStart), b = XOf(*FEnd);
        painter.fillRect(QRect(QPoint(a, 2), QPoint(b, h - 3)), kSpan);
    }
    painter.setPen(QPen(kMark, 2));
    for (const std::optional<double>& mark : {FStart, FEnd})
        if (mark)
            painter.drawLine(XOf(*mark), 1, XOf(*mark), h - 2);
}

bool SpanMarks::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FSlider && event->type() == QEvent::Resize)
        setGeometry(FSlider->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace corvanel::window
