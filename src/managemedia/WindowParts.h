#pragma once

#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace rc::managemedia {

// What the window's views share when they build their labels and panes.

void colour(QLabel *label, const QColor &color);
QLabel *label(const QString &text, double factor, const QColor &color, QWidget *parent);
QLabel *symbolLabel(const QString &name, double points, const QColor &color, QWidget *parent);
QFrame *plainDivider(QWidget *parent, Qt::Orientation orientation = Qt::Horizontal);
void paintPanel(QWidget *widget);
// An empty pane: icon, title, subtitle and a hint line, centred.
QWidget *emptyPane(const QString &symbol, const QString &title, const QString &subtitle, const QString &hint,
                   QLabel **subtitleOut = nullptr);
QWidget *loadingPane(const QString &textKey);

} // namespace rc::managemedia
