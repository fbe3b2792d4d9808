#pragma once

#include "managemedia/ManageMediaPainting.h"
#include "relink/AutoRelinkViewState.h"

#include <QAbstractItemView>
#include <QColor>
#include <QDateTime>
#include <QEvent>
#include <QPainter>

#include <optional>

namespace rc::managemedia {

// What the centre lists' rows share when they paint and take clicks.

// A candidate's agreement with the lost file on one attribute: the preview's
// attribute badge, with its word, centred on the line; returns its right end.
double drawAttributeBadge(QPainter &painter, double x, const QRectF &line, bool match, const Metrics &m);
bool isRelease(QEvent *event);
QPointF eventPoint(QEvent *event);
void drawRowDivider(QPainter &painter, const QRectF &row, const Metrics &m);
void drawInsetDivider(QPainter &painter, double left, double right, double y, const Metrics &m);
QColor statusTint(const RelinkEntryStatus &status, bool changed);
QString dateText(const std::optional<QDateTime> &date);

template<typename Entry>
bool sameIds(const QList<Entry> &a, const QList<Entry> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id)
            return false;
    }
    return true;
}

// A list view of the window: no selection, no focus rectangle, rows of
// their own heights, the panel grey behind; a Tab stop whose focus ring
// shows the keyboard's row.
void setUpCentreList(QAbstractItemView *view);

} // namespace rc::managemedia
