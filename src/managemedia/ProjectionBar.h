#pragma once

#include "managemedia/BarFrame.h"

#include <QWidget>

class QVariantAnimation;

namespace rc::managemedia {

class ProjectionBar final : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectionBar(QWidget *parent = nullptr);
    // A change of the leaving or arriving count animates from the previous
    // target values; the first values are shown at rest.
    void setValues(qint64 base, qint64 leaving, qint64 arriving, qint64 denom, QList<BarSegment> segments,
                   double phase = 0.28);
    const BarFrame &frame() const { return m_frame; }
    QVariantAnimation *animation() const { return m_animation; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BarFrame m_frame;
    bool m_hasValues = false;
    QVariantAnimation *m_animation;
    quint64 m_startTicket = 0;
};

} // namespace rc::managemedia
