#include "ui/DeferredIconEngine.h"

namespace rc {

DeferredIconEngine::DeferredIconEngine(std::function<QIcon()> make)
    : m_make(std::move(make)), m_made(std::make_shared<std::unique_ptr<QIcon>>())
{
}

const QIcon &DeferredIconEngine::made()
{
    if (!*m_made)
        *m_made = std::make_unique<QIcon>(m_make());
    return **m_made;
}

void DeferredIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    made().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize DeferredIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return made().actualSize(size, mode, state);
}

QPixmap DeferredIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return made().pixmap(size, 1.0, mode, state);
}

QPixmap DeferredIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    // `size` is in device pixels: the made icon is asked as QIcon asks its
    // engine, for the size in points at `scale`.
    return made().pixmap(QSizeF(size / scale).toSize(), scale, mode, state);
}

QList<QSize> DeferredIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return made().availableSizes(mode, state);
}

bool DeferredIconEngine::isNull()
{
    return false;
}

QString DeferredIconEngine::key() const
{
    return QStringLiteral("deferred");
}

QIconEngine *DeferredIconEngine::clone() const
{
    return new DeferredIconEngine(*this);
}

QIcon deferredIcon(std::function<QIcon()> make)
{
    return QIcon(new DeferredIconEngine(std::move(make)));
}

} // namespace rc
