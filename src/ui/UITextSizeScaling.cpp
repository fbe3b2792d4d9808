#include "ui/UITextSizeScaling.h"

#include "ui/ScaleFollower.h"

#include <QApplication>
#include <QFont>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace rc {
namespace {
constexpr char kScaleProperty[] = "uiFontScale";
constexpr char kRelativeFactorProperty[] = "uiRelativeFontFactor";
constexpr char kRelativeBoldProperty[] = "uiRelativeFontBold";
// Marks a font this file gave a style-sheet widget, as opposed to one its
// own code chose, which stays.
constexpr char kTreeFontProperty[] = "uiTreeFont";

// One of the properties above, or an invalid value. QObject::property()
// first compares the name with every property each class of a widget
// declares, some sixty string comparisons, before it looks at the few a
// widget was given; every text-size walk asks this of each widget in a
// tree, and most widgets were given none.
QVariant givenProperty(const QObject *object, const char *name)
{
    const QList<QByteArray> names = object->dynamicPropertyNames();
    const bool given = std::any_of(names.cbegin(), names.cend(), [name](const QByteArray &n) { return n == name; });
    return given ? object->property(name) : QVariant();
}

bool isPopup(const QWidget *widget)
{
    return widget->windowType() == Qt::Popup;
}

QFont bodyFontAbove(const QWidget *widget)
{
    const QWidget *parent = widget->parentWidget();
    return parent ? parent->font() : QApplication::font();
}

void refreshRelativeFont(QWidget *widget)
{
    QFont font = bodyFontAbove(widget);
    const double factor = givenProperty(widget, kRelativeFactorProperty).toDouble();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    font.setBold(givenProperty(widget, kRelativeBoldProperty).toBool());
    widget->setFont(font);
}

// Qt hands a parent's new font on to its children, except to two kinds: a
// widget drawn by a style sheet takes the application's font as its own
// (the sheet resolves the parent's only when it first polishes the widget),
// and a popup is a window, to which nothing passes. Both are given the
// tree's font here, parents before children, as are the relative fonts.
void passFontDown(QWidget *parent)
{
    for (QObject *child : parent->children()) {
        // A widget that chose its own font hears of no change of its
        // parent's; its follower applies the new size.
        if (auto *follower = qobject_cast<ScaleFollower *>(child)) {
            follower->reapply();
            continue;
        }
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget)
            continue;
        // Another hosted tree: its own root applies the text size.
        if (widget->isWindow() && !isPopup(widget))
            continue;
        if (givenProperty(widget, kRelativeFactorProperty).isValid()) {
            refreshRelativeFont(widget);
        } else if (givenProperty(widget, kTreeFontProperty).toBool()
                   || (widget->testAttribute(Qt::WA_StyleSheet) && !widget->testAttribute(Qt::WA_SetFont))) {
            // Either a font given here before, which holds the old size,
            // or a style-sheet widget's.
            widget->setFont(parent->font());
            widget->setProperty(kTreeFontProperty, true);
        } else if (isPopup(widget)) {
            followTreeTextSize(widget);
        }
        passFontDown(widget);
    }
}

} // namespace

namespace {

// As passFontDown, and a plain child that keeps the tree's font but holds
// another one (a scroll area's viewport under a style-sheet scroll area,
// which Qt resolves to the application's font) is given its parent's.
void adoptTreeFonts(QWidget *parent)
{
    for (QObject *child : parent->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || (widget->isWindow() && !isPopup(widget)))
            continue;
        if (givenProperty(widget, kRelativeFactorProperty).isValid()) {
            refreshRelativeFont(widget);
        } else if (!widget->testAttribute(Qt::WA_SetFont) || givenProperty(widget, kTreeFontProperty).toBool()) {
            if (widget->font() != parent->font()) {
                widget->setFont(parent->font());
                widget->setProperty(kTreeFontProperty, true);
            }
        }
        adoptTreeFonts(widget);
    }
}

} // namespace

void applyUITextSize(QWidget *root, UITextSize size)
{
    const double scale = uiFontScale(size);
    root->setProperty(kScaleProperty, scale);
    if (scale == 1.0) {
        // The body font unchanged, not a copy of it at 1.0 times its size:
        // an empty font lets the tree inherit the application's again.
        root->setFont(QFont());
    } else {
        QFont font = QApplication::font();
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * scale);
        else
            font.setPixelSize(qRound(font.pixelSize() * scale));
        root->setFont(font);
    }
    passFontDown(root);
    // What Qt's own passing left behind (a viewport under a style-sheet
    // scroll area keeps the application's font).
    adoptTreeFonts(root);
}


void refreshTreeFonts(QWidget *root)
{
    // The root itself first: a style-sheet widget made after the window's
    // text size was applied holds the application's font.
    if (QWidget *parent = root->parentWidget(); parent && !root->isWindow()) {
        if (givenProperty(root, kRelativeFactorProperty).isValid()) {
            refreshRelativeFont(root);
        } else if ((!root->testAttribute(Qt::WA_SetFont) || givenProperty(root, kTreeFontProperty).toBool())
                   && root->font() != parent->font()) {
            root->setFont(parent->font());
            root->setProperty(kTreeFontProperty, true);
        }
    }
    adoptTreeFonts(root);
    // Fonts and sizes a widget chose for itself while it had no window.
    for (ScaleFollower *follower : root->findChildren<ScaleFollower *>())
        follower->reapply();
}

void applyOwnersTextSize(QWidget *window, const QWidget *owner)
{
    const double scale = uiFontScaleOf(owner);
    for (const UITextSize size : {UITextSize::small, UITextSize::medium, UITextSize::large}) {
        if (std::abs(uiFontScale(size) - scale) < 1e-9) {
            applyUITextSize(window, size);
            return;
        }
    }
}

double uiFontScaleOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant scale = givenProperty(w, kScaleProperty);
        if (scale.isValid())
            return scale.toDouble();
        if (w->isWindow() && !isPopup(w))
            break;
    }
    return 1.0;
}

void setRelativeFont(QWidget *widget, double factor, bool bold)
{
    widget->setProperty(kRelativeFactorProperty, factor);
    widget->setProperty(kRelativeBoldProperty, bold);
    refreshRelativeFont(widget);
}

void followTreeTextSize(QWidget *popup)
{
    // With this, Qt passes the owner's later fonts on to the popup itself.
    popup->setAttribute(Qt::WA_WindowPropagation);
    if (!popup->testAttribute(Qt::WA_SetFont))
        popup->setFont(QFont());
}

} // namespace rc
