#include "shell/ShellIcons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace rc {

QIcon previewToggleIcon(bool previewHidden)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(230, 230, 232);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRoundedRect(QRectF(6, 18, 36, 28), 6, 6);
    QPainterPath lens;
    lens.moveTo(44, 28);
    lens.lineTo(58, 20);
    lens.lineTo(58, 44);
    lens.lineTo(44, 36);
    lens.closeSubpath();
    painter.drawPath(lens);
    if (previewHidden) {
        QPen gap(Qt::transparent, 10);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(gap);
        painter.drawLine(QPointF(10, 6), QPointF(54, 58));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(QPen(ink, 5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(10, 6), QPointF(54, 58));
    }
    return QIcon(pixmap);
}

QIcon toolbarExtensionIcon(Qt::Orientation orientation, bool rightToLeft)
{
    QIcon icon;
    for (int side : {16, 32}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const double s = side / 16.0;
        // Drawn pointing right, then turned.
        painter.translate(side / 2.0, side / 2.0);
        if (orientation == Qt::Vertical)
            painter.rotate(90);
        else if (rightToLeft)
            painter.rotate(180);
        painter.translate(-side / 2.0, -side / 2.0);
        painter.setPen(QPen(QColor(230, 230, 232), 1.5 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (double x : {4.0, 8.5}) {
            const QPointF points[] = {{x * s, 4 * s}, {(x + 3.5) * s, 8 * s}, {x * s, 12 * s}};
            painter.drawPolyline(points, 3);
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

QImage applicationIconImage(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = side;
    QLinearGradient background(0, 0, 0, s);
    background.setColorAt(0, QColor(58, 64, 78));
    background.setColorAt(1, QColor(22, 24, 30));
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(0.04 * s, 0.04 * s, 0.92 * s, 0.92 * s), 0.2 * s, 0.2 * s);
    const QPointF centre(s / 2, s / 2);
    painter.setBrush(QColor(10, 132, 255));
    painter.drawEllipse(centre, 0.32 * s, 0.32 * s);
    painter.setBrush(QColor(22, 24, 30));
    for (int i = 0; i < 5; ++i) {
        const double angle = (-90 + i * 72) * M_PI / 180;
        painter.drawEllipse(centre + QPointF(std::cos(angle), std::sin(angle)) * 0.17 * s, 0.075 * s, 0.075 * s);
    }
    painter.drawEllipse(centre, 0.04 * s, 0.04 * s);
    painter.end();
    return image;
}

QPixmap applicationIconPixmap(int side)
{
    return QPixmap::fromImage(applicationIconImage(side));
}

QIcon applicationIcon()
{
    QIcon icon;
    for (int side : {16, 32, 64, 128, 256})
        icon.addPixmap(applicationIconPixmap(side));
    return icon;
}

} // namespace rc
