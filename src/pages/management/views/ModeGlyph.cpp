#include "pages/management/views/ModeGlyph.h"

#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/Page3ViewRules.h"
#include "ui/LibraryGlyph.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QPainter>

namespace rc::page3 {

ModeGlyph::ModeGlyph(int mode, double glyphSize, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_glyphSize(glyphSize)
{
    setFixedSize(88, 76);
}

void ModeGlyph::paintEvent(QPaintEvent *)
{
    const auto mode = DestinationPanelMode(m_mode);
    if (mode == DestinationPanelMode::none)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = shellcolors::secondaryText();
    const double g = m_glyphSize;
    const double w = width();
    const double h = height();
    const QPointF library(0.383 * w, 0.5 * h);
    paintLibraryGlyph(painter, QRectF(library - QPointF(0.625 * g, 0.625 * g), QSizeF(1.25 * g, 1.25 * g)), tint);
    for (double y : {0.194, 0.806})
        symbols::paint(painter, QRectF(QPointF(0.843 * w - g / 2, y * h - g / 2), QSizeF(g, g)),
                       QStringLiteral("folder.fill"), tint);
    const GlyphGeometry geometry = modeGlyphGeometry(mode, size(), g);
    painter.setPen(QPen(tint, geometry.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const GlyphArrow &arrow : geometry.arrows)
        painter.drawLines(QList<QLineF>{arrow.shaft, arrow.headLeft, arrow.headRight});
}

} // namespace rc::page3
