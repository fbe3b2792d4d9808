#include "Page3Testing.h"

#include "pages/management/Page3DisplayList.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LinkHydration.h"
#include "pages/management/Page3LinkStates.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3Selection.h"
#include "pages/management/Page3SnapshotBuilder.h"
#include "support/GlobalPoolBlocker.h"

#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class TestPage3Load : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page3Rig> rig;

    QString libraryPath(const QString &name) const { return rig->env.root() + u'/' + name + ".fcpbundle"; }

    StoredLibraryData storeLibrary(const QString &name, QList<FCPMediaFile> originals, QList<FCPMediaFile> links = {})
    {
        const QString path = libraryPath(name);
        StoredLibraryData record = libraryRecord(path, originals, links);
        rig->store.saveLibraryData(path, record);
        return record;
    }

    FCPMediaFile clip(const QString &library, const QString &name, MediaKind kind = MediaKind::video)
    {
        return mediaFile(libraryPath(library) + "/Day.fcpevent/Original Media/" + name, kind);
    }

    // Selects the library and waits until its lists are applied.
    bool select(const QString &name)
    {
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        rig->model->loadPipeline().setSelectedLibraryURL(libraryPath(name));
        return reached(applied, 1);
    }

private slots:
    void init()
    {
        rig = std::make_unique<Page3Rig>();
        await(rig->store.loadAsync());
    }
    void cleanup() { rig.reset(); }

    void listsComeInKindThenFinderOrder()
    {
        storeLibrary("L", {clip("L", "clip 10.mov"), clip("L", "b.jpg", MediaKind::image),
                           clip("L", "a.wav", MediaKind::audio), clip("L", "clip 2.mov")});
        QVERIFY(select("L"));
        QCOMPARE(namesOf(rig->model->library().flatFiles()), QStringList({"clip 2.mov", "clip 10.mov", "a.wav", "b.jpg"}));
        QVERIFY(!rig->model->library().isLoading());
        QCOMPARE(rig->model->library().currentLibraryPath(), libraryPath("L"));
        // Without links every mark set is empty.
        QVERIFY(rig->model->linkStates().unreachableSymlinkIds().isEmpty());
        QVERIFY(rig->model->linkStates().unmountedVolumeSymlinkIds().isEmpty());
        QVERIFY(rig->model->linkStates().missingFileIds().isEmpty());
        QCOMPARE(rig->model->library().groupedFiles().size(), 1);
        QCOMPARE(rig->model->library().groupedFiles().first().eventName, QStringLiteral("Day"));
        // The default grouping is by volume: one header and four rows.
        QCOMPARE(rig->model->displayList().displaySnapshot().displayItems.size(), 5);
        QCOMPARE(rig->model->displayList().visibleFileOrder().size(), 4);
        // A preprocessed library stores its snapshot, written a second later.
        const std::optional<Page3PreprocessSnapshot> stored = rig->page3Snapshots.cachedSnapshot(libraryPath("L"));
        QVERIFY(stored);
        QCOMPARE(stored->snapshotVersion, 2);
        QCOMPARE(stored->mediaSignature, Page3Library::mediaSignature(*rig->store.libraryData(libraryPath("L"))));
        const QString file = Page3SnapshotStorageManager::filePath(libraryPath("L"));
        QVERIFY(!QFile::exists(file));
        rig->clock.advance(1000ms);
        QTRY_VERIFY(QFile::exists(file));
    }

    void firstPaintGateIsTakenAndReleased()
    {
        storeLibrary("L", {clip("L", "a.mov")});
        rig->model->loadPipeline().setSelectedLibraryURL(libraryPath("L"));
        QCOMPARE(rig->gate.reason(), QStringLiteral("Page3 load: L.fcpbundle"));
        QVERIFY(rig->gate.activeUntil() > 0);
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        QVERIFY(reached(applied, 1));
        QTRY_COMPARE(rig->gate.reason(), QStringLiteral("Page3 first paint measured"));
        QCOMPARE(rig->gate.activeUntil(), 0.0);
        QVERIFY(!rig->model->loadPipeline().firstPaintGateToken());
    }

    void libraryWithoutRecordClearsTheLists()
    {
        storeLibrary("L", {clip("L", "a.mov")});
        QVERIFY(select("L"));
        QVERIFY(select("Missing"));
        QVERIFY(rig->model->library().flatFiles().isEmpty());
        QVERIFY(rig->model->displayList().displaySnapshot().displayItems.isEmpty());
        QVERIFY(!rig->model->library().isLoading());
        QCOMPARE(rig->gate.reason(), QStringLiteral("Page3 no stored data"));
    }

    void secondLoadOfOneLibraryWaitsForTheFirst()
    {
        const StoredLibraryData first = storeLibrary("L", {clip("L", "a.mov")});
        StoredLibraryData second = first;
        second.originalFiles = QList<FCPMediaFile>{clip("L", "b.mov")};
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        rig->model->loadPipeline().loadStoredData(first, false);
        rig->model->loadPipeline().loadStoredData(second, false);
        QCOMPARE(rig->model->loadPipeline().lastProcessedMediaSignature(), Page3Library::mediaSignature(first));
        QVERIFY(reached(applied, 1));
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
        QCOMPARE(applied.size(), 1);
        QCOMPARE(namesOf(rig->model->library().flatFiles()), QStringList{"a.mov"});
    }

    // Coming back to a library whose load was cancelled on the way out: the
    // cancelled load's marker must not turn the new one away.
    void backToALibraryWhoseLoadWasCancelled()
    {
        storeLibrary("A", {clip("A", "a.mov")});
        {
            GlobalPoolBlocker blocker; // A's snapshot read waits in the pool
            rig->model->loadPipeline().setSelectedLibraryURL(libraryPath("A"));
            drainEvents();
            QCOMPARE(rig->model->loadPipeline().inFlightPreprocessLibraryPath(), libraryPath("A"));
            // A library without record starts no load of its own.
            rig->model->loadPipeline().setSelectedLibraryURL(libraryPath("Missing"));
            drainEvents();
            rig->model->loadPipeline().setSelectedLibraryURL(libraryPath("A"));
            drainEvents();
        }
        QTRY_COMPARE(namesOf(rig->model->library().flatFiles()), QStringList{"a.mov"});
        QVERIFY(!rig->model->library().isLoading());
    }

    void latePreprocessingOfThePreviousLibraryIsDropped()
    {
        const StoredLibraryData a = storeLibrary("A", {clip("A", "a.mov")});
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        {
            GlobalPoolBlocker blocker; // A's preprocessing waits in the pool
            rig->model->loadPipeline().loadStoredData(a, true);
            drainEvents();
            rig->model->loadPipeline().setSelectedLibraryURL(libraryPath("Missing"));
            QVERIFY(reached(applied, 1)); // the library without record
        }
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
        QCOMPARE(applied.size(), 1);
        QVERIFY(rig->model->library().flatFiles().isEmpty());
        QVERIFY(!rig->model->library().currentLibraryPath());
    }

    void snapshotOfOtherListsIsNotShown_data()
    {
        QTest::addColumn<bool>("sameLists");
        QTest::newRow("made from the record's lists: shown as stored") << true;
        QTest::newRow("made from earlier lists: made again") << false;
    }
    void snapshotOfOtherListsIsNotShown()
    {
        QFETCH(bool, sameLists);
        const FCPMediaFile old = clip("L", "old.mov");
        const FCPMediaFile current = clip("L", "new.mov");
        storeLibrary("L", {current});
        const QDateTime made(QDate(2025, 5, 1), QTime(8, 0), Qt::UTC);
        rig->page3Snapshots.saveSnapshot(
            libraryPath("L"), makePage3PreprocessSnapshot({sameLists ? current : old}, {}, {}, "L", "?", made));
        QVERIFY(select("L"));
        QCOMPARE(namesOf(rig->model->library().flatFiles()), QStringList{current.name});
        const std::optional<Page3PreprocessSnapshot> kept = rig->page3Snapshots.cachedSnapshot(libraryPath("L"));
        QVERIFY(kept);
        // A snapshot that was shown is not written again.
        QCOMPARE(kept->createdAt == made, sameLists);
        QCOMPARE(namesOf(kept->flatFiles), QStringList{current.name});
    }

    // A relink announced by page 1: the stored snapshot of the earlier lists
    // must not come back with the new record, also when the only change is
    // where one link leads.
    void storageUpdateBringsTheNewLists_data()
    {
        QTest::addColumn<bool>("linkOnly");
        QTest::newRow("an original replaced") << false;
        QTest::newRow("one link led elsewhere, nothing else changed") << true;
    }
    void storageUpdateBringsTheNewLists()
    {
        QFETCH(bool, linkOnly);
        const FCPMediaFile link =
            linkFile(libraryPath("L") + "/Day.fcpevent/Original Media/l.mov", rig->media + "/Old/l.mov");
        const StoredLibraryData record = storeLibrary("L", {clip("L", "a.mov")}, {link});
        QVERIFY(select("L"));
        StoredLibraryData relinked = record;
        if (linkOnly) {
            FCPMediaFile moved = link;
            moved.symlinkTarget = rig->media + "/New/l.mov";
            relinked.symbolicLinkFiles = QList<FCPMediaFile>{moved};
        } else {
            relinked.originalFiles = QList<FCPMediaFile>{clip("L", "relinked.mov")};
        }
        QVERIFY(Page3Library::mediaSignature(relinked) != Page3Library::mediaSignature(record));
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        emit rig->bus.storageUpdated(StorageUpdateEvent{libraryPath("L"), relinked, StorageUpdateSource::page1Auto});
        QVERIFY(reached(applied, 1));
        QStringList names = namesOf(rig->model->library().flatFiles());
        names.sort();
        QStringList expected{linkOnly ? "a.mov" : "relinked.mov", "l.mov"};
        expected.sort();
        QCOMPARE(names, expected);
        const auto shown = std::find_if(rig->model->library().flatFiles().cbegin(), rig->model->library().flatFiles().cend(),
                                        [&](const FCPMediaFile &file) { return file.id == link.id; });
        QVERIFY(shown != rig->model->library().flatFiles().cend());
        QCOMPARE(shown->symlinkTarget, std::optional<QString>(rig->media + (linkOnly ? "/New/l.mov" : "/Old/l.mov")));
    }

    // One 500 ms window keeps the latest event of each library: a burst
    // about several libraries keeps the selected one's.
    void throttleKeepsEachLibrarysLatestEvent()
    {
        const StoredLibraryData a = storeLibrary("A", {clip("A", "a.mov")});
        const StoredLibraryData b = storeLibrary("B", {clip("B", "b.mov")});
        QVERIFY(select("A"));
        // The first event opens the window; the next ones wait for its end.
        emit rig->bus.storageUpdated(StorageUpdateEvent{libraryPath("B"), b, StorageUpdateSource::page1Auto});
        drainEvents();
        StoredLibraryData a2 = a;
        a2.originalFiles = QList<FCPMediaFile>{clip("A", "a2.mov")};
        StoredLibraryData b2 = b;
        b2.originalFiles = QList<FCPMediaFile>{clip("B", "b2.mov")};
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        emit rig->bus.storageUpdated(StorageUpdateEvent{libraryPath("A"), a2, StorageUpdateSource::page1Auto});
        emit rig->bus.storageUpdated(StorageUpdateEvent{libraryPath("B"), b2, StorageUpdateSource::page1Auto});
        // Its own writes are not news to page 3.
        StoredLibraryData own = a;
        own.originalFiles = QList<FCPMediaFile>{clip("A", "own.mov")};
        emit rig->bus.storageUpdated(StorageUpdateEvent{libraryPath("A"), own, StorageUpdateSource::page3Self});
        drainEvents();
        QCOMPARE(applied.size(), 0);
        rig->clock.advance(500ms);
        QVERIFY(reached(applied, 1));
        QCOMPARE(namesOf(rig->model->library().flatFiles()), QStringList{"a2.mov"});
    }

    void factoryResetKeepsNoSnapshot()
    {
        storeLibrary("L", {clip("L", "a.mov")});
        rig->page3Snapshots.factoryReset();
        QVERIFY(select("L"));
        QCOMPARE(namesOf(rig->model->library().flatFiles()), QStringList{"a.mov"});
        QVERIFY(!rig->page3Snapshots.isCached(libraryPath("L")));
        rig->clock.advance(1000ms);
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
        QVERIFY(!QFile::exists(Page3SnapshotStorageManager::filePath(libraryPath("L"))));
    }

    void deferredWorkWaits150ms()
    {
        StoredLibraryData record = storeLibrary("L", {clip("L", "a.mov")});
        record.brokenSymlinkIds = QSet<QString>{json::uuidText(QUuid::createUuid())};
        rig->store.saveLibraryData(libraryPath("L"), record);
        QSignalSpy hydrated(&rig->model->linkHydration(), &Page3LinkHydration::linkHydrationFinished);
        QVERIFY(select("L"));
        drainEvents();
        rig->clock.advance(149ms);
        drainEvents();
        QCOMPARE(hydrated.size(), 0);
        rig->clock.advance(1ms);
        QVERIFY(reached(hydrated, 1));
    }

    void selectionOfThePreviousLibraryIsPruned()
    {
        storeLibrary("A", {clip("A", "a.mov")});
        storeLibrary("B", {clip("B", "b.mov")});
        QVERIFY(select("A"));
        const FCPMediaFile shown = rig->model->library().flatFiles().first();
        rig->model->selection().handleMediaFileClick(shown, Qt::NoModifier);
        QCOMPARE(rig->model->selection().selectedFiles(), QSet<QUuid>{shown.id});
        QVERIFY(select("B"));
        QVERIFY(rig->model->selection().selectedFiles().isEmpty());
        QVERIFY(!rig->model->selection().lastSelectedFileId());
    }

    // The library's record changes while files of it are selected (a page 1
    // refresh, a relink): the files still in it stay selected, the others
    // leave, with the drag and the last selected file following. Files by
    // name: "a", "b", "c" are selected in that order (c last), "d" is not.
    void aReloadKeepsOnlyTheSelectedFilesStillInTheLibrary_data()
    {
        QTest::addColumn<QStringList>("reloaded"); // the new record's files; "b moved": b elsewhere, same id
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("last");
        QTest::newRow("a selected file left") << QStringList{"a", "c", "d"} << QStringList{"a", "c"} << "c";
        QTest::newRow("the last selected file left") << QStringList{"a", "b", "d"} << QStringList{"a", "b"} << "";
        QTest::newRow("an unselected file left") << QStringList{"a", "b", "c"} << QStringList{"a", "b", "c"} << "c";
        QTest::newRow("a file came") << QStringList{"a", "b", "c", "d", "e"} << QStringList{"a", "b", "c"} << "c";
        QTest::newRow("a selected file changed its place") << QStringList{"a", "b moved", "c", "d"}
                                                           << QStringList{"a", "b", "c"} << "c";
        QTest::newRow("all but one selected file left") << QStringList{"b", "d"} << QStringList{"b"} << "";
        QTest::newRow("every selected file left") << QStringList{"d"} << QStringList{} << "";
    }

    void aReloadKeepsOnlyTheSelectedFilesStillInTheLibrary()
    {
        QFETCH(QStringList, reloaded);
        QFETCH(QStringList, selected);
        QFETCH(QString, last);
        QHash<QString, FCPMediaFile> byName;
        for (const QString &name : {"a", "b", "c", "d", "e"})
            byName.insert(name, clip("L", name + ".mov"));
        StoredLibraryData record = storeLibrary("L", {byName["a"], byName["b"], byName["c"], byName["d"]});
        QVERIFY(select("L"));
        Page3Selection &selection = rig->model->selection();
        selection.handleMediaFileClick(byName["a"], Qt::NoModifier);
        selection.handleMediaFileClick(byName["b"], Qt::ControlModifier);
        selection.handleMediaFileClick(byName["c"], Qt::ControlModifier);
        QCOMPARE(selection.selectedFiles().size(), 3);

        QList<FCPMediaFile> files;
        for (const QString &name : std::as_const(reloaded)) {
            if (name == u"b moved") {
                FCPMediaFile moved = byName["b"];
                moved.url = libraryPath("L") + "/Day.fcpevent/Original Media/elsewhere/b.mov";
                files.append(moved);
            } else {
                files.append(byName[name]);
            }
        }
        record.originalFiles = files;
        rig->store.saveLibraryData(libraryPath("L"), record);
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        emit rig->bus.storageUpdated(StorageUpdateEvent{libraryPath("L"), record, StorageUpdateSource::page1Auto});
        rig->clock.advance(Page3LoadPipeline::kStorageUpdateThrottle);
        QVERIFY(reached(applied, 1));
        QCOMPARE(rig->model->library().flatFiles().size(), files.size());

        QSet<QUuid> expected;
        QStringList dragged;
        for (const QString &name : std::as_const(selected)) {
            expected.insert(byName[name].id);
            dragged.append(byName[name].id.toString(QUuid::WithoutBraces).toUpper());
        }
        QCOMPARE(selection.selectedFiles(), expected);
        QCOMPARE(selection.lastSelectedFileId(),
                 last.isEmpty() ? std::optional<QUuid>() : std::optional<QUuid>(byName[last].id));
        // The drag of several files carries the files kept, and only them.
        QStringList carried = selection.multiSelectionDragString().split(u',', Qt::SkipEmptyParts);
        carried.sort();
        dragged.sort();
        QCOMPARE(carried, expected.size() >= 2 ? dragged : QStringList());
    }
};

QTEST_GUILESS_MAIN(TestPage3Load)
#include "tst_page3load.moc"
