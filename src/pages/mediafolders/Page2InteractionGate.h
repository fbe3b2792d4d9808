#pragma once

#include "core/Clock.h"

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace rc {

class Debouncer;
class MediaFoldersService;
class Page2Rows;
class Page2StateSync;

// The registry's and the usage state's change notices as page 2 takes
// them: each kind debounced (300 and 350 ms), then asked of the state sync,
// except while a high-priority interaction (the folder picker, the
// full-screen viewer) is served: the syncs then wait and run once when it
// ends. A QObject of the GUI thread.
class Page2InteractionGate : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRegistryDebounce{300};
    static constexpr std::chrono::milliseconds kUsageDebounce{350};

    Page2InteractionGate(MediaFoldersService &registry, Clock &clock, Page2StateSync &stateSync, Page2Rows &rows,
                         QObject *parent = nullptr);
    ~Page2InteractionGate() override;
    Q_DISABLE_COPY(Page2InteractionGate)

    // A notice of the registry or the usage state.
    void noteRegistryChange();
    void noteUsageChange();

    void beginHighPriorityInteraction();
    // The syncs held back meanwhile run now; a long interaction is logged.
    void endHighPriorityInteraction();
    bool isHighPriorityUIInteractionInProgress() const { return m_isHighPriorityUIInteractionInProgress; }
    bool hasDeferredStateSync() const { return m_hasDeferredStateSync; }
    bool hasDeferredUsageSync() const { return m_hasDeferredUsageSync; }

private:
    void onRegistryChanged();
    void onUsageChanged();

    MediaFoldersService &m_registry;
    Clock &m_clock;
    Page2StateSync &m_stateSync;
    Page2Rows &m_rows;
    std::unique_ptr<Debouncer> m_registryDebounce;
    std::unique_ptr<Debouncer> m_usageDebounce;
    bool m_isHighPriorityUIInteractionInProgress = false;
    bool m_hasDeferredStateSync = false;
    bool m_hasDeferredUsageSync = false;
    std::optional<QDateTime> m_highPriorityInteractionStartedAt;
};

} // namespace rc
