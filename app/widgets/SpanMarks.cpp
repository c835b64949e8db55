#include "app/widgets/SpanMarks.h"

#include <QAbstractSlider>
#include <QEvent>
#include <QPainter>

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
    // The thumb's centre travels from half a thumb in to half a thumb before the end; the
    // window's look draws the thumb 12 px wide with a 1 px border. (The style's own rectangles
    // are not to be had for a style sheet without the slider's protected style option.)
    constexpr int kThumb = 14;
    const int span = std::max(FSlider->width() - kThumb, 1);
    return kThumb / 2 + static_cast<int>(std::clamp(fraction, 0.0, 1.0) * span + 0.5);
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
