#pragma once

#include "ui/StatusCapsule.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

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

} // namespace rc
