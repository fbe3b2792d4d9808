#include "appservices/CheckForUpdatesViewModel.h"

#include "appservices/UpdateChecker.h"

namespace rc {

CheckForUpdatesViewModel::CheckForUpdatesViewModel(UpdateChecker *updater, QObject *parent)
    : QObject(parent), m_updater(updater)
{
    if (!updater)
        return;
    connect(updater, &UpdateChecker::canCheckForUpdatesChanged, this, [this] { queueRefresh(); });
    queueRefresh();
}

CheckForUpdatesViewModel::~CheckForUpdatesViewModel() = default;

void CheckForUpdatesViewModel::checkForUpdates()
{
    if (m_updater)
        m_updater->checkForUpdates();
}

void CheckForUpdatesViewModel::queueRefresh()
{
    // Posted to this object: destroying the model drops the pending call.
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

void CheckForUpdatesViewModel::refresh()
{
    const bool canCheck = m_updater && m_updater->canCheckForUpdates();
    if (canCheck == m_canCheckForUpdates)
        return;
    m_canCheckForUpdates = canCheck;
    emit canCheckForUpdatesChanged(canCheck);
}

} // namespace rc
