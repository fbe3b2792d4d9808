#include "ui/GroupTabStop.h"

#include <QAbstractButton>
#include <QButtonGroup>

namespace rc {
namespace {

void moveTabStop(QButtonGroup &group)
{
    QAbstractButton *checked = group.checkedButton();
    if (!checked)
        return;
    for (QAbstractButton *button : group.buttons()) {
        const Qt::FocusPolicy policy = button->focusPolicy();
        button->setFocusPolicy(button == checked ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                                 : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

} // namespace

void keepTabStopOnChecked(QButtonGroup &group)
{
    QObject::connect(&group, &QButtonGroup::buttonToggled, &group, [&group](QAbstractButton *, bool checked) {
        if (checked)
            moveTabStop(group);
    });
    moveTabStop(group);
}

} // namespace rc
