#include "ui/MediaBadges.h"

#include "core/Localizable.h"
#include "ui/KindColors.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace rc {
namespace {

constexpr double kFilterRadius = 3; // not scaled
constexpr double kSymbolCountSpacing = 4;

QString kindKey(MediaKind kind)
{
    switch (kind) {
    case MediaKind::video: return QStringLiteral("video");
    case MediaKind::audio: return QStringLiteral("audio");
    case MediaKind::image: return QStringLiteral("image");
    }
    return QStringLiteral("video");
}

QSize ceilSize(const QSizeF &size)
{
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

// One symbol-and-number label, its width.
double paintCount(QPainter &painter, double x, const QRectF &rect, MediaKind kind, int count, const QColor &symbolColor,
                  const QColor &textColor, const QFont &font, double spacing)
{
    const QFontMetricsF metrics(font);
    const double symbol = metrics.height() * 0.85;
    symbols::paint(painter, QRectF(x, rect.center().y() - symbol / 2, symbol, symbol), kindcolors::symbol(kind),
                   symbolColor);
    x += symbol + spacing;
    const QString number = QString::number(count);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(QRectF(x, rect.top(), metrics.horizontalAdvance(number) + 1, rect.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, number);
    return symbol + spacing + metrics.horizontalAdvance(number);
}

} // namespace

void paintInfoRow(QPainter &painter, const QRectF &rect, const QString &label, const QString &value, double scale)
{
    const QFont valueFont = scaledFontAt(scale, TextStyle::caption, QFont::Medium);
    const QFontMetricsF valueMetrics(valueFont);
    const double valueWidth = std::min(rect.width(), valueMetrics.horizontalAdvance(value));
    painter.save();
    painter.setFont(valueFont);
    painter.setPen(kindcolors::primaryText());
    painter.drawText(QRectF(rect.right() - valueWidth, rect.top(), valueWidth, rect.height()),
                     Qt::AlignVCenter | Qt::AlignRight, valueMetrics.elidedText(value, Qt::ElideRight, valueWidth));
    const QFont labelFont = scaledFontAt(scale, TextStyle::caption);
    const double labelWidth = std::max(0.0, rect.width() - valueWidth - 6);
    painter.setFont(labelFont);
    painter.setPen(shellcolors::secondaryText());
    painter.drawText(QRectF(rect.left(), rect.top(), labelWidth, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(labelFont).elidedText(label, Qt::ElideRight, labelWidth));
    painter.restore();
}

InfoRow::InfoRow(QString label, QString value, QWidget *parent)
    : QWidget(parent), m_label(std::move(label)), m_value(std::move(value))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize InfoRow::sizeHint() const
{
    const double s = uiFontScaleOf(this);
    const QFontMetricsF label(scaledFontAt(s, TextStyle::caption));
    const QFontMetricsF value(scaledFontAt(s, TextStyle::caption, QFont::Medium));
    return ceilSize({label.horizontalAdvance(m_label) + 6 + value.horizontalAdvance(m_value), label.height()});
}

void InfoRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintInfoRow(painter, rect(), m_label, m_value, uiFontScaleOf(this));
}

void InfoRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

QSizeF filterButtonSize(int count, double scale)
{
    const QFontMetricsF metrics(scaledFontAt(scale, TextStyle::caption, QFont::DemiBold));
    const double symbol = metrics.height() * 0.85;
    return {symbol + kSymbolCountSpacing * scale + metrics.horizontalAdvance(QString::number(count)) + 16 * scale,
            metrics.height() + 8 * scale};
}

void paintFilterButton(QPainter &painter, const QRectF &rect, MediaKind kind, int count, bool selected, double scale)
{
    const QColor color = kindcolors::of(kind);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), kFilterRadius, kFilterRadius);
    QColor fill = color;
    if (!selected)
        fill.setAlphaF(0.15f);
    painter.fillPath(shape, fill);
    if (!selected) {
        QColor border = color;
        border.setAlphaF(0.4f);
        painter.setPen(QPen(border, 1));
        painter.drawPath(shape);
    }
    const QFont font = scaledFontAt(scale, TextStyle::caption, QFont::DemiBold);
    paintCount(painter, rect.left() + 8 * scale, rect, kind, count, selected ? QColor(Qt::white) : color,
               selected ? QColor(Qt::white) : kindcolors::primaryText(), font, kSymbolCountSpacing * scale);
    painter.restore();
}

MediaTypeFilterButton::MediaTypeFilterButton(MediaKind kind, int count, bool selected, QWidget *parent)
    : QAbstractButton(parent), m_kind(kind), m_count(count), m_selected(selected)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(localized(kindKey(kind)));
    setCursor(Qt::PointingHandCursor);
}

void MediaTypeFilterButton::setCount(int count)
{
    m_count = count;
    updateGeometry();
    update();
}

void MediaTypeFilterButton::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

QSize MediaTypeFilterButton::sizeHint() const
{
    return ceilSize(filterButtonSize(m_count, uiFontScaleOf(this)));
}

void MediaTypeFilterButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFilterButton(painter, rect(), m_kind, m_count, m_selected, uiFontScaleOf(this));
}

void MediaTypeFilterButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

QSizeF countBadgeSize(int video, int audio, int image, TextStyle style, double spacing, double scale)
{
    const QFontMetricsF metrics(scaledFontAt(scale, style));
    const double symbol = metrics.height() * 0.85;
    double width = 0;
    int shown = 0;
    for (int count : {video, audio, image}) {
        if (count < 1)
            continue;
        width += symbol + 2 * scale + metrics.horizontalAdvance(QString::number(count));
        ++shown;
    }
    if (shown > 1)
        width += (shown - 1) * spacing * scale;
    return {width, shown ? metrics.height() : 0};
}

void paintCountBadge(QPainter &painter, const QRectF &rect, int video, int audio, int image, bool selected,
                     TextStyle style, double spacing, double scale)
{
    const QFont font = scaledFontAt(scale, style);
    double x = rect.left();
    const int counts[] = {video, audio, image};
    painter.save();
    for (int i = 0; i < 3; ++i) {
        if (counts[i] < 1)
            continue;
        const MediaKind kind = MediaKind(i);
        QColor color = kindcolors::of(kind);
        if (selected)
            color = QColor(255, 255, 255, 204);
        x += paintCount(painter, x, rect, kind, counts[i], color, color, font, 2 * scale) + spacing * scale;
    }
    painter.restore();
}

MediaCountBadge::MediaCountBadge(int video, int audio, int image, bool selected, TextStyle style, double spacing,
                                 QWidget *parent)
    : QWidget(parent), m_counts{video, audio, image}, m_selected(selected), m_style(style), m_spacing(spacing)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize MediaCountBadge::sizeHint() const
{
    return ceilSize(countBadgeSize(m_counts[0], m_counts[1], m_counts[2], m_style, m_spacing, uiFontScaleOf(this)));
}

void MediaCountBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCountBadge(painter, rect(), m_counts[0], m_counts[1], m_counts[2], m_selected, m_style, m_spacing,
                    uiFontScaleOf(this));
}

void MediaCountBadge::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace rc
