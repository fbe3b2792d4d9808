#include "shell/BootstrapScreenSource.h"

#include "bootstrap/StartupBootstrapManager.h"

namespace rc {
namespace {

StartupScreenSource::Phase screenPhase(StartupBootstrapPhase phase)
{
    switch (phase) {
    case StartupBootstrapPhase::idle:
        return StartupScreenSource::Phase::idle;
    case StartupBootstrapPhase::loading:
        return StartupScreenSource::Phase::loading;
    case StartupBootstrapPhase::partiallyReady:
        return StartupScreenSource::Phase::partiallyReady;
    case StartupBootstrapPhase::ready:
        return StartupScreenSource::Phase::ready;
    case StartupBootstrapPhase::failed:
        return StartupScreenSource::Phase::failed;
    }
    return StartupScreenSource::Phase::idle;
}

} // namespace

BootstrapScreenSource::BootstrapScreenSource(StartupBootstrapManager &manager, QObject *parent)
    : StartupScreenSource(parent), m_manager(&manager)
{
    connect(&manager, &StartupBootstrapManager::phaseChanged, this, [this] {
        emit phaseChanged(phase());
        emit stateChanged();
    });
    connect(&manager, &StartupBootstrapManager::phaseChanged, this, &StartupScreenSource::stateChanged,
            Qt::QueuedConnection);
    for (auto changed : {&StartupBootstrapManager::progressChanged, &StartupBootstrapManager::messageChanged,
                         &StartupBootstrapManager::detailLinesChanged})
        connect(&manager, changed, this, &StartupScreenSource::stateChanged);
}

StartupScreenSource::Phase BootstrapScreenSource::phase() const
{
    return m_manager ? screenPhase(m_manager->phase()) : Phase::idle;
}

double BootstrapScreenSource::progress() const
{
    return m_manager ? m_manager->progress() : 0.0;
}

QString BootstrapScreenSource::message() const
{
    return m_manager ? m_manager->message() : QString();
}

QStringList BootstrapScreenSource::detailLines() const
{
    return m_manager ? m_manager->detailLines() : QStringList();
}

bool BootstrapScreenSource::hasBootstrapTask() const
{
    return m_manager && m_manager->hasRunInProgress();
}

void BootstrapScreenSource::startIfNeeded()
{
    if (m_manager)
        m_manager->startIfNeeded();
}

void BootstrapScreenSource::retryAfterFailure()
{
    if (m_manager)
        m_manager->retryAfterFailure();
}

void BootstrapScreenSource::cancel()
{
    if (m_manager)
        m_manager->cancel();
}

} // namespace rc
