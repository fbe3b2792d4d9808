#include "managemedia/ProjectionBar.h"

#include "core/Localizable.h"
#include "linkstatus/LinkStatusModel.h"
#include "model/FileSizeFormat.h"
#include "relink/AutoRelinkViewModel.h"
#include "relink/FixBrokenChoices.h"
#include "relink/LinkStatusLists.h"
#include "ui/FileIcons.h"
#include "ui/LibraryGlyph.h"
#include "ui/ScaledLength.h"
#include "ui/ShellColors.h"
#include "ui/StatusCapsule.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace rc::managemedia {

ProjectionBar::ProjectionBar(QWidget *parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_frame.progress = value.toDouble();
        update();
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ProjectionBar::sizeHint() const
{
    return QSize(scaled(this, 60), scaled(this, 6));
}

void ProjectionBar::setValues(qint64 base, qint64 leaving, qint64 arriving, qint64 denom, QList<BarSegment> segments,
                              double phase)
{
    m_frame.base = base;
    m_frame.denom = denom;
    m_frame.segments = std::move(segments);
    if (!m_hasValues) {
        m_hasValues = true;
        m_frame.fromLeaving = m_frame.toLeaving = leaving;
        m_frame.fromArriving = m_frame.toArriving = arriving;
        m_frame.progress = 1;
        update();
        return;
    }
    if (leaving == m_frame.toLeaving && arriving == m_frame.toArriving) {
        update();
        return;
    }
    m_animation->stop();
    m_frame.fromLeaving = m_frame.toLeaving;
    m_frame.fromArriving = m_frame.toArriving;
    m_frame.toLeaving = leaving;
    m_frame.toArriving = arriving;
    const double seconds
        = barAnimationSeconds(m_frame.fromLeaving, m_frame.toLeaving, m_frame.fromArriving, m_frame.toArriving, phase);
    m_frame.progress = 0;
    update();
    // The run to 1 starts on the next turn of the event loop, after this
    // update has drawn the reset.
    const quint64 ticket = ++m_startTicket;
    QTimer::singleShot(0, this, [this, ticket, seconds] {
        if (ticket != m_startTicket)
            return;
        m_animation->setDuration(int(seconds * 1000));
        m_animation->start();
    });
}

void ProjectionBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double h = scaled(this, 6);
    paintDistributionBar(painter, QRectF(0, (height() - h) / 2, width(), h), m_frame);
}

} // namespace rc::managemedia
