#include "Page3Testing.h"

#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3DestinationPolling.h"
#include "pages/management/Page3LinkStates.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3VolumeReactions.h"
#include "platform/BookmarkData.h"

#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class TestPage3Volumes : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page3Rig> rig;

    QString folder(const QString &volumeRoot, const QString &relative) const
    {
        const QString path = volumeRoot + u'/' + relative;
        QDir().mkpath(path);
        return path;
    }

    const TransferDestination &only() const { return rig->model->destinationFolders().destinations().first(); }

    void recheck()
    {
        QSignalSpy applied(&rig->model->destinationPolling(), &Page3DestinationPolling::pollActionsApplied);
        await(rig->model->destinationPolling().recheckDestinations());
        drainEvents();
    }

    bool waitForVolumeEvent()
    {
        QSignalSpy handled(&rig->model->volumeReactions(), &Page3VolumeReactions::volumeHandled);
        return reached(handled, 1);
    }

    // The library with one link to a clip on Backup, shown.
    FCPMediaFile showLibraryLinkingToBackup()
    {
        const QString clip = TestEnvironment::writeFile(rig->backup + "/Clips/clip.mov", 10);
        const QString library = rig->env.root() + "/L.fcpbundle";
        const FCPMediaFile link = linkFile(library + "/Day.fcpevent/Original Media/clip.mov", clip);
        rig->store.saveLibraryData(library, libraryRecord(library, {}, {link}));
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        rig->model->loadPipeline().setSelectedLibraryURL(library);
        reached(applied, 1);
        return link;
    }

