#pragma once

#include "ui/StatusCapsule.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace rc {

// Whether one attribute of a file agrees with the same attribute of another.
enum class AttributeMatchState { none, match, mismatch };

// The capsule a badge draws: the green "equal" symbol for a match, the
// orange warning triangle for a mismatch, each with the label when there is
// one; nothing for `none`.
std::optional<Capsule> attributeMatchCapsule(AttributeMatchState state, const std::optional<QString> &label);

// A badge of state `none` takes no space. Without a label the symbol stands
// alone between the side paddings: no spacing is kept for a missing word.
QSizeF attributeMatchBadgeSize(AttributeMatchState state, const std::optional<QString> &label, double scale);
void paintAttributeMatchBadge(QPainter &painter, const QRectF &rect, AttributeMatchState state,
                              const std::optional<QString> &label, double scale);

// Where a compare label puts its parts in a given width: the value text on
// one line, shortened at its end when the width is short, then the badge
// (which is never shortened) 4 points after it.
struct AttributeCompareLayout {
    QString shownValue;
    QRectF valueRect;
    std::optional<Capsule> badge;
    QRectF badgeRect;
};

// The label the badge of a compare label carries: the match label for a
// match, the mismatch label for a mismatch, none otherwise.
std::optional<QString> attributeCompareBadgeLabel(AttributeMatchState state, const std::optional<QString> &matchLabel,
                                                  const std::optional<QString> &mismatchLabel);
QSizeF attributeCompareLabelSize(const QString &valueText, AttributeMatchState state,
                                 const std::optional<QString> &badgeLabel, double scale);
AttributeCompareLayout attributeCompareLayout(const QSizeF &size, const QString &valueText, AttributeMatchState state,
                                              const std::optional<QString> &badgeLabel, double scale);
void paintAttributeCompareLabel(QPainter &painter, const QRectF &rect, const QString &valueText,
                                AttributeMatchState state, const std::optional<QString> &badgeLabel, double scale);

class AttributeMatchBadge : public QWidget
{
    Q_OBJECT

public:
    explicit AttributeMatchBadge(AttributeMatchState state, std::optional<QString> label = std::nullopt,
                                 QWidget *parent = nullptr);
    void setState(AttributeMatchState state);
    AttributeMatchState state() const { return m_state; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    AttributeMatchState m_state;
    std::optional<QString> m_label;
};

class AttributeCompareLabel : public QWidget
{
    Q_OBJECT

public:
    AttributeCompareLabel(QString valueText, AttributeMatchState matchState,
                          std::optional<QString> matchLabel = std::nullopt,
                          std::optional<QString> mismatchLabel = std::nullopt, QWidget *parent = nullptr);
    void setMatchState(AttributeMatchState state);
    QString valueText() const { return m_valueText; }
    AttributeMatchState matchState() const { return m_state; }
    // The parts as they are drawn at the widget's present size.
    AttributeCompareLayout layoutNow() const;
    QSize sizeHint() const override;
    // Down to the badge alone: the value text gives way first.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::optional<QString> badgeLabel() const;

    QString m_valueText;
    AttributeMatchState m_state;
    std::optional<QString> m_matchLabel;
    std::optional<QString> m_mismatchLabel;
};

} // namespace rc
