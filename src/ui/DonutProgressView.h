#pragma once

#include <QColor>
#include <QWidget>

namespace rc {

// A progress ring: a track circle and an arc from twelve o'clock, clockwise,
// over the fraction done. Diameter and line width are in points and scale
// with uiFontScale.
class DonutProgressView : public QWidget
{
    Q_OBJECT

public:
    explicit DonutProgressView(double diameter, double lineWidth, QWidget *parent = nullptr);

    double progress() const { return m_progress; }
    // Clamped to 0...1; a value that is not a number counts as 0.
    void setProgress(double progress);

    QColor trackColor = QColor(128, 128, 128, 77);
    QColor progressColor = QColor(10, 132, 255);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    double m_diameter;
    double m_lineWidth;
    double m_progress = 0;
};

} // namespace rc
