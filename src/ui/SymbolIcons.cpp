#include "ui/SymbolIcons.h"

#include "core/Log.h"
#include "ui/SvgDrawing.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <cmath>
#include <memory>

namespace rc::symbols {
namespace {

struct Entry {
    QString svg;   // resource path, or "drawn:KIND"
    QString badge; // empty, or plus, minus, xmark, question, exclamation, slash
};

const QHash<QString, Entry> &table()
{
    static const QHash<QString, Entry> entries = [] {
        QHash<QString, Entry> map;
        QFile file(QStringLiteral(":/symbols/symbols.tsv"));
        if (!file.open(QIODevice::ReadOnly)) {
            logLine(QStringLiteral("🔴 [Symbols] the symbol table is not bundled"));
            return map;
        }
        for (const QByteArray &raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.isEmpty() || line.startsWith(u'#'))
                continue;
            const QStringList columns = line.split(u'\t');
            if (columns.size() < 2)
                continue;
            const QString source = columns[1].startsWith(QStringLiteral("drawn:"))
                                       ? columns[1]
                                       : QStringLiteral(":/symbols/") + columns[1];
            map.insert(columns[0], Entry{source, columns.value(2)});
        }
        return map;
    }();
    return entries;
}

int g_svgRenders = 0;

struct PixmapKey {
    QString name;
    int side;
    QRgb color;
    qreal ratio;
    bool operator==(const PixmapKey &) const = default;
};

size_t qHash(const PixmapKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.name, key.side, key.color, key.ratio);
}

void drawShape(QPainter &p, const QString &kind, double side)
{
    if (kind == QLatin1String("equal")) {
        p.drawEllipse(QRectF(0, 0, side, side));
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        const double w = side * 0.46, h = side * 0.1;
        p.drawRect(QRectF((side - w) / 2, side * 0.36, w, h));
        p.drawRect(QRectF((side - w) / 2, side * 0.54, w, h));
    }
}

// A badge in the lower right corner, set off from the base by a clear ring.
void drawBadge(QPainter &p, const QString &badge, double side)
{
    const double d = side * 0.56;
    const QRectF disc(side - d, side - d, d, d);
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    if (badge == QLatin1String("slash")) {
        QPen gap(Qt::black, side * 0.22, Qt::SolidLine, Qt::RoundCap);
        p.setPen(gap);
        p.drawLine(QPointF(side * 0.12, side * 0.12), QPointF(side * 0.88, side * 0.88));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(QPen(Qt::black, side * 0.09, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(side * 0.12, side * 0.12), QPointF(side * 0.88, side * 0.88));
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(disc.adjusted(-side * 0.08, -side * 0.08, side * 0.08, side * 0.08));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawEllipse(disc);
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    const QPointF c = disc.center();
    const double a = d * 0.26;
    QPen mark(Qt::black, d * 0.16, Qt::SolidLine, Qt::RoundCap);
    p.setPen(mark);
    if (badge == QLatin1String("plus") || badge == QLatin1String("minus")) {
        p.drawLine(QPointF(c.x() - a, c.y()), QPointF(c.x() + a, c.y()));
        if (badge == QLatin1String("plus"))
            p.drawLine(QPointF(c.x(), c.y() - a), QPointF(c.x(), c.y() + a));
    } else if (badge == QLatin1String("xmark")) {
        p.drawLine(QPointF(c.x() - a, c.y() - a), QPointF(c.x() + a, c.y() + a));
        p.drawLine(QPointF(c.x() - a, c.y() + a), QPointF(c.x() + a, c.y() - a));
    } else if (badge == QLatin1String("exclamation")) {
        p.drawLine(QPointF(c.x(), c.y() - a * 1.1), QPointF(c.x(), c.y() + a * 0.3));
        p.drawPoint(QPointF(c.x(), c.y() + a * 1.0));
    } else if (badge == QLatin1String("question")) {
        QPainterPath hook;
        hook.arcMoveTo(QRectF(c.x() - a * 0.8, c.y() - a * 1.3, a * 1.6, a * 1.3), 160);
        hook.arcTo(QRectF(c.x() - a * 0.8, c.y() - a * 1.3, a * 1.6, a * 1.3), 160, -230);
        hook.lineTo(c.x(), c.y() + a * 0.3);
        p.setBrush(Qt::NoBrush);
        p.drawPath(hook);
        p.drawPoint(QPointF(c.x(), c.y() + a * 1.0));
    }
}

QImage placeholder(int px)
{
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QPen(Qt::black, std::max(1.0, px / 12.0)));
    p.drawRect(QRectF(0.5, 0.5, px - 1, px - 1));
    p.drawLine(QPointF(0, 0), QPointF(px, px));
    p.drawLine(QPointF(0, px), QPointF(px, 0));
    return image;
}

// The symbol's shape as an alpha mask, px pixels square.
QImage mask(const QString &name, int px)
{
    const auto it = table().constFind(name);
    if (it == table().constEnd()) {
        static QSet<QString> reported;
        if (!reported.contains(name)) {
            reported.insert(name);
            logLine(QStringLiteral("⚠️ [Symbols] no icon for \"%1\"").arg(name));
        }
        return placeholder(px);
    }
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    if (it->svg.startsWith(QStringLiteral("drawn:"))) {
        drawShape(p, it->svg.mid(6), px);
    } else {
        ++g_svgRenders;
        drawSvg(it->svg, p, QRectF(0, 0, px, px));
    }
    if (!it->badge.isEmpty())
        drawBadge(p, it->badge, px);
    return image;
}

} // namespace

QStringList mappedNames()
{
    QStringList names = table().keys();
    names.sort();
    return names;
}

bool isMapped(const QString &name)
{
    return table().contains(name);
}

QPixmap pixmap(const QString &name, int side, const QColor &color, qreal devicePixelRatio)
{
    static QHash<PixmapKey, QPixmap> cache;
    const PixmapKey key{name, side, color.rgba(), devicePixelRatio};
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const int px = std::max(1, int(std::lround(side * devicePixelRatio)));
    QImage image = mask(name, px);
    {
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(std::move(image));
    result.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, result);
    return result;
}

void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color)
{
    const int side = std::max(1, int(std::lround(std::min(rect.width(), rect.height()))));
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = pixmap(name, side, color, ratio);
    const QPointF topLeft(rect.center().x() - side / 2.0, rect.center().y() - side / 2.0);
    painter.drawPixmap(topLeft, pm);
}

int svgRenderCount()
{
    return g_svgRenders;
}

} // namespace rc::symbols
