#include "ui/StatusCapsule.h"

#include "core/Localizable.h"
#include "model/UiText.h"
#include "model/VolumeNames.h"
#include "ui/KindColors.h"
#include "ui/ScaledFont.h"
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

constexpr double kCornerRadius = 2; // not scaled
constexpr double kSymbolTextSpacing = 3;
constexpr double kLabelBadgeSpacing = 4;

QString groupedNumber(qint64 value, const QLocale &locale)
{
    const QString text = locale.toString(value);
    return text.isEmpty() ? QString::number(value) : text;
}

} // namespace

QSize capsuleSize(const Capsule &capsule, double scale)
{
    const QFontMetricsF metrics(scaledFontAt(scale, TextStyle::caption2));
    const double symbol = metrics.height();
    const double width = symbol + kSymbolTextSpacing * scale + metrics.horizontalAdvance(capsule.text)
                         + 2 * capsule.horizontalPadding * scale;
    const double height = metrics.height() + 2 * capsule.verticalPadding * scale;
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void paintCapsule(QPainter &painter, const QRectF &rect, const Capsule &capsule, double scale)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = capsule.color;
    tint.setAlphaF(0.15f);
    QPainterPath shape;
    shape.addRoundedRect(rect, kCornerRadius, kCornerRadius);
    painter.fillPath(shape, tint);
    const QFont font = scaledFontAt(scale, TextStyle::caption2);
    const QFontMetricsF metrics(font);
    const double symbol = metrics.height() * 0.85;
    double x = rect.left() + capsule.horizontalPadding * scale;
    symbols::paint(painter, QRectF(x, rect.center().y() - symbol / 2, symbol, symbol), capsule.symbol, capsule.color);
    x += metrics.height() + kSymbolTextSpacing * scale;
    painter.setFont(font);
    painter.setPen(capsule.color);
    const QRectF textRect(x, rect.top(), rect.right() - capsule.horizontalPadding * scale - x, rect.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(capsule.text, Qt::ElideMiddle, textRect.width()));
    painter.restore();
}

QString sizeBytesText(const QString &humanReadable, qint64 bytes, const QLocale &locale)
{
    const QString number = groupedNumber(bytes, locale) + u' ' + localized(QStringLiteral("size_bytes_suffix"));
    if (humanReadable.isEmpty())
        return number;
    return humanReadable + QStringLiteral(" \u00B7 ") + number;
}

std::optional<Capsule> sizeMatchCapsule(const SizeMatchState &state, const QLocale &locale)
{
    switch (state.kind) {
    case SizeMatchState::Kind::none: return std::nullopt;
    case SizeMatchState::Kind::match:
        return Capsule{QStringLiteral("equal.circle.fill"), localized(QStringLiteral("size_match_badge")),
                       kindcolors::green()};
    case SizeMatchState::Kind::mismatch: {
        // The magnitude without overflow for the most negative delta.
        const quint64 magnitude = state.delta < 0 ? 0 - quint64(state.delta) : quint64(state.delta);
        QString number = locale.toString(magnitude);
        if (number.isEmpty())
            number = QString::number(magnitude);
        return Capsule{QStringLiteral("exclamationmark.triangle.fill"),
                       UiText::format(QStringLiteral("size_mismatch_badge %@"), {number}),
                       kindcolors::orange()};
    }
    }
    return std::nullopt;
}

Capsule unreachableCapsule(const std::optional<QString> &volumeName, UnreachableBadgeKind kind)
{
    const QString text = volumeName && !volumeName->isEmpty() ? displayedVolumeName(*volumeName) : QStringLiteral("?");
    if (kind == UnreachableBadgeKind::fileMissing)
        return {QStringLiteral("exclamationmark.triangle.fill"), text, kindcolors::red(), 6, 2};
    return {QStringLiteral("externaldrive.badge.xmark"), text, kindcolors::orange(), 6, 2};
}

QString unreachableAccessibleText(const std::optional<QString> &volumeName, UnreachableBadgeKind kind)
{
    if (kind == UnreachableBadgeKind::fileMissing)
        return localized(QStringLiteral("file_missing_relink"));
    const QString disconnected = localized(QStringLiteral("drive_disconnected"));
    if (volumeName && !volumeName->isEmpty())
        return displayedVolumeName(*volumeName) + u' ' + disconnected;
    return disconnected;
}

Capsule deletedFolderCapsule()
{
    return {QStringLiteral("trash.fill"), localized(QStringLiteral("폴더가 삭제되었습니다")), kindcolors::red(), 6, 2};
}

CapsuleView::CapsuleView(Capsule capsule, QWidget *parent) : QWidget(parent), m_capsule(std::move(capsule))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleView::setCapsule(Capsule capsule)
{
    m_capsule = std::move(capsule);
    updateGeometry();
    update();
}

QSize CapsuleView::sizeHint() const
{
    return capsuleSize(m_capsule, uiFontScaleOf(this));
}

void CapsuleView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCapsule(painter, rect(), m_capsule, uiFontScaleOf(this));
}

void CapsuleView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

SizeBytesLabel::SizeBytesLabel(QString humanReadable, qint64 bytes, SizeMatchState state, QWidget *parent)
    : QWidget(parent), m_humanReadable(std::move(humanReadable)), m_bytes(bytes), m_state(state)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString SizeBytesLabel::text() const
{
    return sizeBytesText(m_humanReadable, m_bytes, locale());
}

QSize SizeBytesLabel::sizeHint() const
{
    const double s = uiFontScaleOf(this);
    const QFontMetricsF metrics(scaledFontAt(s, TextStyle::caption2));
    double width = metrics.horizontalAdvance(text());
    double height = metrics.height();
    if (const auto badge = sizeMatchCapsule(m_state, locale())) {
        const QSize size = capsuleSize(*badge, s);
        width += kLabelBadgeSpacing * s + size.width();
        height = std::max<double>(height, size.height());
    }
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void SizeBytesLabel::paintEvent(QPaintEvent *)
{
    const double s = uiFontScaleOf(this);
    QPainter painter(this);
    const QFont font = scaledFontAt(s, TextStyle::caption2);
    painter.setFont(font);
    painter.setPen(shellcolors::secondaryText());
    const QString label = text();
    const double textWidth = QFontMetricsF(font).horizontalAdvance(label);
    painter.drawText(QRectF(0, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    if (const auto badge = sizeMatchCapsule(m_state, locale())) {
        const QSize size = capsuleSize(*badge, s);
        paintCapsule(painter, QRectF(textWidth + kLabelBadgeSpacing * s, (height() - size.height()) / 2.0, size.width(),
                                     size.height()),
                     *badge, s);
    }
}

void SizeBytesLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace rc
