#pragma once
// Two marks and the shaded span between them, painted over a horizontal slider (for the A–B
// loop over the position bar). A child of the slider, always its size, transparent to the
// mouse, so the slider works as before under it. UI thread only.
//
// Marks are fractions of the slider's travel (0: where the thumb's centre is at the minimum,
// 1: at the maximum), clamped to it; a missing mark is not drawn, and the span only with both.

#include <QWidget>

#include <optional>

class QAbstractSlider;

namespace corvanel::window {

class SpanMarks : public QWidget {
  public:
    explicit SpanMarks(QAbstractSlider* slider);

    void SetMarks(std::optional<double> start, std::optional<double> end);
    std::optional<double> Start() const { return FStart; }
    std::optional<double> End() const { return FEnd; }
    // The x of a fraction in the slider's pixels.
    int XOf(double fraction) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QAbstractSlider* FSlider;
    std::optional<double> FStart, FEnd;
};

} // namespace corvanel::window
