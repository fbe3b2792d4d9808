#pragma once

#include <QIcon>
#include <QIconEngine>

#include <functional>
#include <memory>

namespace rc {

// An icon whose pixmaps are made the first time it is drawn or measured, and
// then are the made icon's in every size, mode and state. Qt builds some
// buttons whether or not they are ever shown, and asks the style for their
// icons as it does: a toolbar's overflow button painted its chevron at two
// sizes before the window's first frame (0.4 million instructions) for a
// toolbar that hardly ever overflows.
class DeferredIconEngine final : public QIconEngine
{
public:
    explicit DeferredIconEngine(std::function<QIcon()> make);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    bool isNull() override;
    QString key() const override;
    QIconEngine *clone() const override;

    // Whether the icon has been made (for tests).
    bool isMade() const { return bool(*m_made); }

private:
    const QIcon &made();

    std::function<QIcon()> m_make;
    // Shared by the copies Qt makes of the engine, so that it is made once.
    std::shared_ptr<std::unique_ptr<QIcon>> m_made;
};

// An icon made by `make` when it is first drawn or measured.
QIcon deferredIcon(std::function<QIcon()> make);

} // namespace rc
