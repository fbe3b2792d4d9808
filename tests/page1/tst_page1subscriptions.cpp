// The page's volume and size subscriptions: debounced bursts, their end with
// cancelAllTasks while the creation's subscriptions stay, and a second
// installation.
#include "Page1Testing.h"

#include "library/FCPLibraryWatcher.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1LinkChecks.h"
#include "pages/libraries/Page1LinkMarks.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/libraries/Page1VolumeEvents.h"
#include "storage/LibraryEventBus.h"

#include <QtTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class TestPage1Subscriptions : public QObject
{
    Q_OBJECT

private slots:
    void anUnmountBurstRedrawsOnceAfterTheDebounce()
    {
        Page1Rig rig;
        Page1ViewModel &model = rig.makeModel();
        QSignalSpy redraws(&model.volumeEvents(), &Page1VolumeEvents::volumeStateChanged);
        model.volumeEvents().observeVolumeEvents();
        model.volumeEvents().observeVolumeEvents(); // replaces: one handler per event
        for (int i = 0; i < 3; ++i) {
            emit rig.manager->volumeUnmounted(rig.media);
            rig.clock.advance(200ms);
        }
        rig.clock.advance(299ms);
        QCOMPARE(redraws.size(), 0);
        rig.clock.advance(1ms);
        QCOMPARE(redraws.size(), 1);
    }

    void cancelAllTasksEndsTheVolumeSubscriptionsOnly()
    {
        Page1Rig rig;
        Page1ViewModel &model = rig.makeModel();
        QSignalSpy redraws(&model.volumeEvents(), &Page1VolumeEvents::volumeStateChanged);
        model.volumeEvents().observeVolumeEvents();
        model.cancelAllTasks();
        QVERIFY(!model.volumeEvents().isObservingVolumeEvents());
        emit rig.manager->volumeUnmounted(rig.media);
        rig.clock.advance(1s);
        QCOMPARE(redraws.size(), 0);

        // Record updates still reach the page.
        const QUuid folder = QUuid::createUuid();
        const QString library = QStringLiteral("/L/A.fcpbundle");
        model.folderStates().setFolderFileLists({{folder, {library}}});
        model.folderStates().setFolderStorageData({{folder, {}}});
        emit rig.bus.storageUpdated(StorageUpdateEvent{library, recordOf(library, {mediaFile("a.mov")}, {}),
                                                       StorageUpdateSource::page1Auto});
        rig.clock.advance(500ms);
        drainEvents();
        QVERIFY(model.folderStates().folderStorageData().value(folder).contains(library));

        model.volumeEvents().observeVolumeEvents();
        emit rig.manager->volumeUnmounted(rig.media);
        rig.clock.advance(500ms);
        QCOMPARE(redraws.size(), 1);
    }

    void aLibraryVolumeMountRechecksUnmountedLinks()
    {
        Page1Rig rig;
        Page1ViewModel &model = rig.makeModel();
        const QString target = TestEnvironment::writeFile(rig.media + QStringLiteral("/clip.mov"), 10);
        FCPMediaFile link = linkTo(QStringLiteral("clip.mov"), target);
        link.sizeBytes = 10;
        model.shownLibrary().applySymlinkedFiles({link});
        model.linkMarks().setUnmountedVolumeSymlinkIds({link.id});
        QSignalSpy rechecked(&model.linkChecks(), &Page1LinkChecks::mountStateRecheckFinished);
        model.volumeEvents().observeVolumeEvents();
        emit rig.watcher.volumeMounted(rig.media);
        emit rig.watcher.volumeMounted(rig.media);
        rig.clock.advance(500ms);
        QVERIFY(reached(rechecked, 1));
        QVERIFY(model.linkMarks().unmountedVolumeSymlinkIds().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPage1Subscriptions)
#include "tst_page1subscriptions.moc"
