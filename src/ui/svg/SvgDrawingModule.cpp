#include "ui/SvgDrawing.h"

#include <QPainter>
#include <QSvgRenderer>

extern "C" Q_DECL_EXPORT bool rc_drawSvg(const QString &path, QPainter &painter, const QRectF &bounds)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return false;
    renderer.render(&painter, bounds);
    return true;
}
