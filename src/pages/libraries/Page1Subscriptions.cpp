#include "pages/libraries/Page1ViewModel.h"

#include "fileops/SymlinkSizeLoader.h"
#include "library/FCPLibraryWatcher.h"
#include "monitored/MonitoredFoldersManager.h"

#include <QPointer>

namespace rc {

void Page1ViewModel::observeVolumeEvents()
{
    // The debounce groups the several notifications of one mount.
    Clock &clock = m_services.clock;
    QPointer<MonitoredFoldersManager> folders(&m_services.monitoredFolders);
    auto subscriptions = std::unique_ptr<VolumeSubscriptions>(new VolumeSubscriptions{
        Debouncer(kVolumeEventDebounce, [this] { handleLibraryVolumeMounted(); }, clock),
        Debouncer(kVolumeEventDebounce,
                  [folders] {
                      if (folders)
                          folders->refreshAccessibility(false); // detached, handle not kept
                  },
                  clock),
        Debouncer(kVolumeEventDebounce, [this] { handleMonitoredVolumeUnmounted(); }, clock),
        Debouncer(kSizeBatchDebounce, [this] { handleSymlinkSizeBatch(); }, clock),
        {}});
    VolumeSubscriptions *s = subscriptions.get();
    if (m_services.libraryWatcher)
        s->connections.append(connect(m_services.libraryWatcher, &FCPLibraryWatcher::volumeMounted, this,
                                      [s] { s->libraryVolumeMounted.schedule(); }));
    s->connections.append(connect(&m_services.monitoredFolders, &MonitoredFoldersManager::volumeMounted, this,
                                  [s] { s->monitoredVolumeMounted.schedule(); }));
    s->connections.append(connect(&m_services.monitoredFolders, &MonitoredFoldersManager::volumeUnmounted, this,
                                  [s] { s->monitoredVolumeUnmounted.schedule(); }));
    s->connections.append(connect(&m_services.sizeLoader, &SymlinkSizeLoader::batchLoadingCompleted, this,
                                  [s] { s->sizeBatchCompleted.schedule(); }));
    m_volumeSubscriptions = std::move(subscriptions);
}

void Page1ViewModel::handleLibraryVolumeMounted()
{
    refreshSymlinkSizes(); // only when a link's size is still unknown
    if (!m_linkMarks.unmountedVolumeSymlinkIds().isEmpty())
        recheckMountStates();
}

void Page1ViewModel::handleMonitoredVolumeUnmounted()
{
    emit volumeStateChanged();
    recheckMountStates();
}

} // namespace rc
