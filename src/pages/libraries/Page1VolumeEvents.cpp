#include "pages/libraries/Page1VolumeEvents.h"

#include "core/Debouncer.h"
#include "fileops/SymlinkSizeLoader.h"
#include "library/FCPLibraryWatcher.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/libraries/Page1LinkChecks.h"
#include "pages/libraries/Page1LinkMarks.h"

#include <QPointer>

namespace rc {

struct Page1VolumeEvents::Subscriptions {
    Debouncer libraryVolumeMounted;
    Debouncer monitoredVolumeMounted;
    Debouncer monitoredVolumeUnmounted;
    Debouncer sizeBatchCompleted;
    QList<QMetaObject::Connection> connections;
    ~Subscriptions()
    {
        for (const QMetaObject::Connection &connection : std::as_const(connections))
            QObject::disconnect(connection);
    }
};

Page1VolumeEvents::Page1VolumeEvents(Services services, Page1LinkChecks &linkChecks, const Page1LinkMarks &linkMarks,
                                     QObject *parent)
    : QObject(parent), m_services(services), m_linkChecks(linkChecks), m_linkMarks(linkMarks)
{
}

Page1VolumeEvents::~Page1VolumeEvents() = default;

void Page1VolumeEvents::observeVolumeEvents()
{
    // The debounce groups the several notifications of one mount.
    Clock &clock = m_services.clock;
    QPointer<MonitoredFoldersManager> folders(&m_services.monitoredFolders);
    auto subscriptions = std::unique_ptr<Subscriptions>(new Subscriptions{
        Debouncer(kVolumeEventDebounce, [this] { handleLibraryVolumeMounted(); }, clock),
        Debouncer(kVolumeEventDebounce,
                  [folders] {
                      if (folders)
                          folders->refreshAccessibility(false); // detached, handle not kept
                  },
                  clock),
        Debouncer(kVolumeEventDebounce, [this] { handleMonitoredVolumeUnmounted(); }, clock),
        Debouncer(kSizeBatchDebounce, [this] { m_linkChecks.handleSymlinkSizeBatch(); }, clock),
        {}});
    Subscriptions *s = subscriptions.get();
    if (m_services.libraryWatcher)
        s->connections.append(connect(m_services.libraryWatcher, &FCPLibraryWatcher::volumeMounted, this,
                                      [s] { s->libraryVolumeMounted.schedule(); }));
    s->connections.append(connect(&m_services.monitoredFolders, &MonitoredFoldersManager::volumeMounted, this,
                                  [s] { s->monitoredVolumeMounted.schedule(); }));
    s->connections.append(connect(&m_services.monitoredFolders, &MonitoredFoldersManager::volumeUnmounted, this,
                                  [s] { s->monitoredVolumeUnmounted.schedule(); }));
    s->connections.append(connect(&m_services.sizeLoader, &SymlinkSizeLoader::batchLoadingCompleted, this,
                                  [s] { s->sizeBatchCompleted.schedule(); }));
    m_subscriptions = std::move(subscriptions);
}

void Page1VolumeEvents::stopObserving()
{
    m_subscriptions.reset();
}

void Page1VolumeEvents::handleLibraryVolumeMounted()
{
    m_linkChecks.refreshSymlinkSizes(); // only when a link's size is still unknown
    if (!m_linkMarks.unmountedVolumeSymlinkIds().isEmpty())
        m_linkChecks.recheckMountStates();
}

void Page1VolumeEvents::handleMonitoredVolumeUnmounted()
{
    emit volumeStateChanged();
    m_linkChecks.recheckMountStates();
}

} // namespace rc