private slots:
    void init()
    {
        rig = std::make_unique<Page3Rig>();
        await(rig->store.loadAsync());
    }
    void cleanup() { rig.reset(); }

    void emptyListRechecksNothing()
    {
        await(rig->model->destinationPolling().recheckDestinations());
        QCOMPARE(rig->model->destinationPolling().destinationRefreshRevision(), 0);
    }

    void renameDeleteAndRecreate()
    {
        const QString path = folder(rig->media, "Dest");
        await(rig->model->assignment().addTransferDestination(path));
        const QString renamed = rig->media + "/Renamed";
        QVERIFY(QDir().rename(path, renamed));
        recheck();
        QCOMPARE(only().url, renamed);
        QCOMPARE(only().name, QStringLiteral("Renamed"));
        QCOMPARE(only().lastKnownPath, renamed);
        QCOMPARE(platform::bookmarkRecordedPath(only().bookmarkData).value_or(QString()), renamed);
        QVERIFY(only().isAccessible);

        QVERIFY(QDir(renamed).removeRecursively());
        recheck();
        QVERIFY(!only().isAccessible);
        QVERIFY(only().isDeleted);

        QDir().mkpath(renamed);
        recheck();
        QVERIFY(only().isAccessible);
        QVERIFY(!only().isDeleted);
        QVERIFY(rig->model->destinationFolders().pathTracker().isTracked(only().id));
        rig->clock.advance(500ms);
        drainEvents();
        QVERIFY(rig->model->destinationFolders().destinationWrites() >= 1);
    }

    // A folder followed to its new name gets its bookmark on the pool: the
    // bookmark reads the folder and its volume, which can hang on a
    // sleeping drive.
    void aFollowedFolderIsBookmarkedOffTheGuiThread()
    {
        QList<std::pair<QString, bool>> made; // path, on the GUI thread
        QMutex lock;
        rig->adjustServices = [&](Page3ViewModel::Services &services) {
            services.createDestinationBookmark = [&](const QString &path) {
                QMutexLocker locked(&lock);
                made.append({path, QThread::currentThread() == qApp->thread()});
                return platform::createBookmarkData(path);
            };
        };
        rig->make();
        const QString path = folder(rig->media, "Dest");
        await(rig->model->assignment().addTransferDestination(path));
        const QString renamed = rig->media + "/Dest 2";
        QVERIFY(QDir().rename(path, renamed));
        recheck();
        QCOMPARE(only().url, renamed);
        QCOMPARE(platform::bookmarkRecordedPath(only().bookmarkData).value_or(QString()), renamed);
        QMutexLocker locked(&lock);
        QCOMPARE(made.size(), 2);
        QCOMPARE(made.at(1).first, renamed);
        for (const auto &[madeFor, onGui] : made)
            QVERIFY2(!onGui, qPrintable(madeFor));
    }

    void overlappingRechecksApplyOnlyTheNewer()
    {
        await(rig->model->assignment().addTransferDestination(folder(rig->media, "Dest")));
        QSignalSpy applied(&rig->model->destinationPolling(), &Page3DestinationPolling::pollActionsApplied);
        // The pool is held until both have asked: a first check that ended
        // before the second began would rightly apply too.
        QThreadPool &pool = rig->model->utilityPool();
        const int threads = pool.maxThreadCount();
        QSemaphore gate;
        QSemaphore busy;
        for (int i = 0; i < threads; ++i)
            pool.start([&] {
                busy.release();
                gate.acquire();
            });
        busy.acquire(threads);
        QCoro::Task<> first = rig->model->destinationPolling().recheckDestinations();
        QCoro::Task<> second = rig->model->destinationPolling().recheckDestinations();
        gate.release(threads);
        await(std::move(first));
        await(std::move(second));
        pool.waitForDone(); // a blocker may not yet have left the semaphores
        drainEvents();
        QCOMPARE(applied.size(), 1);
        QCOMPARE(applied.first().first().toLongLong(), 2);
    }

    void unmountedVolumeStaysUnavailable()
    {
        const QString gone = rig->mount("Gone");
        const QString path = folder(gone, "Dest");
        await(rig->model->assignment().addTransferDestination(path));
        rig->clock.advance(500ms);
        drainEvents();
        rig->model->destinationFolders().waitForDestinationWrites();
        rig->unmount("Gone");
        QVERIFY(waitForVolumeEvent());
        QVERIFY(!only().isAccessible);
        QVERIFY(!only().isDeleted);
        QCOMPARE(only().lastKnownPath, path);
        // A restart and the 30 s checks leave it waiting for its drive,
        // though its folder is still there.
        rig->clock.advance(500ms);
        drainEvents();
        rig->model->destinationFolders().waitForDestinationWrites();
        rig->make();
        await(rig->model->destinationFolders().loadDestinations());
        QVERIFY(!only().isAccessible);
        QVERIFY(!only().isDeleted);
        rig->clock.advance(30000ms);
        QTRY_VERIFY(rig->model->destinationPolling().destinationRefreshRevision() >= 1);
        drainEvents();
        QVERIFY(!only().isAccessible);
        QVERIFY(!only().isDeleted);
    }

    void mountAndUnmountMatchNamesInAnyCase_data()
    {
        QTest::addColumn<QString>("eventName");
        QTest::newRow("same spelling") << "Backup";
        QTest::newRow("other case") << "BACKUP";
    }
    void mountAndUnmountMatchNamesInAnyCase()
    {
        QFETCH(QString, eventName);
        await(rig->model->assignment().addTransferDestination(folder(rig->backup, "Dest")));
        rig->model->volumeReactions().handleVolumeUnmounted(rig->env.volumesFolder() + u'/' + eventName);
        QVERIFY(!only().isAccessible);
        QVERIFY(!rig->model->destinationFolders().pathTracker().isTracked(only().id));
        await(rig->model->volumeReactions().handleVolumeMounted(rig->env.volumesFolder() + u'/' + eventName));
        QVERIFY(only().isAccessible);
        QVERIFY(rig->model->destinationFolders().pathTracker().isTracked(only().id));
    }

    void unmountLeavesDeletedAndUnrelatedAlone()
    {
        await(rig->model->assignment().addTransferDestination(folder(rig->backup, "Dest")));
        rig->clock.advance(500ms);
        drainEvents();
        const qint64 writes = rig->model->destinationFolders().destinationWrites();
        const qint64 revision = rig->model->destinationPolling().destinationRefreshRevision();
        rig->model->volumeReactions().handleVolumeUnmounted(rig->env.volumesFolder() + "/Elsewhere");
        rig->model->volumeReactions().handleVolumeUnmounted("/mnt/Backup"); // outside the volumes folder
        rig->clock.advance(500ms);
        drainEvents();
        QVERIFY(only().isAccessible);
        QCOMPARE(rig->model->destinationFolders().destinationWrites(), writes);
        QCOMPARE(rig->model->destinationPolling().destinationRefreshRevision(), revision);
    }

    void failedBookmarkAfterMountTurnsBack()
    {
        const QString path = folder(rig->backup, "Dest");
        await(rig->model->assignment().addTransferDestination(path));
        rig->model->volumeReactions().handleVolumeUnmounted(rig->backup);
        QVERIFY(QDir(path).removeRecursively());
        await(rig->model->volumeReactions().handleVolumeMounted(rig->backup));
        QVERIFY(!only().isAccessible);
        QVERIFY(!only().isDeleted);
    }

    // A drive that comes back brings its links back as healthy, not broken.
    void linksComeBackHealthyAfterRemount()
    {
        const FCPMediaFile link = showLibraryLinkingToBackup();
        QVERIFY(rig->model->linkStates().unreachableSymlinkIds().isEmpty());
        QSignalSpy refreshed(&rig->model->volumeReactions(), &Page3VolumeReactions::symlinkAccessibilityRefreshed);
        rig->unmount("Backup");
        QVERIFY(reached(refreshed, 1));
        QCOMPARE(rig->model->linkStates().unmountedVolumeSymlinkIds(), QSet<QUuid>{link.id});
        QCOMPARE(rig->model->linkStates().unreachableSymlinkIds(), QSet<QUuid>{link.id});
        rig->mount("Backup");
        QVERIFY(reached(refreshed, 2));
        QVERIFY(rig->model->linkStates().unmountedVolumeSymlinkIds().isEmpty());
        QVERIFY(rig->model->linkStates().unreachableSymlinkIds().isEmpty());
    }

    void mountWithoutUnmountedLinksClassifiesNothing()
    {
        showLibraryLinkingToBackup();
        QSignalSpy refreshed(&rig->model->volumeReactions(), &Page3VolumeReactions::symlinkAccessibilityRefreshed);
        rig->mount("Other");
        QVERIFY(waitForVolumeEvent());
        QCOMPARE(refreshed.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPage3Volumes)
#include "tst_page3volumes.moc"
