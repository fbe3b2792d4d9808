// Adding library folders, their analysis runs, and the quick scan that
// hands its libraries to the same add operation.
#include "Page1Testing.h"

#include "core/Localizable.h"
#include "pages/libraries/Page1AddFolders.h"
#include "pages/libraries/Page1AnalysisRuns.h"
#include "pages/libraries/Page1FolderStates.h"
#include "pages/libraries/Page1LibrarySelection.h"
#include "pages/libraries/Page1QuickScan.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

namespace {

StoredLibraryData named(const QString &path, const QString &marker)
{
    StoredLibraryData record = recordOf(path, {mediaFile(marker + ".mov")}, {linkTo("l.mov", "/x/l.mov")});
    record.info.name = marker;
    return record;
}

} // namespace

class Page1AddFoldersTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page1Rig> m_rig;

    // A library bundle on the "Media" volume.
    QString bundle(const QString &relative) const { return MonitoredRig::library(m_rig->media, relative); }
    Page1ViewModel &model() { return *m_rig->model; }
    FakePipeline &pipeline() { return m_rig->pipeline; }

    void succeed(const QString &url) { pipeline().outcomes.insert(url, LibraryAnalysisOutcome{named(url, "ok"), {}}); }
    bool finishes(QSignalSpy &finished, int count) { return reached(finished, count); }
    bool waitUntil(const std::function<bool()> &done) { return QTest::qWaitFor(done, 5000); }

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }
    void init()
    {
        m_rig = std::make_unique<Page1Rig>();
        m_rig->makeModel();
    }
    void cleanup() { m_rig.reset(); }

    // ---- registration ---------------------------------------------------------------------

    void eachPathIsRegisteredOnceAndItsLibrariesAnalysed()
    {
        const QString a = bundle("A.fcpbundle");
        const QString b = bundle("B.fcpbundle");
        succeed(a);
        succeed(b);
        QSignalSpy finished(&model().addFolders(), &Page1AddFolders::addOperationFinished);
        model().addFolders().startAddMonitoringFolders({a, a + u'/', b}, false, std::nullopt);
        QVERIFY(model().folderStates().isBulkAddingMonitoringFolders());
        QVERIFY(finishes(finished, 1));
        QCOMPARE(m_rig->manager->folders().size(), 2);
        QCOMPARE(pipeline().started.size(), 2);
        QCOMPARE(model().folderStates().bulkAddBatchCount(), 0);
        QVERIFY(!model().folderStates().isBulkAddingMonitoringFolders());
        QVERIFY(model().folderStates().prewarmingFolderIds().isEmpty());
        QVERIFY(model().folderStates().prewarmingProgressByFolder().isEmpty());
        QVERIFY(model().folderStates().prewarmingProgressByLibrary().isEmpty());
        QVERIFY(waitUntil([&] { return pipeline().drains == 1; }));
        QCOMPARE(m_rig->usageRefreshes, 1);
        // The stored records' render statistics are measured afterwards.
        QCOMPARE(m_rig->events.count(AnalyticsEvent::p1AnalysisCompleted), 2);
        const QVariantMap parameters = m_rig->eventParameters.at(m_rig->events.indexOf(AnalyticsEvent::p1AnalysisCompleted));
        QCOMPARE(parameters.value("original_count").toLongLong(), 1);
        QCOMPARE(parameters.value("symlink_count").toLongLong(), 1);
    }

    void aPathAlreadyMonitoredRegistersNothing()
    {
        const QString a = bundle("A.fcpbundle");
        m_rig->add(a);
        QSignalSpy finished(&model().addFolders(), &Page1AddFolders::addOperationFinished);
        model().addFolders().startAddMonitoringFolders({a}, false, std::nullopt);
        QVERIFY(finishes(finished, 1));
        QCOMPARE(m_rig->manager->folders().size(), 1);
        QVERIFY(pipeline().started.isEmpty());
        QCOMPARE(model().folderStates().bulkAddBatchCount(), 0);
        QVERIFY(!m_rig->tasks.hasAnalysisTask(AnalysisOwner::page1));
    }

    // A refused registration keeps what was stored; registering a parent of
    // a monitored entry keeps the records that entry still covers.
    void storedLibrariesAreForgottenOnlyOnceRegisteredAndUncovered()
    {
        const QString parent = m_rig->volumeFolder("Media", "Projects");
        const QString inner = m_rig->volumeFolder("Media", "Projects/Inner");
        const QString covered = MonitoredRig::library(inner, "Kept.fcpbundle");
        const QString loose = MonitoredRig::library(parent, "Loose.fcpbundle");
        const QString sibling = MonitoredRig::library(m_rig->volumeFolder("Media", "Projects 2"), "S.fcpbundle");
        const QString gone = m_rig->media + "/Gone";
        const QString unreachable = gone + "/U.fcpbundle"; // stored, its folder no longer on disk
        m_rig->add(inner);
        for (const QString &url : {covered, loose, sibling, unreachable})
            m_rig->store.saveLibraryData(url, named(url, "stored"));

        // Refused: no bookmark can be made of a folder that is not there.
        QSignalSpy finished(&model().addFolders(), &Page1AddFolders::addOperationFinished);
        model().addFolders().startAddMonitoringFolders({gone}, false, std::nullopt);
        QVERIFY(finishes(finished, 1));
        QCOMPARE(m_rig->manager->folders().size(), 1);
        QVERIFY(m_rig->store.libraryData(unreachable));

        model().addFolders().startAddMonitoringFolders({parent}, false, std::nullopt);
        QVERIFY(finishes(finished, 2));
        QVERIFY(m_rig->store.libraryData(covered));  // the inner entry covers it
        QVERIFY(!m_rig->store.libraryData(loose));   // analysed afresh
        QVERIFY(m_rig->store.libraryData(sibling)); // "Projects 2" is not under "Projects"
    }

    // A record whose library another monitored entry covers, by the
    // record's key or only under the location the record holds (another
    // spelling of it), outlives a parent being registered; one no entry
    // covers goes, and a neighbour sharing a prefix is no parent's.
    void aRecordCoveredUnderAnySpellingOutlivesAParentsRegistration_data()
    {
        QTest::addColumn<QString>("key");      // below "Projects"
        QTest::addColumn<QString>("recorded"); // the record's own location
        QTest::addColumn<bool>("kept");
        QTest::newRow("covered by its key") << "Inner/Kept.fcpbundle" << "Inner/Kept.fcpbundle" << true;
        QTest::newRow("covered only under the location it records")
            << "InnerLink/Kept.fcpbundle" << "Inner/Kept.fcpbundle" << true;
        QTest::newRow("recorded under a neighbour sharing the prefix")
            << "InnerLink/Kept.fcpbundle" << "Inner 2/Kept.fcpbundle" << false;
        QTest::newRow("covered by nothing") << "Loose.fcpbundle" << "Loose.fcpbundle" << false;
    }
    void aRecordCoveredUnderAnySpellingOutlivesAParentsRegistration()
    {
        QFETCH(QString, key);
        QFETCH(QString, recorded);
        QFETCH(bool, kept);
        const QString parent = m_rig->volumeFolder("Media", "Projects");
        const QString inner = m_rig->volumeFolder("Media", "Projects/Inner");
        m_rig->volumeFolder("Media", "Projects/Inner 2");
        MonitoredRig::library(inner, "Kept.fcpbundle");
        QVERIFY(QFile::link(inner, parent + "/InnerLink"));
        m_rig->add(inner);
        m_rig->manager->setLibraries(m_rig->manager->folders().first().id, {inner + "/Kept.fcpbundle"});
        StoredLibraryData record = named(parent + u'/' + key, "stored");
        record.info.url = parent + u'/' + recorded;
        m_rig->store.saveLibraryData(parent + u'/' + key, record);
        QSignalSpy finished(&model().addFolders(), &Page1AddFolders::addOperationFinished);
        model().addFolders().startAddMonitoringFolders({parent}, false, std::nullopt);
        QVERIFY(finishes(finished, 1));
        QCOMPARE(m_rig->manager->folders().size(), 2);
        QCOMPARE(m_rig->store.libraryData(parent + u'/' + key).has_value(), kept);
    }

    // The ways a folder or a library can be reached, one operation after
    // another: each library is listed once, under one spelling, whatever way
    // it came; a folder's other name registers nothing new. Movies holds
    // Trip and Trip 2; "Movies 2" (a neighbour sharing the prefix) and
    // "movies" (differing only in case) hold libraries of their own.
    void oneLibraryIsListedOnceWhicheverWayItWasAdded_data()
    {
        QTest::addColumn<QList<QStringList>>("operations");
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("libraries");
        using Ops = QList<QStringList>;
        QTest::newRow("the real path") << Ops{{"Movies"}} << 1 << 2;
        QTest::newRow("its own name a link") << Ops{{"MoviesLink"}} << 1 << 2;
        QTest::newRow("a parent through a link") << Ops{{"DriveLink/Movies"}} << 1 << 2;
        QTest::newRow("the folder, then its other name") << Ops{{"Movies"}, {"MoviesLink"}} << 1 << 2;
        QTest::newRow("its other name, then the folder") << Ops{{"MoviesLink"}, {"Movies"}} << 1 << 2;
        QTest::newRow("both names in one choice") << Ops{{"Movies", "MoviesLink"}} << 1 << 2;
        QTest::newRow("the folder, then a bundle in it through a link")
            << Ops{{"Movies"}, {"MoviesLink/Trip.fcpbundle"}} << 1 << 2;
        QTest::newRow("a bundle through a link, then its folder")
            << Ops{{"MoviesLink/Trip.fcpbundle"}, {"Movies"}} << 2 << 2;
        QTest::newRow("a bundle, then its folder through a linked parent")
            << Ops{{"Movies/Trip.fcpbundle"}, {"DriveLink/Movies"}} << 2 << 2;
        QTest::newRow("a neighbour sharing the prefix") << Ops{{"Movies"}, {"Movies 2"}} << 2 << 3;
        QTest::newRow("a folder differing only in case") << Ops{{"Movies"}, {"movies"}} << 2 << 3;
    }
    void oneLibraryIsListedOnceWhicheverWayItWasAdded()
    {
        QFETCH(QList<QStringList>, operations);
        QFETCH(int, folders);
        QFETCH(int, libraries);
        const QString media = m_rig->media;
        for (const char *library : {"Movies/Trip.fcpbundle", "Movies/Trip 2.fcpbundle", "Movies 2/Trip.fcpbundle",
                                    "movies/Trip.fcpbundle"})
            MonitoredRig::library(media, QString::fromUtf8(library));
        QVERIFY(QFile::link(media + "/Movies", media + "/MoviesLink"));
        QVERIFY(QFile::link(media, m_rig->env.root() + "/DriveLink"));
        const auto spelled = [&](const QString &relative) {
            return (relative.startsWith("DriveLink") ? m_rig->env.root() : media) + u'/' + relative;
        };
        QSignalSpy finished(&model().addFolders(), &Page1AddFolders::addOperationFinished);
        for (const QStringList &operation : operations) {
            QStringList urls;
            for (const QString &relative : operation)
                urls.append(spelled(relative));
            for (const QString &url : urls)
                succeed(url);
            const int ended = int(finished.size()) + 1;
            model().addFolders().startAddMonitoringFolders(urls, false, std::nullopt);
            QVERIFY(finishes(finished, ended));
        }
        QCOMPARE(m_rig->manager->folders().size(), folders);
        // Every spelling listed, across the folders, is another library.
        QStringList listed;
        for (const QStringList &list : m_rig->manager->folderLibraries())
            listed += list;
        listed.removeDuplicates();
        QCOMPARE(listed.size(), libraries);
        QSet<QString> analysed(pipeline().started.cbegin(), pipeline().started.cend());
        for (const QString &library : std::as_const(analysed))
            QVERIFY2(listed.contains(library), qPrintable(library));
    }

    void aFolderWithoutLibrariesShowsThatNoneWasFound()
    {
        m_rig->tasks.runPipeline(AnalysisOwner::page1, "earlier", {}); // gives page 1 an owner state
        const QString empty = m_rig->volumeFolder("Media", "Empty");
        QSignalSpy finished(&model().addFolders(), &Page1AddFolders::addOperationFinished);
        model().addFolders().startAddMonitoringFolders({empty}, false, std::nullopt);
        QVERIFY(finishes(finished, 1));
        QCOMPARE(m_rig->tasks.ownerState(AnalysisOwner::page1)->currentTask, localized("no_fcpbundles_found"));
        QVERIFY(model().folderStates().prewarmingFolderIds().isEmpty());
        QVERIFY(!model().folderStates().isBulkAddingMonitoringFolders());
        QVERIFY(pipeline().started.isEmpty());
    }

    // The second operation registers at once but analyses only after the
    // first has ended; the flag stays until both have.
    void twoOperationsAnalyseOneAfterTheOther()
    {
        pipeline().holdAnalyses = true;
        const QString a = bundle("A.fcpbundle");
        const QString b = bundle("B.fcpbundle");
        succeed(a);
        succeed(b);
        QSignalSpy finished(&model().addFolders(), &Page1AddFolders::addOperationFinished);
        model().addFolders().startAddMonitoringFolders({a}, false, std::nullopt);
        QVERIFY(waitUntil([&] { return pipeline().isHeld(a); }));
        model().addFolders().startAddMonitoringFolders({b}, false, std::nullopt);
        QVERIFY(waitUntil([&] { return m_rig->manager->folders().size() == 2; }));
        drainEvents();
        QCOMPARE(pipeline().started, QStringList{a});
        QCOMPARE(model().folderStates().bulkAddBatchCount(), 2);

        pipeline().release(a);
        QVERIFY(waitUntil([&] { return pipeline().isHeld(b); }));
        QCOMPARE(finished.size(), 1);
        QVERIFY(model().folderStates().isBulkAddingMonitoringFolders());
        pipeline().release(b);
        QVERIFY(finishes(finished, 2));
        QVERIFY(!model().folderStates().isBulkAddingMonitoringFolders());
    }

    // ---- analysis runs --------------------------------------------------------------------

    void atMostThreeAnalysesRunAndTheLabelNamesTheLastStarted()
    {
        pipeline().holdAnalyses = true;
        const QString folder = m_rig->volumeFolder("Media", "Five");
        QStringList urls;
        for (const char *name : {"1", "2", "3", "4", "5"})
            urls.append(MonitoredRig::library(folder, QString::fromLatin1(name) + ".fcpbundle"));
        for (const QString &url : urls)
            succeed(url);
        QSignalSpy finished(&model().addFolders(), &Page1AddFolders::addOperationFinished);
        model().addFolders().startAddMonitoringFolders({folder}, false, std::nullopt);
        QVERIFY(waitUntil([&] { return pipeline().started.size() == 3; }));
        drainEvents();
        QCOMPARE(pipeline().started.size(), 3);
        const auto label = [&] { return m_rig->tasks.ownerState(AnalysisOwner::page1)->currentTask; };
        QVERIFY(label().contains("3.fcpbundle..."));

        pipeline().release(pipeline().started.at(1)); // not the last one started
        QVERIFY(waitUntil([&] { return pipeline().started.size() == 4; }));
        QVERIFY(label().contains("4.fcpbundle..."));
        const QUuid id = m_rig->manager->folders().first().id;
        QCOMPARE(model().folderStates().prewarmingProgressByFolder().value(id), 0.2);
        for (const QString &url : urls) {
            QVERIFY(waitUntil([&] {
                return pipeline().isHeld(url) || !model().folderStates().prewarmingProgressByLibrary().contains(url);
            }));
            if (pipeline().isHeld(url))
                pipeline().release(url);
        }
        QVERIFY(finishes(finished, 1));
        QCOMPARE(pipeline().maxRunning, 3);
    }

    void failingLibrariesStillFinishTheirFolder()
    {
        const QString folder = m_rig->volumeFolder("Media", "Bad");
        for (const char *name : {"x", "y"})
            MonitoredRig::library(folder, QString::fromLatin1(name) + ".fcpbundle");
        LogCapture log;
        QSignalSpy finished(&model().addFolders(), &Page1AddFolders::addOperationFinished);
        QList<double> folderFractions;
        connect(&model().folderStates(), &Page1FolderStates::prewarmingProgressByFolderChanged, this, [&] {
            for (double fraction : model().folderStates().prewarmingProgressByFolder())
                folderFractions.append(fraction);
        });
        QList<double> steps;
        connect(&m_rig->tasks, &AnalysisTaskManager::progressChanged, this,
                [&] { steps.append(m_rig->tasks.progress()); });
        model().addFolders().startAddMonitoringFolders({folder}, false, std::nullopt);
        QVERIFY(finishes(finished, 1));
        QCOMPARE(log.linesContaining("🔴 [Page1] 분석 실패: ").size(), 2);
        QVERIFY(folderFractions.contains(1.0));
        QCOMPARE(m_rig->events.count(AnalyticsEvent::p1AnalysisCompleted), 0);
        QVERIFY(!steps.isEmpty());
    }

    // The first library of an empty page is shown half a second after its
    // analysis, unless the user chose one meanwhile.
    void theFirstLibraryIsSelectedAfterHalfASecond_data()
    {
        QTest::addColumn<bool>("userChooses");
        QTest::newRow("nothing chosen") << false;
        QTest::newRow("user chose meanwhile") << true;
    }
    void theFirstLibraryIsSelectedAfterHalfASecond()
    {
        QFETCH(bool, userChooses);
        const QString folder = m_rig->volumeFolder("Media", "First");
        const QString a = MonitoredRig::library(folder, "A.fcpbundle");
        const QString b = MonitoredRig::library(folder, "B.fcpbundle");
        succeed(a);
        succeed(b);
        // The page's sections list the registered libraries as they appear.
        connect(m_rig->manager.get(), &MonitoredFoldersManager::folderLibrariesChanged, this, [&] {
            QHash<QUuid, QList<QString>> lists;
            for (auto it = m_rig->manager->folderLibraries().cbegin(); it != m_rig->manager->folderLibraries().cend(); ++it)
                lists.insert(it.key(), it.value());
            model().folderStates().setFolderFileLists(lists);
        });
        QSignalSpy decided(&model().analysisRuns(), &Page1AnalysisRuns::autoSelectionDecided);
        QSignalSpy finished(&model().addFolders(), &Page1AddFolders::addOperationFinished);
        model().addFolders().startAddMonitoringFolders({folder}, false, std::nullopt);
        QVERIFY(finishes(finished, 1));
        QVERIFY(!model().shownLibrary().selectedFileURL());
        m_rig->clock.advance(499ms);
        drainEvents();
        QCOMPARE(decided.size(), 0);
        if (userChooses)
            model().shownLibrary().setSelectedFileURL(b);
        m_rig->clock.advance(1ms);
        QVERIFY(reached(decided, 1));
        QCOMPARE(decided.first().first().toString(), a);
        QCOMPARE(*model().shownLibrary().selectedFileURL(), userChooses ? b : a);
    }

    // The run's own automatic selection of its first library, while the
    // other libraries are still analysed, stops none of them.
    void theAutomaticSelectionLeavesTheRunGoing()
    {
        pipeline().holdAnalyses = true;
        const QString folder = m_rig->volumeFolder("Media", "Run");
        QStringList urls;
        for (const char *name : {"A", "B", "C", "D"})
            urls.append(MonitoredRig::library(folder, QString::fromLatin1(name) + ".fcpbundle"));
        for (const QString &url : urls)
            succeed(url);
        connect(m_rig->manager.get(), &MonitoredFoldersManager::folderLibrariesChanged, this, [&] {
            QHash<QUuid, QList<QString>> lists;
            QHash<QUuid, QHash<QString, LibraryAnalysisState>> states;
            for (auto it = m_rig->manager->folderLibraries().cbegin(); it != m_rig->manager->folderLibraries().cend(); ++it) {
                lists.insert(it.key(), it.value());
                states.insert(it.key(), {});
            }
            model().folderStates().setFolderAnalysisStates(states);
            model().folderStates().setFolderFileLists(lists);
        });
        // The screen chooses the library whose file was chosen.
        connect(&model().shownLibrary(), &Page1ShownLibrary::selectedFileURLChanged, this, [&] {
            if (model().shownLibrary().selectedFileURL())
                model().librarySelection().selectLibrary(
                    named(*model().shownLibrary().selectedFileURL(), "chosen").info, false);
        });
        QSignalSpy decided(&model().analysisRuns(), &Page1AnalysisRuns::autoSelectionDecided);
        QSignalSpy finished(&model().addFolders(), &Page1AddFolders::addOperationFinished);
        model().addFolders().startAddMonitoringFolders({folder}, false, std::nullopt);
        QVERIFY(waitUntil([&] { return pipeline().isHeld(urls[0]); }));
        pipeline().release(urls[0]);
        QVERIFY(waitUntil([&] { return pipeline().isHeld(urls[3]); }));
        m_rig->clock.advance(500ms);
        QVERIFY(reached(decided, 1));
        QCOMPARE(*model().shownLibrary().selectedFileURL(), urls[0]);
        for (const QString &url : urls.mid(1))
            pipeline().release(url);
        QVERIFY(finishes(finished, 1));
        const QUuid id = m_rig->manager->folders().first().id;
        for (const QString &url : urls)
            QCOMPARE(model().folderStates().folderAnalysisStates().value(id).value(url),
                     LibraryAnalysisState::completed);
    }

    // ---- quick scan -----------------------------------------------------------------------

    void aLibraryInTwoGroupsIsRegisteredAndCountedOnce()
    {
        const QString a = bundle("Films/A.fcpbundle");
        succeed(a);
        QSignalSpy finished(&model().addFolders(), &Page1AddFolders::addOperationFinished);
        model().quickScan().startQuickScan(
            QList<FCPQuickScanService::VolumeInfo>{{m_rig->media, "Media", true, false}});
        QVERIFY(model().quickScan().isQuickScanActive());
        QVERIFY(finishes(finished, 1));
        QCOMPARE(m_rig->manager->folders().size(), 1);
        QCOMPARE(m_rig->manager->folderLibraries().value(m_rig->manager->folders().first().id), QStringList{a});
        QVERIFY(!model().quickScan().isQuickScanActive());
        QCOMPARE(*model().quickScan().quickScanMessage(), QStringLiteral("1 library added"));
        const int added = int(m_rig->events.indexOf(AnalyticsEvent::p1FolderAdded));
        QCOMPARE(m_rig->eventParameters.at(added).value("folder_count").toInt(), 1);
        QCOMPARE(m_rig->eventParameters.at(added).value("source").toString(), QStringLiteral("quick_scan"));
        QCOMPARE(m_rig->eventParameters.first().value("selected_volumes").toInt(), 1);
        QVERIFY(!m_rig->crossAnalysis.suppressIndexChangedDuringQuickScan());
    }

    void aScanOfRegisteredLibrariesReportsNone()
    {
        const QString a = bundle("A.fcpbundle");
        m_rig->add(a);
        QSignalSpy finished(&model().addFolders(), &Page1AddFolders::addOperationFinished);
        model().quickScan().startQuickScan(std::nullopt); // every volume: the rig lists "Media"
        QVERIFY(finishes(finished, 1));
        QCOMPARE(m_rig->manager->folders().size(), 1);
        QCOMPARE(*model().quickScan().quickScanMessage(), QStringLiteral("0 libraries added"));
        QVERIFY(!model().quickScan().isQuickScanActive());
        QCOMPARE(m_rig->eventParameters.first().value("selected_volumes").toInt(), 0);
    }

    void aScanThatFindsNothingSaysSo()
    {
        const QString empty = m_rig->env.makeVolume("Empty");
        model().quickScan().startQuickScan(QList<FCPQuickScanService::VolumeInfo>{{empty, "Empty", true, false}});
        QVERIFY(waitUntil([&] { return !model().quickScan().isQuickScanActive(); }));
        QCOMPARE(*model().quickScan().quickScanMessage(), Page1QuickScan::quickScanNoResultText());
        QCOMPARE(m_rig->events, QList<AnalyticsEvent>{AnalyticsEvent::p1QuickScanStarted});
    }

    // A stop while the scan's libraries are registered takes back every
    // entry this scan registered, and nothing else.
    void aStopDuringRegistrationRemovesWhatTheScanRegistered()
    {
        const QString manual = m_rig->volumeFolder("Work", QString());
        m_rig->add(manual);
        pipeline().holdAnalyses = true;
        QStringList urls;
        for (const char *name : {"A", "B", "C"})
            urls.append(bundle(QString::fromLatin1(name) + ".fcpbundle"));
        for (const QString &url : urls)
            succeed(url);
        model().quickScan().setQuickScanMessage(QStringLiteral("previous"));
        // The second registration is the moment of the stop.
        connect(m_rig->manager.get(), &MonitoredFoldersManager::foldersChanged, this, [&] {
            if (model().quickScan().isQuickScanActive() && model().quickScan().quickScanAddedFolderIds().size() == 1)
                QMetaObject::invokeMethod(
                    &model(), [&] { model().quickScan().cancelQuickScan(); }, Qt::QueuedConnection);
        });
        QSignalSpy finished(&model().addFolders(), &Page1AddFolders::addOperationFinished);
        model().quickScan().startQuickScan(
            QList<FCPQuickScanService::VolumeInfo>{{m_rig->media, "Media", true, false}});
        QVERIFY(finishes(finished, 1));
        drainEvents();
        QCOMPARE(m_rig->manager->folders().size(), 1);
        QCOMPARE(*m_rig->manager->folders().first().resolvedURL, manual);
        QVERIFY(!model().quickScan().isQuickScanActive());
        QVERIFY(!model().folderStates().isBulkAddingMonitoringFolders());
        QVERIFY(model().quickScan().quickScanAddedFolderIds().isEmpty());
        QVERIFY(model().folderStates().prewarmingFolderIds().isEmpty());
        QCOMPARE(*model().quickScan().quickScanMessage(), QStringLiteral("previous"));
        QVERIFY(pipeline().started.isEmpty());
        QVERIFY(!m_rig->crossAnalysis.suppressIndexChangedDuringQuickScan());
    }

    // The search ends while the stop alert is up: the alert promised that
    // every folder the search added leaves the list, so a stop still takes
    // them all back; keeping on searching keeps them and says how many.
    void theAnswerToTheStopAlertDecidesAfterTheSearchEnded_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("foldersLeft");
        QTest::addColumn<QString>("message");
        QTest::newRow("stop") << true << 1 << "previous";
        QTest::newRow("keep searching") << false << 4 << "3 libraries added";
    }
    void theAnswerToTheStopAlertDecidesAfterTheSearchEnded()
    {
        QFETCH(bool, stop);
        const QString manual = m_rig->volumeFolder("Work", QString());
        m_rig->add(manual);
        for (const char *name : {"A", "B", "C"})
            succeed(bundle(QString::fromLatin1(name) + ".fcpbundle"));
        model().quickScan().setQuickScanMessage(QStringLiteral("previous"));
        QSignalSpy finished(&model().addFolders(), &Page1AddFolders::addOperationFinished);
        model().quickScan().startQuickScan(
            QList<FCPQuickScanService::VolumeInfo>{{m_rig->media, "Media", true, false}});
        model().quickScan().setShowQuickScanCancelAlert(true); // the stop button
        QVERIFY(finishes(finished, 1));
        drainEvents();
        QCOMPARE(m_rig->manager->folders().size(), 4);
        QVERIFY(model().quickScan().isQuickScanActive()); // still asked
        QCOMPARE(*model().quickScan().quickScanMessage(), QStringLiteral("previous"));
        model().quickScan().answerCancelAlert(stop);
        drainEvents();
        QTEST(int(m_rig->manager->folders().size()), "foldersLeft");
        QCOMPARE(*m_rig->manager->folders().first().resolvedURL, manual);
        QVERIFY(!model().quickScan().isQuickScanActive());
        QVERIFY(!model().quickScan().showQuickScanCancelAlert());
        QVERIFY(model().quickScan().quickScanAddedFolderIds().isEmpty());
        QTEST(*model().quickScan().quickScanMessage(), "message");
    }

    void aResultArrivingAfterAStopChangesNothing()
    {
        bundle("A.fcpbundle");
        model().quickScan().startQuickScan(
            QList<FCPQuickScanService::VolumeInfo>{{m_rig->media, "Media", true, false}});
        model().quickScan().cancelQuickScan();
        drainEvents();
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
        QVERIFY(m_rig->manager->folders().isEmpty());
        QVERIFY(!model().quickScan().isQuickScanActive());
        QVERIFY(!model().addFolders().addFolderPipelineTask());
        QCOMPARE(m_rig->events.count(AnalyticsEvent::p1QuickScanCancelled), 1);
    }

    // ---- removal --------------------------------------------------------------------------

    void removingTheEntryOfTheShownLibraryClearsTheSelection_data()
    {
        QTest::addColumn<bool>("holdsShown");
        QTest::addColumn<bool>("lastEntry");
        QTest::addColumn<bool>("keepsSelection");
        QTest::newRow("entry of the shown library") << true << false << false;
        QTest::newRow("another entry") << false << false << true;
        // The page is empty afterwards, whatever the entry listed.
        QTest::newRow("the last entry, listing another library") << false << true << false;
    }
    void removingTheEntryOfTheShownLibraryClearsTheSelection()
    {
        QFETCH(bool, holdsShown);
        QFETCH(bool, lastEntry);
        QFETCH(bool, keepsSelection);
        const QString shown = bundle("Shown.fcpbundle");
        const QString other = bundle("Other.fcpbundle");
        if (!lastEntry)
            m_rig->add(shown);
        const MonitoredFolder folder = m_rig->add(other);
        model().folderStates().setFolderFileLists({{folder.id, {other}}});
        model().shownLibrary().setSelectedFileURL(shown);
        model().shownLibrary().setSelectedLibrary(named(shown, "s").info);
        model().addFolders().removeMonitoredFolder(folder.id,
                                                   holdsShown ? QList<QString>{shown} : QList<QString>{other});
        QCOMPARE(model().shownLibrary().selectedFileURL().has_value(), keepsSelection);
        QVERIFY(!model().folderStates().folderFileLists().contains(folder.id));
        QCOMPARE(m_rig->events.count(AnalyticsEvent::p1FolderRemoved), 1);
    }

    // Several entries at once (a stopped drive search takes back what it
    // registered): one change of the tables, one removal event per entry,
    // and the selection cleared as for one entry.
    void removingSeveralEntriesAtOnce_data()
    {
        QTest::addColumn<bool>("holdsShown");
        QTest::addColumn<bool>("otherStays");
        QTest::addColumn<bool>("keepsSelection");
        QTest::newRow("one of them lists the shown library") << true << true << false;
        QTest::newRow("none lists it, the shown one's entry stays") << false << true << true;
        QTest::newRow("none lists it, no entry stays") << false << false << false;
    }
    void removingSeveralEntriesAtOnce()
    {
        QFETCH(bool, holdsShown);
        QFETCH(bool, otherStays);
        QFETCH(bool, keepsSelection);
        const QString shown = bundle("Take 1.fcpbundle");
        const QString ten = bundle("Take 10.fcpbundle");
        const QString eleven = bundle("Take 11.fcpbundle");
        std::optional<MonitoredFolder> staying;
        if (otherStays)
            staying = m_rig->add(shown);
        const MonitoredFolder tenEntry = m_rig->add(ten);
        const MonitoredFolder elevenEntry = m_rig->add(eleven);
        QHash<QUuid, QList<QString>> lists{{tenEntry.id, {ten}}, {elevenEntry.id, {eleven}}};
        if (staying)
            lists.insert(staying->id, {shown});
        model().folderStates().setFolderFileLists(lists);
        model().shownLibrary().setSelectedFileURL(shown);
        model().shownLibrary().setSelectedLibrary(named(shown, "s").info);
        QSignalSpy listsChanged(&model().folderStates(), &Page1FolderStates::folderFileListsChanged);

        model().addFolders().removeMonitoredFolders(
            {{tenEntry.id, holdsShown ? QList<QString>{ten, shown} : QList<QString>{ten}}, {elevenEntry.id, {eleven}}});
        QCOMPARE(model().shownLibrary().selectedFileURL().has_value(), keepsSelection);
        QCOMPARE(listsChanged.size(), 1);
        QCOMPARE(model().folderStates().folderFileLists().keys(),
                 staying ? QList<QUuid>{staying->id} : QList<QUuid>{});
        QCOMPARE(m_rig->events.count(AnalyticsEvent::p1FolderRemoved), 2);
    }
};

QTEST_GUILESS_MAIN(Page1AddFoldersTest)
#include "tst_page1addfolders.moc"
