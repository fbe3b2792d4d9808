#pragma once

#include "managemedia/RowPart.h"

#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace rc::managemedia {

// What the side panels share when they build their rows and labels.

// A localized text with its "%@" filled in.
QString keyed(const QString &key, const QString &argument);
// A count in the localized number form.
QString counted(qint64 number);
// A thin separating line.
QFrame *divider(QWidget *parent);
void styleLabel(QLabel *label, double factor, QColor color);
// The radio mark of an option row.
RowPart radio(bool chosen);

} // namespace rc::managemedia
