#include "pages/mediafolders/Page2InteractionGate.h"

#include "core/Debouncer.h"
#include "core/Log.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "repositories/MediaFoldersService.h"

namespace rc {

Page2InteractionGate::Page2InteractionGate(MediaFoldersService &registry, Clock &clock, Page2StateSync &stateSync,
                                           Page2Rows &rows, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_clock(clock)
    , m_stateSync(stateSync)
    , m_rows(rows)
    , m_registryDebounce(std::make_unique<Debouncer>(kRegistryDebounce, [this] { onRegistryChanged(); }, clock))
    , m_usageDebounce(std::make_unique<Debouncer>(kUsageDebounce, [this] { onUsageChanged(); }, clock))
{
}

Page2InteractionGate::~Page2InteractionGate() = default;

void Page2InteractionGate::onRegistryChanged()
{
    if (m_registry.stateRevision() == m_stateSync.lastSyncedManagerStateRevision())
        return;
    if (m_isHighPriorityUIInteractionInProgress)
        m_hasDeferredStateSync = true;
    else
        m_stateSync.requestStateSync();
}

void Page2InteractionGate::onUsageChanged()
{
    if (m_isHighPriorityUIInteractionInProgress)
        m_hasDeferredUsageSync = true;
    else
        m_stateSync.requestUsageSync();
}

void Page2InteractionGate::beginHighPriorityInteraction()
{
    m_isHighPriorityUIInteractionInProgress = true;
    m_hasDeferredStateSync = false;
    m_hasDeferredUsageSync = false;
    m_highPriorityInteractionStartedAt = m_clock.now();
    m_registry.beginHighPriorityUIInteraction();
}

void Page2InteractionGate::endHighPriorityInteraction()
{
    m_registry.setHighPriorityUIInteraction();
    m_isHighPriorityUIInteractionInProgress = false;
    const bool stateDeferred = m_hasDeferredStateSync;
    const bool usageDeferred = m_hasDeferredUsageSync;
    if (stateDeferred) {
        m_hasDeferredStateSync = false;
        m_stateSync.runImmediateStateSync();
        if (m_hasDeferredUsageSync) {
            m_hasDeferredUsageSync = false;
            m_rows.applyUsageState();
        }
    } else if (usageDeferred) {
        m_hasDeferredUsageSync = false;
        m_rows.applyUsageState();
    }
    if (m_highPriorityInteractionStartedAt) {
        const double elapsed = m_highPriorityInteractionStartedAt->msecsTo(m_clock.now()) / 1000.0;
        if (elapsed > 0.35)
            logLine(QStringLiteral("⚠️ [Page2 HighPriority] 상호작용 지연 경고: %1s (stateDeferred=%2, usageDeferred=%3)")
                        .arg(QString::asprintf("%.3f", elapsed), stateDeferred ? "true" : "false",
                             usageDeferred ? "true" : "false"));
        m_highPriorityInteractionStartedAt.reset();
    }
}

void Page2InteractionGate::noteRegistryChange()
{
    m_registryDebounce->schedule();
}

void Page2InteractionGate::noteUsageChange()
{
    m_usageDebounce->schedule();
}

} // namespace rc
