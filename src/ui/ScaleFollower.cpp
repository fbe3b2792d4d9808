#include "ui/ScaleFollower.h"

#include <QEvent>
#include <QWidget>

namespace rc {

ScaleFollower::ScaleFollower(QWidget *host, std::function<void()> apply)
    : QObject(host), m_apply(std::move(apply))
{
    host->installEventFilter(this);
    m_apply();
}

bool ScaleFollower::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ParentChange)
        reapply();
    return false;
}

void ScaleFollower::reapply()
{
    if (m_applying)
        return;
    m_applying = true;
    m_apply();
    m_applying = false;
}

} // namespace rc
