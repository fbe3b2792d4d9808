#include "ui/RebuiltFocus.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace rc {
namespace {

QString focusKeyOf(const QWidget &widget)
{
    const QVariant key = widget.property("focusKey");
    if (key.isValid())
        return key.toString();
    if (!widget.objectName().isEmpty())
        return widget.objectName();
    return QString::fromLatin1(widget.metaObject()->className());
}

QList<QWidget *> childWidgets(const QWidget &parent)
{
    QList<QWidget *> widgets;
    for (QObject *child : parent.children())
        if (child->isWidgetType())
            widgets.append(static_cast<QWidget *>(child));
    return widgets;
}

} // namespace

FocusPlace focusPlaceIn(const QWidget &root)
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !root.isAncestorOf(focused))
        return {};
    FocusPlace place;
    for (QWidget *widget = focused; widget != &root; widget = widget->parentWidget()) {
        const QString key = focusKeyOf(*widget);
        int ordinal = 0;
        for (QWidget *sibling : childWidgets(*widget->parentWidget())) {
            if (sibling == widget)
                break;
            if (focusKeyOf(*sibling) == key)
                ++ordinal;
        }
        place.steps.prepend({key, ordinal});
    }
    return place;
}

QWidget *restoreFocusPlace(QWidget &root, const FocusPlace &place, QWidget *fallback)
{
    if (place.isEmpty())
        return nullptr;
    QWidget *at = &root;
    for (const FocusPlace::Step &step : place.steps) {
        QWidget *next = nullptr;
        int ordinal = 0;
        for (QWidget *child : childWidgets(*at)) {
            if (focusKeyOf(*child) != step.key)
                continue;
            if (ordinal++ == step.ordinal) {
                next = child;
                break;
            }
        }
        if (!next) {
            at = nullptr;
            break;
        }
        at = next;
    }
    QWidget *target = at && at->isVisibleTo(root.window()) && at->isEnabled() && at->focusPolicy() != Qt::NoFocus
        ? at
        : fallback;
    if (!target)
        return nullptr;
    target->setFocus(Qt::OtherFocusReason);
    return target;
}

} // namespace rc
