#pragma once

#include "ui/ScaledFont.h"

#include <QColor>
#include <QString>
#include <QToolButton>

class QLabel;
class QPainter;
class QRectF;

namespace rc {

// A plain icon button: the symbol at the text style's height in `color`,
// the catalog text of `tooltipKey` as its tooltip, drawn at 0.4 when
// disabled. It follows the window's text size.
class SymbolButton : public QToolButton
{
    Q_OBJECT
public:
    SymbolButton(QString symbol, QColor color, QString tooltipKey, TextStyle style = TextStyle::caption,
                 QWidget *parent = nullptr);
    void setColor(QColor color);
    QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize sizeHint() const override;

private:
    QString m_symbol;
    QColor m_color;
    TextStyle m_style;
};

// A label in a text style that follows the window's text size.
QLabel *styledLabel(const QString &text, TextStyle style, QColor color, QWidget *parent = nullptr,
                    std::optional<QFont::Weight> weight = std::nullopt);
void setStyledFont(QWidget *widget, TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);

// The page's greys and accents.
namespace page1colors {
QColor panel();      // white 0.12
QColor card();       // white 0.16
QColor accentFill(); // accent at 0.3
} // namespace page1colors

// Fills `rect` in the panel grey, rounded by 6 at every corner but
// `wideCorner` (a bottom one), which takes 20 along the window's edge.
void fillPage1Panel(QPainter &painter, const QRectF &rect, Qt::Corner wideCorner);

} // namespace rc
