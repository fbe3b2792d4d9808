#include "ui/LibraryGlyph.h"

#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace rc {

QPainterPath starPath(const QRectF &rect, int points, double innerRatio)
{
    QPainterPath path;
    if (points <= 0) {
        path.closeSubpath();
        return path;
    }
    const QPointF c = rect.center();
    const double outer = std::min(rect.width(), rect.height()) / 2;
    const double inner = innerRatio * outer;
    const double step = M_PI / points;
    double angle = -M_PI / 2;
    path.moveTo(c.x() + outer * std::cos(angle), c.y() - outer);
    for (int k = 1; k < 2 * points; ++k) {
        angle += step;
        const double radius = k % 2 ? inner : outer;
        path.lineTo(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
    }
    path.closeSubpath();
    return path;
}

LibraryGlyphGeometry libraryGlyphGeometry(const QRectF &offered, const LibraryGlyphRatios &r)
{
    LibraryGlyphGeometry g;
    const double s = std::min(offered.width(), offered.height());
    g.glyph = QRectF(offered.center().x() - s / 2, offered.center().y() - s / 2, s, s);
    const double inset = r.inset * s;
    g.body = g.glyph.adjusted(inset, inset, -inset, -inset);
    g.cornerRadius = r.corner * s;
    const double d = r.starOffset * s;
    const double n = r.starYNudge * s;
    const double star = r.starSize * s;
    const QPointF c = g.glyph.center();
    for (int i = 0; i < 4; ++i) {
        const double x = i % 2 == 0 ? -d : d;
        const double y = (i < 2 ? -d : d) + n;
        g.stars[i] = QRectF(c.x() + x - star / 2, c.y() + y - star / 2, star, star);
    }
    return g;
}

void paintLibraryGlyph(QPainter &painter, const QRectF &offered, const QColor &color, const LibraryGlyphRatios &ratios)
{
    const LibraryGlyphGeometry g = libraryGlyphGeometry(offered, ratios);
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize px(std::max(1, int(std::ceil(g.glyph.width() * dpr))), std::max(1, int(std::ceil(g.glyph.height() * dpr))));
    // Composited as one group: the stars erase only this image's square.
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-g.glyph.topLeft());
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(g.body, g.cornerRadius, g.cornerRadius);
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.setBrush(Qt::black);
        for (const QRectF &star : g.stars)
            p.drawPath(starPath(star, 5, ratios.starInner));
    }
    painter.drawImage(g.glyph.topLeft(), image);
}

QPixmap libraryGlyphPixmap(int side, const QColor &color, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(side, side) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintLibraryGlyph(painter, QRectF(0, 0, side, side), color);
    return pixmap;
}

QString driveSymbol(bool isNetwork, bool isInternal)
{
    if (isNetwork)
        return QStringLiteral("network");
    return isInternal ? QStringLiteral("internaldrive") : QStringLiteral("externaldrive");
}

FCPLibraryGlyph::FCPLibraryGlyph(QColor color, QWidget *parent) : QWidget(parent), m_color(std::move(color)) {}

void FCPLibraryGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintLibraryGlyph(painter, rect(), m_color);
}

DriveTypeIcon::DriveTypeIcon(bool isNetwork, bool isInternal, QColor color, TextStyle style, QWidget *parent)
    : QWidget(parent), m_isNetwork(isNetwork), m_isInternal(isInternal), m_color(std::move(color)), m_style(style)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DriveTypeIcon::sizeHint() const
{
    const int side = int(std::ceil(QFontMetricsF(scaledFont(this, m_style)).height()));
    return {side, side};
}

void DriveTypeIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    symbols::paint(painter, rect(), symbol(), m_color);
}

void DriveTypeIcon::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace rc
