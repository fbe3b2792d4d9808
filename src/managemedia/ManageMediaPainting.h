#pragma once

#include "managemedia/ManageMediaRules.h"
#include "model/MediaKind.h"
#include "relink/CandidateMatchingMode.h"
#include "ui/ScaledFont.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace rc::managemedia {

// The colours and the small painted pieces the window's delegates share.
namespace colors {
QColor panelGrey();
QColor secondary();
QColor primary();
QColor blue();
QColor green();
QColor orange();
QColor red();
QColor withAlpha(QColor color, double opacity);
QColor state(Tab1DisplayState state);
} // namespace colors
QString stateSymbol(Tab1DisplayState state);

// Fonts and line heights of one scale, made once per scale change.
struct Metrics {
    explicit Metrics(double scale = 1);
    double scale = 1;
    QFont callout, caption, caption2, caption2Mono, captionMedium, body;
    double calloutHeight = 0, captionHeight = 0, caption2Height = 0;
    double s(double points) const { return points * scale; }
    const QFont &font(TextStyle style) const;
    double height(TextStyle style) const;
};

// A one-line text at `x` on the line centred in `line`; returns its right edge.
double drawLine(QPainter &painter, double x, const QRectF &line, double maxWidth, const QString &text,
                const QFont &font, const QColor &color, Qt::TextElideMode elide = Qt::ElideRight, bool strike = false);
// A symbol `side` square at `x` centred on `line`; returns its right edge.
double drawSymbol(QPainter &painter, double x, const QRectF &line, double side, const QString &name,
                  const QColor &color);
// A tinted capsule (symbol and text) at `x`; returns its right edge (x when nothing is drawn).
double drawCapsule(QPainter &painter, double x, const QRectF &line, const QString &symbol, const QString &text,
                   const QColor &color, const Metrics &metrics, double corner = 2);

// The badges and the accessory of a location.
double drawCandidateBadge(QPainter &painter, double x, const QRectF &line, CandidateMatchingMode mode,
                          const Metrics &metrics);
double drawSameFileBadge(QPainter &painter, double x, const QRectF &line, SameFileState state, const Metrics &metrics);
double drawMediaKind(QPainter &painter, double x, const QRectF &line, MediaKind kind, const Metrics &metrics);
// The status mark and the reveal button right-aligned to `right`; returns the button's rectangle.
QRectF drawLocationAccessory(QPainter &painter, double right, const QRectF &line, Existence existence,
                             const Metrics &metrics);
// The radio mark ("circle.inset.filled" chosen, else "circle") at `x`.
double drawRadio(QPainter &painter, double x, const QRectF &line, bool chosen, const QColor &color,
                 const Metrics &metrics);

} // namespace rc::managemedia
