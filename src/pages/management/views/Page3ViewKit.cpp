#include "pages/management/views/Page3ViewKit.h"

#include "pages/management/views/Page3ViewRules.h"
#include "ui/KindColors.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QEvent>
#include <cmath>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPalette>
#include <QSplitter>
#include <QToolButton>
#include <QWidget>

namespace rc::page3 {

WidthWatcher::WidthWatcher(QWidget *watched, std::function<void(int)> onWidth)
    : QObject(watched)
    , m_onWidth(std::move(onWidth))
{
    watched->installEventFilter(this);
}

bool WidthWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        m_onWidth(static_cast<QWidget *>(watched)->width());
    return QObject::eventFilter(watched, event);
}

QString plainText(const QMimeData *mime)
{
    return mime && mime->hasText() ? mime->text() : QString();
}

QPixmap mediaDragPixmap()
{
    QPixmap icon(28, 28);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(94, 92, 230));
    painter.drawRoundedRect(QRectF(0, 0, 28, 28), 3, 3);
    symbols::paint(painter, QRectF(7, 7, 14, 14), QStringLiteral("doc.fill"), Qt::white);
    return icon;
}

QToolButton *flatButton(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

void setTextColour(QWidget *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, shellcolors::secondaryText());
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

void fill(QWidget *widget, double whiteLevel)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, shellcolors::grey(whiteLevel));
    palette.setColor(QPalette::Base, shellcolors::grey(whiteLevel));
    palette.setColor(QPalette::Text, kindcolors::primaryText());
    widget->setPalette(palette);
}

void boundSplitter(QSplitter *splitter, double ratio, double minimum, double maximum,
                   std::function<void(double)> store)
{
    splitter->setChildrenCollapsible(false);
    const int share = int(1000 * clampedRatio(ratio, minimum, maximum));
    splitter->setSizes({share, 1000 - share});
    QObject::connect(splitter, &QSplitter::splitterMoved, splitter,
                     [splitter, minimum, maximum, store = std::move(store)](int, int) {
                         const QList<int> sizes = splitter->sizes();
                         const int total = sizes.value(0) + sizes.value(1);
                         if (total <= 0)
                             return;
                         const double dragged = double(sizes.value(0)) / total;
                         const double kept = clampedRatio(dragged, minimum, maximum);
                         if (kept != dragged) {
                             // Past the bound the panes stay at the bound:
                             // what the page shows is what is stored.
                             const int first = int(std::lround(kept * total));
                             const QSignalBlocker quiet(splitter);
                             splitter->setSizes({first, total - first});
                         }
                         store(kept);
                     });
}

namespace {

// Puts the splitter's divider at the ratio of its two panes' space.
void placeDivider(QSplitter *splitter, double ratio)
{
    const QList<int> sizes = splitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    const int first = int(std::lround(ratio * total));
    const QSignalBlocker quiet(splitter);
    splitter->setSizes({first, total - first});
}

// A double click on the handle, told to `onDoubleClick`.
class DoubleClickFilter : public QObject
{
public:
    DoubleClickFilter(QObject *handle, std::function<void()> onDoubleClick)
        : QObject(handle), m_onDoubleClick(std::move(onDoubleClick))
    {
        handle->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_onDoubleClick();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onDoubleClick;
};

} // namespace

void snapSplitter(QSplitter *splitter, std::function<std::optional<double>()> snapRatio, double threshold,
                  double minimum, double maximum, std::function<void(double)> store)
{
    QObject::connect(splitter, &QSplitter::splitterMoved, splitter, [=](int, int) {
        const std::optional<double> snap = snapRatio();
        const QList<int> sizes = splitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (!snap || total <= 0)
            return;
        if (std::abs(double(sizes.value(0)) / total - *snap) > threshold / total)
            return;
        // The stop itself is not held to the bounds, as a drag is.
        placeDivider(splitter, *snap);
        store(*snap);
    });
    if (QSplitterHandle *handle = splitter->handle(1)) {
        new DoubleClickFilter(handle, [=] {
            const std::optional<double> snap = snapRatio();
            if (!snap)
                return;
            const double kept = clampedRatio(*snap, minimum, maximum);
            placeDivider(splitter, kept);
            store(kept);
        });
    }
}

void paintDestinationCard(QPainter &painter, const QRect &rect, double highlight)
{
    const QColor grey = shellcolors::grey(0.16);
    QColor accent = shellcolors::accent();
    accent.setAlphaF(0.15);
    const auto mix = [highlight](double a, double b) { return a + (b - a) * highlight; };
    QColor background;
    background.setRgbF(float(mix(grey.redF(), accent.redF())), float(mix(grey.greenF(), accent.greenF())),
                       float(mix(grey.blueF(), accent.blueF())), float(mix(grey.alphaF(), accent.alphaF())));
    QColor stroke = shellcolors::accent();
    stroke.setAlphaF(float(stroke.alphaF() * highlight));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(highlight > 0.0 ? QPen(stroke, 2) : QPen(Qt::NoPen));
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 3, 3);
    painter.restore();
}

} // namespace rc::page3
