#pragma once

#include "appservices/AppPreferences.h"
#include "appservices/UserDefaults.h"
#include "bootstrap/FirstPaintGates.h"
#include "core/AnalysisTaskManager.h"
#include "core/VolumeEventService.h"
#include "crossindex/CrossAnalysisService.h"
#include "fileops/SymlinkSizeLoader.h"
#include "pages/management/Page3ViewModel.h"
#include "platform/MountMonitor.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/P2RestartProfiler.h"
#include "storage/LibraryEventBus.h"
#include "storage/Page3SnapshotStorageManager.h"
#include "support/AsyncWaits.h"
#include "support/FakeClock.h"
#include "support/FakeMountTable.h"
#include "support/FakeVolumeInfo.h"
#include "support/TestEnvironment.h"
#include "usage/FileDuplicationTracker.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <memory>

namespace rc::test {

// What page 3's model and its parts are built over: real stores in a
// temporary environment (storage folder, volumes folder with "Media" and
// "Backup" mounted, preferences) on a fake clock, with a fake mount table
// behind the volume events. A test of a few parts builds them from these;
// Page3Rig builds the whole page over them.
struct Page3Fakes {
    TestEnvironment env;
    FakeVolumeInfo volumeInfo{env.volumesFolder()};
    QString media = env.makeVolume(QStringLiteral("Media"));
    QString backup = env.makeVolume(QStringLiteral("Backup"));
    FakeClock clock;
    FakeMountTable mountTable;
    platform::MountMonitor monitor{mountTable, env.volumesFolder()};
    VolumeEventService volumes{monitor};
    P2RestartProfiler profiler{clock};
    FCPLibraryStorageManager store{clock, profiler};
    GlobalFileMetadataCache metadata{clock};
    LibraryEventBus bus;
    UserDefaults settings{env.root() + QStringLiteral("/prefs.json")};
    AppPreferences preferences{settings};
    AnalysisTaskManager tasks{clock};
    Page3SnapshotStorageManager page3Snapshots{clock};
    AutoRelinkSnapshotStorageManager relinkSnapshots{clock};
    SymlinkSizeLoader sizeLoader{clock, tasks, metadata};
    FirstPaintGate gate{clock};
    FolderAnalysisStorageManager folderAnalyses{clock, profiler};
    CrossAnalysisService crossAnalysis{clock, store, folderAnalyses};
    FileDuplicationTracker duplicates{clock};
    QList<std::pair<AnalyticsEvent, QVariantMap>> events;
    QHash<QString, StoredLibraryData> analyses; // what a re-analysis yields per library
    int nextMountId = 100;

    Page3Fakes()
    {
        volumeInfo.setVolume(QStringLiteral("/"), QStringLiteral("Macintosh HD"));
        volumeInfo.setVolume(media, QStringLiteral("Media"));
        volumeInfo.setVolume(backup, QStringLiteral("Backup"));
        volumeInfo.install();
        mountTable.addMount(1, QStringLiteral("/"));
        mountTable.addMount(nextMountId++, media);
        mountTable.addMount(nextMountId++, backup);
        monitor.tableChanged();
        clearPathCachesNow();
    }
    Q_DISABLE_COPY(Page3Fakes)

    // What the parts' work left on the pool and in the event queue ends
    // before the fakes go.
    ~Page3Fakes()
    {
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
    }

    // A drive arriving as the platform shows it: its folder, its line in the
    // mount table, and the event.
    QString mount(const QString &name)
    {
        const QString root = env.volumesFolder() + u'/' + name;
        QDir().mkpath(root);
        volumeInfo.setVolume(root, name);
        volumeInfo.setMounted(root, true);
        mountTable.addMount(nextMountId++, root);
        monitor.tableChanged();
        clearPathCachesNow();
        return root;
    }
    // And leaving: the folder stays behind, as an unclean eject leaves it.
    void unmount(const QString &name)
    {
        const QString root = env.volumesFolder() + u'/' + name;
        volumeInfo.setMounted(root, false);
        mountTable.removeMount(root);
        monitor.tableChanged();
        clearPathCachesNow();
    }
};

// One page 3 model over the fakes, made at once and again by make().
struct Page3Rig : Page3Fakes {
    // A test's own seams, set before make().
    std::function<void(Page3ViewModel::Services &)> adjustServices;
    std::unique_ptr<Page3ViewModel> model;

    Page3Rig() { make(); }
    ~Page3Rig() { model.reset(); }

    Page3ViewModel &make()
    {
        model.reset();
        Page3ViewModel::Services services{clock,       bus,        preferences,    store, page3Snapshots,
                                          relinkSnapshots, sizeLoader, volumes,     gate,  crossAnalysis,
                                          duplicates};
        services.logEvent = [this](AnalyticsEvent event, QVariantMap parameters) { events.append({event, parameters}); };
        services.analyzeLibrary = [this](QString url) -> QCoro::Task<std::optional<StoredLibraryData>> {
            if (!analyses.contains(url))
                co_return std::nullopt;
            store.saveLibraryData(url, analyses.value(url));
            co_return analyses.value(url);
        };
        if (adjustServices)
            adjustServices(services);
        model = std::make_unique<Page3ViewModel>(services);
        return *model;
    }
};

inline FCPMediaFile mediaFile(const QString &path, MediaKind kind = MediaKind::video, qint64 size = 100)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.name = QFileInfo(path).fileName();
    file.url = path;
    file.mediaType = kind;
    file.sizeBytes = size;
    return file;
}

inline FCPMediaFile linkFile(const QString &path, const std::optional<QString> &target,
                             MediaKind kind = MediaKind::video)
{
    FCPMediaFile file = mediaFile(path, kind, -1);
    file.isSymlink = true;
    file.symlinkTarget = target;
    return file;
}

inline StoredLibraryData libraryRecord(const QString &path, const QList<FCPMediaFile> &originals,
                                       const QList<FCPMediaFile> &links, const QList<FCPEvent> &events = {})
{
    StoredLibraryData record;
    record.info.id = QUuid::createUuid();
    record.info.name = QFileInfo(path).completeBaseName();
    record.info.url = path;
    record.info.events = events;
    record.libraryModificationDate = QDateTime(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);
    record.storedAt = record.libraryModificationDate;
    record.originalFiles = originals;
    record.symbolicLinkFiles = links;
    record.validSymlinkCount = links.size();
    return record;
}

inline QStringList namesOf(const QList<FCPMediaFile> &files)
{
    QStringList names;
    for (const FCPMediaFile &file : files)
        names.append(file.name);
    return names;
}

} // namespace rc::test
