// The monitored folders' library states and the records announced on the bus.
#include "Page1Testing.h"

#include "pages/libraries/FileContentModificationDate.h"
#include "pages/libraries/Page1FileSelection.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1Keyboard.h"
#include "pages/libraries/Page1LibrarySelection.h"
#include "pages/libraries/Page1LinkMarks.h"
#include "pages/libraries/Page1ManageMedia.h"
#include "pages/libraries/Page1ShownLibrary.h"

#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

namespace {

StoredLibraryData named(const QString &path, const QString &marker, qint64 version = 9)
{
    StoredLibraryData record = recordOf(path, {mediaFile(marker + ".mov")}, {}, version);
    record.info.name = marker;
    return record;
}

QString recordName(const Page1ViewModel &model, const QUuid &folder, const QString &path)
{
    return model.folderStates().folderStorageData().value(folder).value(path).info.name;
}

} // namespace

class Page1FolderStatesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page1Rig> m_rig;

    QString library(const QString &name) const { return m_rig->env.root() + "/Libraries/" + name + ".fcpbundle"; }

private slots:
    void init()
    {
        m_rig = std::make_unique<Page1Rig>();
        m_rig->makeModel();
    }
    void cleanup() { m_rig.reset(); }

    void currentRecordsAreStoredAtOnceWithoutALoad()
    {
        Page1ViewModel &model = *m_rig->model;
        const QUuid folder = QUuid::createUuid();
        const QList<QString> urls{library("A"), library("B")};
        for (const QString &url : urls)
            m_rig->store.saveLibraryData(url, named(url, "stored"));
        QSignalSpy ready(&model.folderStates(), &Page1FolderStates::cachedAllReadyLibraryFilesChanged);
        await(model.folderStates().loadFolderLibraryStates(folder, urls));
        QCOMPARE(model.folderStates().folderAnalysisStates().value(folder).value(urls[0]),
                 LibraryAnalysisState::stored);
        QCOMPARE(model.folderStates().folderAnalysisStates().value(folder).value(urls[1]),
                 LibraryAnalysisState::stored);
        QCOMPARE(model.folderStates().folderStorageData().value(folder).size(), 2);
        QVERIFY(model.folderStates().prewarmingProgressByLibrary().isEmpty());
        QCOMPARE(ready.size(), 1);
        QVERIFY(m_rig->pipeline.started.isEmpty());

        const QList<QString> none;
        await(model.folderStates().loadFolderLibraryStates(folder, none));
        QCOMPARE(ready.size(), 1);
    }

    void oldRecordsLoadThreeAtATime()
    {
        Page1ViewModel &model = *m_rig->model;
        FakePipeline &pipeline = m_rig->pipeline;
        pipeline.holdAnalyses = true;
        const QUuid folder = QUuid::createUuid();
        QList<QString> urls;
        for (const QString name : {"v8", "none1", "none2", "failed", "last"})
            urls.append(library(name));
        m_rig->store.saveLibraryData(urls[0], named(urls[0], "old", 8));
        for (const QString &url : {urls[0], urls[1], urls[2], urls[4]})
            pipeline.outcomes.insert(url, LibraryAnalysisOutcome{named(url, "fresh"), {}});

        QCoro::Task<> loading = model.folderStates().loadFolderLibraryStates(folder, urls);
        drainEvents();
        QCOMPARE(pipeline.started, (QStringList{urls[0], urls[1], urls[2]}));
        QCOMPARE(model.folderStates().prewarmingProgressByLibrary().size(), 5);
        QCOMPARE(model.folderStates().prewarmingProgressByLibrary().value(urls[0]), 0.5); // the loader's own report
        QCOMPARE(model.folderStates().prewarmingProgressByLibrary().value(urls[3]), 0.0);

        pipeline.release(urls[1]);
        drainEvents();
        QCOMPARE(model.folderStates().folderAnalysisStates().value(folder).value(urls[1]),
                 LibraryAnalysisState::completed);
        QVERIFY(!model.folderStates().prewarmingProgressByLibrary().contains(urls[1]));
        QCOMPARE(pipeline.started.size(), 4);
        QVERIFY(model.folderStates().isSelectedLibraryBusy() == false);

        pipeline.release(urls[3]); // yields nothing
        drainEvents();
        QCOMPARE(model.folderStates().folderAnalysisStates().value(folder).value(urls[3]),
                 LibraryAnalysisState::notStarted);
        QVERIFY(!model.folderStates().prewarmingProgressByLibrary().contains(urls[3]));
        QCOMPARE(pipeline.started.size(), 5);
        QCOMPARE(pipeline.maxRunning, 3);

        for (const QString &url : {urls[0], urls[2], urls[4]})
            pipeline.release(url);
        await(std::move(loading));
        QCOMPARE(recordName(model, folder, urls[0]), QStringLiteral("fresh"));
        QCOMPARE(model.folderStates().folderAnalysisStates().value(folder).value(urls[4]),
                 LibraryAnalysisState::completed);
        QVERIFY(model.folderStates().prewarmingProgressByLibrary().isEmpty());
        drainEvents();
        QCOMPARE(pipeline.drains, 1);
    }

    void aFolderRemovedDuringItsLoadsIsNotBroughtBack()
    {
        Page1ViewModel &model = *m_rig->model;
        m_rig->pipeline.holdAnalyses = true;
        const QUuid folder = QUuid::createUuid();
        const QString url = library("A");
        m_rig->pipeline.outcomes.insert(url, LibraryAnalysisOutcome{named(url, "fresh"), {}});
        model.folderStates().setFolderFileLists({{folder, {url}}});
        const QList<QString> urls{url};
        QCoro::Task<> loading = model.folderStates().loadFolderLibraryStates(folder, urls);
        drainEvents();
        model.folderStates().pruneRemovedFolderStates(); // the folder is not monitored
        QVERIFY(!model.folderStates().folderAnalysisStates().contains(folder));
        m_rig->pipeline.release(url);
        await(std::move(loading));
        QVERIFY(!model.folderStates().folderAnalysisStates().contains(folder));
        QVERIFY(!model.folderStates().folderStorageData().contains(folder));
        QVERIFY(model.folderStates().prewarmingProgressByLibrary().isEmpty());
    }

    void aBurstAboutThreeLibrariesReachesEachOnesFolderCopies()
    {
        Page1ViewModel &model = *m_rig->model;
        const QUuid first = QUuid::createUuid(), second = QUuid::createUuid(), unlisted = QUuid::createUuid();
        const QString a = library("A"), b = library("B"), c = library("C");
        model.folderStates().setFolderFileLists({{first, {a, b}}, {second, {c}}});
        model.folderStates().setFolderStorageData({{first, {}}, {second, {}}});
        for (const QString marker : {"1", "2", "3"}) {
            for (const QString &path : {a, b, c})
                emit m_rig->bus.storageUpdated(StorageUpdateEvent{path, named(path, marker), StorageUpdateSource::manual});
        }
        // The first is handled at once, the rest once per window.
        QCOMPARE(recordName(model, first, a), QStringLiteral("1"));
        QVERIFY(!model.folderStates().folderStorageData().value(first).contains(b));
        m_rig->clock.advance(499ms);
        QVERIFY(!model.folderStates().folderStorageData().value(first).contains(b));
        m_rig->clock.advance(1ms);
        for (const QUuid &folder : {first, second}) {
            // Every folder that has copies gets the record, listed or not.
            QCOMPARE(recordName(model, folder, a), QStringLiteral("3"));
            QCOMPARE(recordName(model, folder, b), QStringLiteral("3"));
            QCOMPARE(recordName(model, folder, c), QStringLiteral("3"));
        }
        QVERIFY(!model.folderStates().folderStorageData().contains(unlisted));
    }

    void anUpdateOfTheShownLibraryRepaintsItAndTrimsTheSelection()
    {
        Page1ViewModel &model = *m_rig->model;
        const QString path = library("Shown");
        const FCPMediaFile kept = mediaFile("kept.mov"), gone = mediaFile("gone.mov");
        const FCPMediaFile keptLink = linkTo("k.mov", "/x/k.mov"), goneLink = linkTo("g.mov", "/x/g.mov");
        model.shownLibrary().setSelectedFileURL(path);
        model.shownLibrary().applyOriginalFiles({kept, gone});
        model.shownLibrary().applySymlinkedFiles({keptLink, goneLink});
        model.fileSelection().setSelectedMediaFile(gone);
        model.fileSelection().setSelectedSymlinkFileIds({keptLink.id, goneLink.id});
        model.linkMarks().setBrokenSymlinkIds({goneLink.id});
        StoredLibraryData record = recordOf(path, {kept}, {keptLink});
        record.validSymlinkCount = 7;
        emit m_rig->bus.storageUpdated(StorageUpdateEvent{path, record, StorageUpdateSource::page1Auto});
        QCOMPARE(model.shownLibrary().selectedLibrary()->url, path);
        QCOMPARE(namesOf(model.shownLibrary().filteredOriginalFiles()), QStringList{"kept.mov"});
        QVERIFY(!model.fileSelection().selectedMediaFile());
        QCOMPARE(model.fileSelection().selectedSymlinkFileIds(), QSet<QUuid>{keptLink.id});
        QCOMPARE(model.linkMarks().validSymlinkCount(), std::optional<qint64>(7));
        QCOMPARE(model.linkMarks().brokenSymlinkIds(), QSet<QUuid>{goneLink.id}); // marks follow the rechecks only

        // Another library's record leaves the shown one alone.
        model.fileSelection().setSelectedMediaFile(kept);
        m_rig->clock.advance(500ms);
        emit m_rig->bus.storageUpdated(StorageUpdateEvent{library("Other"), recordOf(library("Other"), {}, {}),
                                                          StorageUpdateSource::manual});
        QCOMPARE(model.shownLibrary().selectedLibrary()->url, path);
        QCOMPARE(model.fileSelection().selectedMediaFile()->id, kept.id);
    }

    void page2EventsDropTheManageMediaKey()
    {
        Page1ViewModel &model = *m_rig->model;
        model.manageMedia().prepareAutoRelinkViewModel(RelinkMode::linkStatus);
        QCOMPARE(model.manageMedia().autoRelinkCachedLibraryPath(), std::optional<QString>(QString()));
        emit m_rig->page2.folderRemoved(QUuid::createUuid());
        QVERIFY(!model.manageMedia().autoRelinkCachedLibraryPath());
    }

    void readyLibrariesFollowTheMonitoredFolders()
    {
        Page1ViewModel &model = *m_rig->model;
        const QString root = m_rig->env.root() + "/Watched";
        QDir().mkpath(root + "/One");
        QDir().mkpath(root + "/Two");
        const auto one = await(m_rig->manager->addFolder(root + "/One", true));
        const auto two = await(m_rig->manager->addFolder(root + "/Two", true));
        QVERIFY(one && two);
        const QString shared = library("Shared"), alone = library("Alone"), pending = library("Pending");
        model.folderStates().setFolderFileLists({{one->id, {shared, pending}}, {two->id, {alone, shared}}});
        model.folderStates().setFolderAnalysisStates({{one->id, {{shared, LibraryAnalysisState::completed},
                                                  {pending, LibraryAnalysisState::analyzing}}},
                                       {two->id, {{alone, LibraryAnalysisState::stored},
                                                  {shared, LibraryAnalysisState::completed}}}});
        model.folderStates().refreshReadyLibraryFiles();
        QCOMPARE(model.folderStates().cachedAllReadyLibraryFiles().size(), 3);
        QCOMPARE(model.folderStates().cachedAllReadyLibraryFiles().count(shared), 2);
        QCOMPARE(model.keyboard().libraryNavigator().items(), model.folderStates().cachedAllReadyLibraryFiles());

        FCPLibraryInfo busy;
        busy.url = pending;
        model.shownLibrary().setSelectedLibrary(busy);
        QVERIFY(model.folderStates().isSelectedLibraryBusy());

        m_rig->manager->removeFolder(two->id);
        drainEvents();
        QVERIFY(!model.folderStates().folderFileLists().contains(two->id));
        QVERIFY(!model.folderStates().folderAnalysisStates().contains(two->id));
        QCOMPARE(model.folderStates().cachedAllReadyLibraryFiles(), QList<QString>{shared});
    }

    // Two monitored folders: "Watched/A" reaches the libraries of "Real"
    // through its linked folder "Linked", and "Real" holds them itself.
    // Removing "Real" forgets only what "A" does not reach.
    void removingAFolderKeepsWhatAnotherReachesThroughALink_data()
    {
        QTest::addColumn<QString>("key");      // where the record is stored
        QTest::addColumn<QString>("recorded"); // the library's own path in it
        QTest::addColumn<QString>("listedByA");
        QTest::addColumn<bool>("kept");
        QTest::newRow("stored under A's path through the link")
            << "Watched/A/Linked/L.fcpbundle" << "Real/L.fcpbundle" << "Watched/A/Linked/L.fcpbundle" << true;
        QTest::newRow("stored under its own path, A lists that path")
            << "Real/L.fcpbundle" << "Real/L.fcpbundle" << "Real/L.fcpbundle" << true;
        QTest::newRow("A lists a library whose name extends it")
            << "Real/L.fcpbundle" << "Real/L.fcpbundle" << "Real/L 2.fcpbundle" << false;
        QTest::newRow("a library A does not reach")
            << "Real/Only.fcpbundle" << "Real/Only.fcpbundle" << "Watched/A/Linked/L.fcpbundle" << false;
    }
    void removingAFolderKeepsWhatAnotherReachesThroughALink()
    {
        QFETCH(QString, key);
        QFETCH(QString, recorded);
        QFETCH(QString, listedByA);
        QFETCH(bool, kept);
        const QString root = m_rig->env.root();
        QVERIFY(QDir().mkpath(root + "/Real/L.fcpbundle"));
        QVERIFY(QDir().mkpath(root + "/Real/Only.fcpbundle"));
        QVERIFY(QDir().mkpath(root + "/Watched/A"));
        QVERIFY(QFile::link(root + "/Real", root + "/Watched/A/Linked"));
        const auto a = await(m_rig->manager->addFolder(root + "/Watched/A", true));
        const auto real = await(m_rig->manager->addFolder(root + "/Real", true));
        QVERIFY(a && real);
        m_rig->manager->setLibraries(a->id, {root + u'/' + listedByA});
        m_rig->manager->setLibraries(real->id, {root + "/Real/L.fcpbundle", root + "/Real/Only.fcpbundle"});
        StoredLibraryData record = named(root + u'/' + recorded, "stored");
        m_rig->store.saveLibraryData(root + u'/' + key, record);

        m_rig->manager->removeFolder(real->id);
        drainEvents();
        QCOMPARE(m_rig->store.libraryData(root + u'/' + key).has_value(), kept);
        QCOMPARE(m_rig->forgotten.contains(root + u'/' + key), !kept);
        QCOMPARE(m_rig->manager->folders().size(), 1);
    }

    void aLibraryUnderAnalysisCannotBeOpened()
    {
        Page1ViewModel &model = *m_rig->model;
        const QString url = library("Busy");
        model.folderStates().setPrewarmingProgressByLibrary({{url, 0.2}});
        model.keyboard().selectLibraryFile(url);
        QVERIFY(!model.shownLibrary().selectedFileURL());
        QVERIFY(!model.fileSelection().librarySelectionToken());
        model.folderStates().reportPrewarmProgress(url, 0.7);
        model.folderStates().reportPrewarmProgress(library("Done"), 0.7);
        drainEvents();
        QCOMPARE(model.folderStates().prewarmingProgressByLibrary().value(url), 0.7);
        QVERIFY(!model.folderStates().prewarmingProgressByLibrary().contains(library("Done")));
    }

    void aMissingBundleIsMarked()
    {
        Page1ViewModel &model = *m_rig->model;
        const QString url = library("Gone");
        const QString folderId;
        model.keyboard().selectLibraryFile(url);
        QTRY_VERIFY(model.fileSelection().missingLibraryPaths().contains(url));
        QCOMPARE(model.keyboard().activeKeyboardSection(), FocusSection::library);
    }

    void aLateAnalysisOfAnotherLibraryIsDropped()
    {
        Page1ViewModel &model = *m_rig->model;
        FakePipeline &pipeline = m_rig->pipeline;
        pipeline.holdAnalyses = true;
        const QString first = library("First"), second = library("Second");
        LibraryAnalysisOutcome outcome{named(first, "first"), {}};
        outcome.result.originalFiles = {mediaFile("first.mov")};
        pipeline.outcomes.insert(first, outcome);
        model.shownLibrary().setLastHandledLibraryPath(first);
        model.shownLibrary().setIsLoadingOriginals(true);
        QCoro::Task<> step = model.librarySelection().runLibraryAnalysisStep(first, false);
        drainEvents();
        model.shownLibrary().setLastHandledLibraryPath(second);
        pipeline.release(first);
        await(std::move(step));
        QVERIFY(model.shownLibrary().originalFiles().isEmpty());
        QVERIFY(model.shownLibrary().isLoadingOriginals());

        // The current library's result paints, ids parsed where they can be.
        const FCPMediaFile link = linkTo("l.mov", "/x/l.mov");
        LibraryAnalysisOutcome current{named(second, "second"), {}};
        current.result.symbolicLinkFiles = {link};
        current.record.brokenSymlinkIds = QSet<QString>{link.id.toString(QUuid::WithoutBraces).toUpper(), "not-a-uuid"};
        pipeline.outcomes.insert(second, current);
        QCoro::Task<> again = model.librarySelection().runLibraryAnalysisStep(second, false);
        drainEvents();
        pipeline.release(second);
        await(std::move(again));
        QCOMPARE(model.linkMarks().brokenSymlinkIds(), QSet<QUuid>{link.id});
        QVERIFY(!model.shownLibrary().isLoadingOriginals() && !model.shownLibrary().isLoadingSymlinks());
        QCOMPARE(namesOf(model.shownLibrary().symlinkedFiles()), QStringList{"l.mov"});
    }

    void theUsageStepMergesTheFoldersKnownInMemory()
    {
        Page1ViewModel &model = *m_rig->model;
        const QString shown = library("Shown");
        const QList<QString> folders{"/Volumes/Media/A", "/Volumes/Media/B", "/Volumes/Media/C"};
        m_rig->storedAnalyses.insert(folders[0], FolderAnalysisResult{});
        m_rig->storedAnalyses.insert(folders[2], FolderAnalysisResult{});
        await(model.librarySelection().runFolderUsageStep(shown, folders)); // no library handled
        QCOMPARE(m_rig->usedPathUpdates, 0);
        model.shownLibrary().setLastHandledLibraryPath(library("Other"));
        await(model.librarySelection().runFolderUsageStep(shown, folders));
        QCOMPARE(m_rig->usedPathUpdates, 0);
        model.shownLibrary().setLastHandledLibraryPath(shown);
        const QList<QString> noFolders;
        await(model.librarySelection().runFolderUsageStep(shown, noFolders));
        QCOMPARE(m_rig->usedPathUpdates, 0);
        await(model.librarySelection().runFolderUsageStep(shown, folders));
        QCOMPARE(m_rig->usedPathUpdates, 2);
    }

    void anUnreadableModificationDateIsTheDistantPast()
    {
        QVERIFY(!fileContentModificationDate(m_rig->env.root() + "/missing.mov").isValid());
        const QString file = TestEnvironment::writeFile(m_rig->env.root() + "/present.mov", 3);
        QVERIFY(fileContentModificationDate(file).isValid());
    }
};

QTEST_GUILESS_MAIN(Page1FolderStatesTest)
#include "tst_page1folderstates.moc"
