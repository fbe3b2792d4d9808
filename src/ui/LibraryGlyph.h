#pragma once

#include "ui/ScaledFont.h"

#include <QColor>
#include <QPainterPath>
#include <QWidget>

class QPainter;

namespace rc {

// A star of `points` points in `rect`: outer radius half the shorter side,
// inner radius `innerRatio` times it, the first corner straight up, corners
// clockwise on screen. No points: an empty path.
QPainterPath starPath(const QRectF &rect, int points, double innerRatio);

// The proportions of the library glyph, as fractions of its side.
struct LibraryGlyphRatios {
    double corner = 0.24;
    double inset = 0.065;
    double starSize = 0.335;
    double starOffset = 0.175;
    double starInner = 0.42;
    double starYNudge = 0.005;
};

// Where the glyph's parts lie for an offered area: a square of the shorter
// side centred in it, the rounded body inset within, four star frames.
struct LibraryGlyphGeometry {
    QRectF glyph;
    QRectF body;
    double cornerRadius = 0;
    QRectF stars[4]; // top left, top right, bottom left, bottom right
};
LibraryGlyphGeometry libraryGlyphGeometry(const QRectF &offered, const LibraryGlyphRatios &ratios = {});

// The editor library's glyph in `color`. The stars are cut out of the
// glyph's own image (destination-out inside it), so whatever lies behind the
// glyph shows through and nothing else is cut.
void paintLibraryGlyph(QPainter &painter, const QRectF &offered, const QColor &color,
                       const LibraryGlyphRatios &ratios = {});
QPixmap libraryGlyphPixmap(int side, const QColor &color, qreal devicePixelRatio = 1.0);

// "network", else "internaldrive" or "externaldrive".
QString driveSymbol(bool isNetwork, bool isInternal);

class FCPLibraryGlyph : public QWidget
{
    Q_OBJECT

public:
    explicit FCPLibraryGlyph(QColor color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};

// The drive's symbol sized as the text style's font at the window's scale.
class DriveTypeIcon : public QWidget
{
    Q_OBJECT

public:
    DriveTypeIcon(bool isNetwork, bool isInternal, QColor color, TextStyle style, QWidget *parent = nullptr);
    QString symbol() const { return driveSymbol(m_isNetwork, m_isInternal); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool m_isNetwork;
    bool m_isInternal;
    QColor m_color;
    TextStyle m_style;
};

} // namespace rc
