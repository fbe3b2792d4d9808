// Page 1's model headless over fixture libraries in two monitored folders:
// the folders' library states, a burst of record updates, the link checks
// after an unmount and a mount, the link sizes, and the prune of known
// locations.
#include "Page1Testing.h"
#include "pages/libraries/Page1Enrichment.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1Keyboard.h"
#include "pages/libraries/Page1LinkChecks.h"
#include "pages/libraries/Page1LinkMarks.h"
#include "pages/libraries/Page1ShownLibrary.h"

#include <QFile>
#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class Page1BackgroundTest : public QObject
{
    Q_OBJECT

private slots:
    void theModelKeepsTwoFoldersOfLibrariesTrue()
    {
        Page1Rig rig;
        Page1ViewModel &model = rig.makeModel();
        const QString root = rig.env.root();
        QDir().mkpath(root + "/One");
        QDir().mkpath(root + "/Two");
        const auto one = await(rig.manager->addFolder(root + "/One", true));
        const auto two = await(rig.manager->addFolder(root + "/Two", true));
        QVERIFY(one && two);

        // Fixture libraries: A analysed before (current record), B never, C
        // with an old record; B shows links into the volume Media.
        const QString a = root + "/One/A.fcpbundle", b = root + "/One/B.fcpbundle", c = root + "/Two/C.fcpbundle";
        const QString eventFolder = b + "/Trip.fcpevent/Original Media";
        QDir().mkpath(eventFolder);
        QDir().mkpath(a);
        QDir().mkpath(c);
        TestEnvironment::writeFile(rig.media + "/shot.mov", 1000);
        QFile::link(rig.media + "/shot.mov", eventFolder + "/shot.mov");
        FCPMediaFile link = linkTo("shot.mov", rig.media + "/shot.mov", eventFolder);
        const FCPMediaFile original = mediaFile("voice.wav", MediaKind::audio, eventFolder);
        rig.store.saveLibraryData(a, recordOf(a, {mediaFile("a.mov")}, {}));
        rig.store.saveLibraryData(c, recordOf(c, {}, {}, 8));
        rig.pipeline.outcomes.insert(b, LibraryAnalysisOutcome{recordOf(b, {original}, {link}), {}});
        rig.pipeline.outcomes.insert(c, LibraryAnalysisOutcome{recordOf(c, {mediaFile("c.mov")}, {}), {}});
        rig.store.saveLibraryData(b, recordOf(b, {original}, {link}));

        model.folderStates().setFolderFileLists({{one->id, {a, b}}, {two->id, {c}}});
        // (Arguments by name: GCC 12 destroys a temporary handed to a
        // coroutine's by-value parameter twice.)
        const QList<QString> oneLibraries{a, b}, twoLibraries{c};
        await(model.folderStates().loadFolderLibraryStates(one->id, oneLibraries));
        await(model.folderStates().loadFolderLibraryStates(two->id, twoLibraries));
        QCOMPARE(model.folderStates().folderAnalysisStates().value(one->id).value(a), LibraryAnalysisState::stored);
        QCOMPARE(model.folderStates().folderAnalysisStates().value(one->id).value(b), LibraryAnalysisState::stored);
        QCOMPARE(model.folderStates().folderAnalysisStates().value(two->id).value(c), LibraryAnalysisState::completed);
        QCOMPARE(model.folderStates().cachedAllReadyLibraryFiles(), (QList<QString>{a, b, c}));
        QCOMPARE(rig.pipeline.started, QStringList{c});

        // A burst of record writes about the three libraries.
        for (const QString name : {"first", "second"}) {
            for (const QString &path : {a, b, c}) {
                StoredLibraryData record = recordOf(path, {mediaFile(name + QStringLiteral(".mov"))}, {});
                if (path == b)
                    record = recordOf(path, {original}, {link});
                record.info.name = name;
                emit rig.bus.storageUpdated(StorageUpdateEvent{path, record, StorageUpdateSource::manual});
            }
        }
        rig.clock.advance(500ms);
        QCOMPARE(model.folderStates().folderStorageData().value(one->id).value(a).info.name, QStringLiteral("second"));
        QCOMPARE(model.folderStates().folderStorageData().value(one->id).value(b).info.name, QStringLiteral("second"));
        QCOMPARE(model.folderStates().folderStorageData().value(two->id).value(c).info.name, QStringLiteral("second"));

        // B is shown; its link's volume goes away and comes back.
        model.keyboard().libraryNavigator().syncCurrentIndex(b);
        rig.clock.advance(300ms);
        QCOMPARE(model.shownLibrary().selectedFileURL(), std::optional<QString>(b));
        QCOMPARE(model.shownLibrary().selectedLibrary()->url, b);
        model.shownLibrary().setLastHandledLibraryPath(b);
        model.shownLibrary().applyOriginalFiles({original});
        model.shownLibrary().applySymlinkedFiles({link});
        QSignalSpy rechecked(&model.linkChecks(), &Page1LinkChecks::mountStateRecheckFinished);
        rig.volumeInfo.setMounted(rig.media, false);
        model.linkChecks().recheckMountStates();
        QVERIFY(reached(rechecked, 1));
        QCOMPARE(model.linkMarks().unmountedVolumeSymlinkIds(), QSet<QUuid>{link.id});
        QCOMPARE(model.linkMarks().unmountedVolumeNames().value(link.id), QStringLiteral("Media"));
        QCOMPARE(rig.store.libraryData(b)->unmountedVolumeSymlinkIds->size(), 1);
        rig.volumeInfo.setMounted(rig.media, true);
        model.linkChecks().recheckMountStates();
        QVERIFY(reached(rechecked, 2));
        QVERIFY(model.linkMarks().unmountedVolumeSymlinkIds().isEmpty());
        QCOMPARE(rig.store.libraryData(b)->unmountedVolumeSymlinkIds->size(), 0);

        // The size loader measures the link; the page fills it in.
        QSignalSpy batch(&rig.sizeLoader, &SymlinkSizeLoader::batchLoadingCompleted);
        rig.sizeLoader.loadSizes(model.shownLibrary().symlinkedFiles(), AnalysisOwner::page1);
        QTRY_VERIFY(rig.sizeLoader.loadedSizes().contains(link.id));
        QSignalSpy applied(&model.linkChecks(), &Page1LinkChecks::symlinkSizesApplied);
        model.linkChecks().handleSymlinkSizeBatch();
        QVERIFY(reached(applied, 1));
        QCOMPARE(model.shownLibrary().symlinkedFiles().first().sizeBytes, 1000);
        QCOMPARE(rig.store.libraryData(b)->symbolicLinkFiles->first().sizeBytes, 1000);

        // A file deleted from the mounted volume loses its known location;
        // the unplugged drive keeps its own.
        const FileIdentity identity{"take.mov", 10};
        const QString deleted = TestEnvironment::writeFile(rig.media + "/take.mov", 10);
        const QString unplugged = rig.env.volumesFolder() + "/Archive/take.mov";
        rig.duplicates.recordLocation(identity, *FileLocation::fromURL(deleted));
        rig.duplicates.recordLocation(identity, FileLocation{"Archive", "Archive", unplugged, true,
                                                             rig.clock.now(), std::nullopt});
        QFile::remove(deleted);
        const QSet<FileIdentity> identities{identity};
        await(model.enrichment().pruneStaleLocations(identities));
        const QList<FileLocation> left = rig.duplicates.locationsForKey(identity.name, identity.sizeBytes);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().absolutePath, unplugged);
    }
};

QTEST_GUILESS_MAIN(Page1BackgroundTest)
#include "tst_page1background.moc"
