#pragma once

#include <QObject>

#include <functional>
#include <optional>

class QColor;
class QLabel;
class QPainter;
class QRect;
class QMimeData;
class QPixmap;
class QSplitter;
class QToolButton;
class QWidget;

namespace rc::page3 {

// The height of one media row's content; the delegate adds its spacing.
inline constexpr int kRowHeight = 24;

// The text a drag carries, or nothing.
QString plainText(const QMimeData *mime);
// The picture under the pointer while media rows are dragged.
QPixmap mediaDragPixmap();
QToolButton *flatButton(const QString &text, QWidget *parent);
QLabel *secondaryLabel(const QString &text, QWidget *parent);
// The colour a label's text is drawn in (a palette, not a style sheet: a
// style sheet per label costs a style pass each).
void setTextColour(QWidget *label, const QColor &color);
// Paints the widget's background and base with one grey of the dark theme.
void fill(QWidget *widget, double whiteLevel);
// A destination card's rounded background: the panel grey, turning to the
// accent's drop highlight as `highlight` goes from 0 to 1.
void paintDestinationCard(QPainter &painter, const QRect &rect, double highlight);

// Keeps a two-pane splitter's first share within [minimum, maximum] as the
// stored ratio is kept: it starts at `ratio` clamped, a drag past a bound
// stops at the bound, and each drag's share goes to `store`.
void boundSplitter(QSplitter *splitter, double ratio, double minimum, double maximum,
                   std::function<void(double)> store);
// The divider of a two-pane splitter stops at the snap ratio when dragged to
// within `threshold` points of it, and goes there on a double click (kept
// within the bounds); `snapRatio` is asked afresh each time, none: no stop.
// Connect after boundSplitter, whose bounds a stop then overrides.
void snapSplitter(QSplitter *splitter, std::function<std::optional<double>()> snapRatio, double threshold,
                  double minimum, double maximum, std::function<void(double)> store);

// Tells its callback the watched widget's width on every resize.
class WidthWatcher : public QObject
{
public:
    WidthWatcher(QWidget *watched, std::function<void(int)> onWidth);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(int)> m_onWidth;
};

} // namespace rc::page3
