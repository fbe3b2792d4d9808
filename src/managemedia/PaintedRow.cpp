#include "managemedia/PaintedRow.h"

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

PaintedRow::PaintedRow(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::ArrowCursor);
    // A row with an action is a button of the keyboard's too (Space
    // chooses it); a row without one is disabled and skipped.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PaintedRow::setParts(QList<RowPart> parts)
{
    m_parts = std::move(parts);
    setAccessibleName(plainText());
    updateGeometry();
    update();
}

void PaintedRow::setTinted(bool tinted)
{
    m_tinted = tinted;
    update();
}

void PaintedRow::setPadding(double vertical, double horizontal)
{
    m_vertical = vertical;
    m_horizontal = horizontal;
    updateGeometry();
}

QString PaintedRow::plainText() const
{
    QStringList texts;
    for (const RowPart &part : m_parts) {
        if (part.kind == RowPart::Kind::text)
            texts.append(part.value);
        if (part.kind == RowPart::Kind::capsule)
            texts.append(part.value.section(u'\n', 1));
    }
    return texts.join(u' ');
}

QSize PaintedRow::sizeHint() const
{
    const Metrics m(uiFontScaleOf(this));
    double height = m.calloutHeight;
    for (const RowPart &part : m_parts)
        height = std::max(height, part.kind == RowPart::Kind::text ? m.height(part.style) : 0.0);
    return QSize(int(m.s(120)), int(std::ceil(height + 2 * m.s(m_vertical))));
}

void PaintedRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

void PaintedRow::paintEvent(QPaintEvent *)
{
    const Metrics m(uiFontScaleOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    if (m_tinted)
        painter.fillRect(rect(), colors::withAlpha(colors::blue(), 0.3));
    const QRectF line(0, 0, 0, height());
    // Fixed parts first, so that the spacer takes what is left.
    double fixed = 0;
    int spacers = 0;
    QList<double> widths;
    for (const RowPart &part : m_parts) {
        double w = 0;
        switch (part.kind) {
        case RowPart::Kind::symbol: w = part.frame > 0 ? m.s(part.frame) : m.height(part.style) * 0.9; break;
        case RowPart::Kind::text: {
            QFont font = m.font(part.style);
            w = QFontMetricsF(font).horizontalAdvance(part.value) + 1;
            break;
        }
        case RowPart::Kind::capsule: {
            const Capsule capsule{part.value.section(u'\n', 0, 0), part.value.section(u'\n', 1), part.color, 6, 0};
            w = capsuleSize(capsule, m.scale).width();
            break;
        }
        case RowPart::Kind::drive: w = m.caption2Height * 0.9; break;
        case RowPart::Kind::spacer:
            w = m.s(part.minLength);
            ++spacers;
            break;
        }
        widths.append(w);
        fixed += w;
    }
    const double gaps = m.s(m_spacing) * std::max<qsizetype>(0, m_parts.size() - 1);
    const double room = width() - 2 * m.s(m_horizontal) - gaps - fixed;
    double x = m.s(m_horizontal);
    for (qsizetype i = 0; i < m_parts.size(); ++i) {
        const RowPart &part = m_parts[i];
        double w = widths[i];
        if (part.kind == RowPart::Kind::spacer && room > 0 && spacers > 0)
            w += room / spacers;
        if (part.kind == RowPart::Kind::text && room < 0)
            w = std::max(0.0, w + room); // the text gives way, cut at its end
        switch (part.kind) {
        case RowPart::Kind::symbol: {
            const double side = m.height(part.style) * 0.9;
            drawSymbol(painter, x + (w - side) / 2, line, side, part.value, part.color);
            break;
        }
        case RowPart::Kind::text: {
            QFont font = m.font(part.style);
            if (part.monospaced)
                font = m.caption2Mono;
            drawLine(painter, x, line, w, part.value, font, part.color);
            break;
        }
        case RowPart::Kind::capsule:
            drawCapsule(painter, x, line, part.value.section(u'\n', 0, 0), part.value.section(u'\n', 1), part.color, m);
            break;
        case RowPart::Kind::drive:
            drawSymbol(painter, x, line, w, driveSymbol(part.isNetwork, part.isInternal), part.color);
            break;
        case RowPart::Kind::spacer: break;
        }
        x += w + m.s(m_spacing);
    }
}

} // namespace rc::managemedia
