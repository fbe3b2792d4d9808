#pragma once

#include "appservices/AppPreferences.h"
#include "core/VolumeEventService.h"
#include "model/MediaFolderEventBus.h"
#include "platform/MountMonitor.h"
#include "fileops/SymlinkTargetSwap.h"
#include "relink/AutoRelinkSnapshotStorageManager.h"
#include "relink/AutoRelinkViewModel.h"
#include "relink/MediaIndexCache.h"
#include "relink/RelinkSeams.h"
#include "storage/LibraryEventBus.h"
#include "support/FakeClock.h"
#include "support/FakeMountTable.h"
#include "support/FakeVolumeInfo.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include "appservices/UserDefaults.h"
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace rc::test {

// File operations that do the real thing on the test's own tree, and count
// what they were asked.
class RecordingFileOperations final : public RelinkFileOperations
{
public:
    QCoro::Task<RenameOutcome> renameExternalFile(QString path, QString newName, qint64) override
    {
        renames.append(path);
        const QString renamed = QFileInfo(path).absolutePath() + u'/' + newName;
        if (QFileInfo::exists(renamed) || !QFile::rename(path, renamed))
            co_return RenameOutcome{false, path};
        co_return RenameOutcome{true, renamed};
    }
    SymlinkSwapOutcome swapSymlinkTarget(const QString &linkPath, const std::optional<QString> &expectedTarget,
                                         const QString &newTarget, const QString &tag) override
    {
        QMutexLocker lock(&mutex);
        swaps.append({linkPath, newTarget});
        const QFileInfo link(linkPath);
        if (link.exists() && !link.isSymLink())
            return SymlinkSwapOutcome::failed; // never over a real file
        SymlinkSwapOutcome outcome = SymlinkSwapOutcome::failed;
        if (expectedTarget) {
            outcome = rc::swapSymlinkTargetIfUnchanged(linkPath, *expectedTarget, newTarget, tag);
        } else {
            QFile::remove(linkPath);
            if (QFile::link(newTarget, linkPath))
                outcome = SymlinkSwapOutcome::swapped;
        }
        if (afterSwap)
            afterSwap();
        return outcome;
    }
    bool repointLibrarySymlink(const FCPMediaFile &file, const QString &newTarget) override
    {
        QMutexLocker lock(&mutex);
        repoints.append({file.url, newTarget});
        QDir().mkpath(QFileInfo(file.url).absolutePath());
        return QFile::link(newTarget, file.url);
    }

    QMutex mutex;
    std::function<void()> afterSwap; // on the relinking thread, after each swap
    QStringList renames;
    QList<std::pair<QString, QString>> swaps;
    QList<std::pair<QString, QString>> repoints;
};

class FakeKnownLocations final : public KnownLocationsSource
{
public:
    QList<FileLocation> locationsFor(const QString &name, qint64 sizeBytes) override
    {
        const QString key = duplicationIdentityKey(name, sizeBytes);
        asked.append(key);
        return byKey.value(key);
    }
    void startInBundlePurgeOnce() override { ++purgeRequests; }

    QHash<QString, QList<FileLocation>> byKey;
    QStringList asked;
    int purgeRequests = 0;
};

class RecordingRenameListener final : public PathRenameListener
{
public:
    void pathRenamed(const QString &oldPath, const QString &newPath) override { renamed.append({oldPath, newPath}); }
    QList<std::pair<QString, QString>> renamed;
};

// One model with fakes for everything it reaches, on a temporary tree whose
// volumes folder holds the mounted volume "Media".
// A broken-files load sizes its files on a pool of its own, which the global
// pool's wait does not cover: a rig lets a load still searching end (it
// publishes that it stopped) before the fakes its workers read go.
inline void waitForSearchToEnd(const AutoRelinkViewModel &model)
{
    const QDeadlineTimer deadline(10000);
    while (model.state().isSearching && !deadline.hasExpired())
        QTest::qWait(5);
}

struct RelinkRig {
    TestEnvironment env;
    FakeVolumeInfo volumes{env.volumesFolder()};
    QString media = env.makeVolume("Media");
    FakeClock clock;
    LibraryEventBus page1;
    MediaFolderEventBus page2;
    FakeMountTable mountTable;
    platform::MountMonitor monitor{mountTable, env.volumesFolder()};
    VolumeEventService volumeEvents{monitor};
    UserDefaults settings{env.root() + "/prefs.json"};
    AppPreferences preferences{settings};
    MediaIndexCache mediaIndex{MediaIndexCache::Services{nullptr, [] { return 4; }, {}}};
    AutoRelinkSnapshotStorageManager snapshots{clock};
    RecordingFileOperations fileOperations;
    FakeKnownLocations knownLocations;
    RecordingRenameListener renameListener;
    QList<MediaFolder> folders;
    QList<std::pair<AnalyticsEvent, QVariantMap>> events;
    std::unique_ptr<AutoRelinkViewModel> model;

    RelinkRig()
    {
        volumes.setVolume("/", "Macintosh HD");
        volumes.setVolume(media, "Media");
        volumes.install();
        model = std::make_unique<AutoRelinkViewModel>(AutoRelinkViewModel::Services{
            clock, page1, page2, volumeEvents, preferences, mediaIndex, snapshots, fileOperations, &knownLocations,
            nullptr, nullptr, nullptr, {&renameListener}, [this] { return folders; }, [] { return quint64(1); },
            {}, [this](AnalyticsEvent e, QVariantMap p) { events.append({e, p}); }, {}, [] { return 4; }});
    }
    // A model's workers read the fakes above (the volumes, the mount table)
    // and can outlive the model: they end before the fakes go.
    ~RelinkRig()
    {
        waitForSearchToEnd(*model);
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
    RelinkRig(const RelinkRig &) = delete;
    RelinkRig &operator=(const RelinkRig &) = delete;

    // Waits for the load started last to publish.
    bool waitForPublish()
    {
        QSignalSpy published(model.get(), &AutoRelinkViewModel::brokenFilesPublished);
        return published.wait(10000);
    }
};

inline QString writeMedia(const QString &path, qint64 size)
{
    return TestEnvironment::writeFile(path, size);
}

inline FCPMediaFile brokenLink(const QString &linkPath, const QString &target, qint64 size,
                               MediaKind kind = MediaKind::video)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = linkPath;
    file.name = linkPath.mid(linkPath.lastIndexOf('/') + 1);
    file.sizeBytes = size;
    file.mediaType = kind;
    file.isSymlink = true;
    file.symlinkTarget = target;
    return file;
}

// A media folder of the registry holding these files (sizes as scanned).
inline MediaFolder folderOf(const QString &path, const QList<std::pair<QString, qint64>> &files)
{
    MediaFolder folder;
    folder.id = QUuid::createUuid();
    folder.resolvedURL = path;
    for (const auto &[filePath, size] : files) {
        MediaFile file;
        file.id = QUuid::createUuid();
        file.url = filePath;
        file.name = filePath.mid(filePath.lastIndexOf('/') + 1);
        file.sizeBytes = size;
        file.mediaType = *mediaKindForExtension(QFileInfo(filePath).suffix());
        folder.files.append(file);
    }
    return folder;
}

} // namespace rc::test
