#include "ui/ButtonNames.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>

namespace rc {
namespace {

// Marks a name this filter gave, which a later tooltip may replace.
constexpr char kNamedFromToolTip[] = "rc_nameFromToolTip";

bool installed = false;

} // namespace

void ButtonNames::install(QApplication &application)
{
    if (installed)
        return;
    installed = true;
    application.installEventFilter(new ButtonNames(&application));
}

QString ButtonNames::nameFromToolTip(const QString &toolTip)
{
    QString name = toolTip;
    const qsizetype hint = name.indexOf(QStringLiteral(" - "));
    if (hint > 0)
        name.truncate(hint);
    return name.simplified();
}

bool ButtonNames::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Polish && event->type() != QEvent::ToolTipChange)
        return QObject::eventFilter(watched, event);
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || !button->text().isEmpty())
        return QObject::eventFilter(watched, event);
    const bool ours = button->property(kNamedFromToolTip).toBool();
    if (button->accessibleName().isEmpty() || ours) {
        const QString name = nameFromToolTip(button->toolTip());
        if (!name.isEmpty() && name != button->accessibleName()) {
            button->setAccessibleName(name);
            button->setProperty(kNamedFromToolTip, true);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace rc
