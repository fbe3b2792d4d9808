#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <memory>

namespace rc {

class Clock;
class FCPLibraryWatcher;
class MonitoredFoldersManager;
class Page1LinkChecks;
class Page1LinkMarks;
class SymlinkSizeLoader;

// What page 1 follows while its screen shows: the selected library's
// volume mounts (sizes read again, unmounted links rechecked), the
// monitored folders' volumes coming (their accessibility refreshed) and
// going (badges and links rechecked), and the size loader's finished
// batches. Each is debounced, so that the several notifications of one
// mount count once. GUI thread.
class Page1VolumeEvents : public QObject
{
    Q_OBJECT
public:
    struct Services {
        Clock &clock;
        MonitoredFoldersManager &monitoredFolders;
        SymlinkSizeLoader &sizeLoader;
        // The selected library's watcher, for its volume mounts; may be null.
        FCPLibraryWatcher *libraryWatcher = nullptr;
    };

    static constexpr std::chrono::milliseconds kVolumeEventDebounce{500};
    static constexpr std::chrono::milliseconds kSizeBatchDebounce{200};

    Page1VolumeEvents(Services services, Page1LinkChecks &linkChecks, const Page1LinkMarks &linkMarks,
                      QObject *parent = nullptr);
    ~Page1VolumeEvents() override;
    Q_DISABLE_COPY(Page1VolumeEvents)

    // Starts the subscriptions; a second call replaces them.
    void observeVolumeEvents();
    bool isObservingVolumeEvents() const { return m_subscriptions != nullptr; }
    // Ends them.
    void stopObserving();

signals:
    // Volume badges may have changed (a monitored volume went away).
    void volumeStateChanged();

private:
    // The four debounced subscriptions; they end with this value.
    struct Subscriptions;
    void handleLibraryVolumeMounted();
    void handleMonitoredVolumeUnmounted();

    Services m_services;
    Page1LinkChecks &m_linkChecks;
    const Page1LinkMarks &m_linkMarks;
    std::unique_ptr<Subscriptions> m_subscriptions;
};

} // namespace rc
