#include "preview/AttributeMatchBadge.h"

#include "ui/KindColors.h"
#include "ui/ScaledFont.h"
#include "ui/ShellColors.h"
#include "ui/UITextSizeScaling.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace rc {
namespace {

constexpr double kSymbolLabelSpacing = 3;
constexpr double kSidePadding = 6;
constexpr double kValueBadgeSpacing = 4;

QSize ceilSize(const QSizeF &size)
{
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

} // namespace

std::optional<Capsule> attributeMatchCapsule(AttributeMatchState state, const std::optional<QString> &label)
{
    const QString text = label.value_or(QString());
    switch (state) {
    case AttributeMatchState::none: return std::nullopt;
    case AttributeMatchState::match:
        return Capsule{QStringLiteral("equal.circle.fill"), text, kindcolors::green(), kSidePadding, 0};
    case AttributeMatchState::mismatch:
        return Capsule{QStringLiteral("exclamationmark.triangle.fill"), text, kindcolors::orange(), kSidePadding, 0};
    }
    return std::nullopt;
}

QSizeF attributeMatchBadgeSize(AttributeMatchState state, const std::optional<QString> &label, double scale)
{
    if (state == AttributeMatchState::none)
        return {0, 0};
    const QFontMetricsF metrics(scaledFontAt(scale, TextStyle::caption2));
    // The symbol takes a square of the line height, as paintCapsule draws it.
    double width = metrics.height() + 2 * kSidePadding * scale;
    if (label)
        width += kSymbolLabelSpacing * scale + metrics.horizontalAdvance(*label);
    return {width, metrics.height()};
}

void paintAttributeMatchBadge(QPainter &painter, const QRectF &rect, AttributeMatchState state,
                              const std::optional<QString> &label, double scale)
{
    if (const auto capsule = attributeMatchCapsule(state, label))
        paintCapsule(painter, rect, *capsule, scale);
}

std::optional<QString> attributeCompareBadgeLabel(AttributeMatchState state, const std::optional<QString> &matchLabel,
                                                  const std::optional<QString> &mismatchLabel)
{
    switch (state) {
    case AttributeMatchState::none: return std::nullopt;
    case AttributeMatchState::match: return matchLabel;
    case AttributeMatchState::mismatch: return mismatchLabel;
    }
    return std::nullopt;
}

QSizeF attributeCompareLabelSize(const QString &valueText, AttributeMatchState state,
                                 const std::optional<QString> &badgeLabel, double scale)
{
    const QFontMetricsF metrics(scaledFontAt(scale, TextStyle::caption2));
    double width = metrics.horizontalAdvance(valueText);
    double height = metrics.height();
    if (state != AttributeMatchState::none) {
        const QSizeF badge = attributeMatchBadgeSize(state, badgeLabel, scale);
        width += kValueBadgeSpacing * scale + badge.width();
        height = std::max(height, badge.height());
    }
    return {width, height};
}

AttributeCompareLayout attributeCompareLayout(const QSizeF &size, const QString &valueText, AttributeMatchState state,
                                              const std::optional<QString> &badgeLabel, double scale)
{
    AttributeCompareLayout layout;
    const QFontMetricsF metrics(scaledFontAt(scale, TextStyle::caption2));
    layout.badge = attributeMatchCapsule(state, badgeLabel);
    const QSizeF badge = attributeMatchBadgeSize(state, badgeLabel, scale);
    const double reserved = layout.badge ? badge.width() + kValueBadgeSpacing * scale : 0;
    const double available = std::max(0.0, size.width() - reserved);
    const double natural = metrics.horizontalAdvance(valueText);
    layout.shownValue = natural <= available ? valueText : metrics.elidedText(valueText, Qt::ElideRight, available);
    const double valueWidth = std::min(natural, available);
    layout.valueRect = QRectF(0, 0, valueWidth, size.height());
    if (layout.badge)
        layout.badgeRect = QRectF(valueWidth + kValueBadgeSpacing * scale, (size.height() - badge.height()) / 2,
                                  badge.width(), badge.height());
    return layout;
}

void paintAttributeCompareLabel(QPainter &painter, const QRectF &rect, const QString &valueText,
                                AttributeMatchState state, const std::optional<QString> &badgeLabel, double scale)
{
    const AttributeCompareLayout layout = attributeCompareLayout(rect.size(), valueText, state, badgeLabel, scale);
    painter.save();
    painter.translate(rect.topLeft());
    painter.setFont(scaledFontAt(scale, TextStyle::caption2));
    painter.setPen(shellcolors::secondaryText());
    // A pixel of slack: the advance is fractional and drawText would elide
    // again what already fits.
    painter.drawText(layout.valueRect.adjusted(0, 0, 1, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     layout.shownValue);
    if (layout.badge)
        paintCapsule(painter, layout.badgeRect, *layout.badge, scale);
    painter.restore();
}

AttributeMatchBadge::AttributeMatchBadge(AttributeMatchState state, std::optional<QString> label, QWidget *parent)
    : QWidget(parent), m_state(state), m_label(std::move(label))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AttributeMatchBadge::setState(AttributeMatchState state)
{
    if (state == m_state)
        return;
    m_state = state;
    updateGeometry();
    update();
}

QSize AttributeMatchBadge::sizeHint() const
{
    return ceilSize(attributeMatchBadgeSize(m_state, m_label, uiFontScaleOf(this)));
}

void AttributeMatchBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintAttributeMatchBadge(painter, rect(), m_state, m_label, uiFontScaleOf(this));
}

void AttributeMatchBadge::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

AttributeCompareLabel::AttributeCompareLabel(QString valueText, AttributeMatchState matchState,
                                             std::optional<QString> matchLabel, std::optional<QString> mismatchLabel,
                                             QWidget *parent)
    : QWidget(parent), m_valueText(std::move(valueText)), m_state(matchState), m_matchLabel(std::move(matchLabel)),
      m_mismatchLabel(std::move(mismatchLabel))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AttributeCompareLabel::setMatchState(AttributeMatchState state)
{
    m_state = state;
    updateGeometry();
    update();
}

std::optional<QString> AttributeCompareLabel::badgeLabel() const
{
    return attributeCompareBadgeLabel(m_state, m_matchLabel, m_mismatchLabel);
}

AttributeCompareLayout AttributeCompareLabel::layoutNow() const
{
    return attributeCompareLayout(size(), m_valueText, m_state, badgeLabel(), uiFontScaleOf(this));
}

QSize AttributeCompareLabel::sizeHint() const
{
    return ceilSize(attributeCompareLabelSize(m_valueText, m_state, badgeLabel(), uiFontScaleOf(this)));
}

QSize AttributeCompareLabel::minimumSizeHint() const
{
    const double scale = uiFontScaleOf(this);
    const QSizeF full = attributeCompareLabelSize(m_valueText, m_state, badgeLabel(), scale);
    if (m_state == AttributeMatchState::none)
        return ceilSize({0, full.height()});
    const QSizeF badge = attributeMatchBadgeSize(m_state, badgeLabel(), scale);
    return ceilSize({badge.width() + kValueBadgeSpacing * scale, full.height()});
}

void AttributeCompareLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintAttributeCompareLabel(painter, rect(), m_valueText, m_state, badgeLabel(), uiFontScaleOf(this));
}

void AttributeCompareLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace rc
