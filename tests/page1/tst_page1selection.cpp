// Choosing a library: the switch, the paint from the stored record, the
// reanalysis of an old record and the selected library's pipeline.
#include "Page1Testing.h"

#include "core/Localizable.h"
#include "pages/libraries/Page1LibrarySelection.h"
#include "pages/libraries/Page1LinkMarks.h"
#include "pages/libraries/Page1ManageMedia.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "support/GlobalPoolBlocker.h"

#include <QtTest>

using namespace rc;
using namespace rc::test;

class TestPage1Selection : public QObject
{
    Q_OBJECT

    static FCPLibraryInfo infoOf(const StoredLibraryData &record) { return record.info; }

    // Selects as the views do: the selection fields first, then the switch.
    static void choose(Page1Rig &rig, const FCPLibraryInfo &library, bool force)
    {
        rig.model->shownLibrary().setSelectedFileURL(library.url);
        rig.model->shownLibrary().setSelectedLibrary(library);
        rig.model->librarySelection().selectLibrary(library, force);
    }

    static int reanalyses(const Page1Rig &rig) { return int(rig.events.count(AnalyticsEvent::p1LibraryReanalyzed)); }

private slots:
    void init() { setLocalizationLanguage(QLocale::English); }

    void reselectingTheShownLibrary_data()
    {
        QTest::addColumn<bool>("force");
        QTest::newRow("no force") << false;
        QTest::newRow("force") << true;
    }
    void reselectingTheShownLibrary()
    {
        QFETCH(bool, force);
        Page1Rig rig;
        rig.makeModel();
        const StoredLibraryData record = recordOf(QStringLiteral("/L/A.fcpbundle"), {mediaFile("a.mov")}, {});
        rig.store.saveLibraryData(record.info.url, record);
        choose(rig, record.info, true);
        const int modelsBefore = rig.manageMediaModelsMade;
        const int cancelsBefore = rig.preloadCancels;
        rig.model->shownLibrary().toggleMediaTypeFilter(MediaKind::video);
        rig.preferences.setLastLibraryPath(QStringLiteral("/elsewhere"));

        rig.model->librarySelection().selectLibrary(record.info, force);

        // Without force nothing is cancelled, written or reset.
        QCOMPARE(rig.preloadCancels, cancelsBefore + (force ? 1 : 0));
        QCOMPARE(rig.preferences.lastLibraryPath(), force ? record.info.url : QStringLiteral("/elsewhere"));
        QCOMPARE(rig.model->shownLibrary().mediaFilter() == MediaFilter::all(), force);
        // The same library is no reason for a new manage-media model, unless
        // it holds nothing loaded for it.
        QVERIFY(rig.manageMediaModelsMade <= modelsBefore + (force ? 1 : 0));
        QCOMPARE(namesOf(rig.model->shownLibrary().originalFiles()), QStringList{QStringLiteral("a.mov")});
    }

    void anotherLibraryGetsAFreshManageMediaModel()
    {
        Page1Rig rig;
        rig.makeModel();
        const StoredLibraryData a = recordOf(QStringLiteral("/L/A.fcpbundle"), {mediaFile("a.mov")}, {});
        const StoredLibraryData b = recordOf(QStringLiteral("/L/B.fcpbundle"), {mediaFile("b.mov")}, {});
        rig.store.saveLibraryData(a.info.url, a);
        rig.store.saveLibraryData(b.info.url, b);
        choose(rig, a.info, true);
        AutoRelinkViewModel *first = rig.model->manageMedia().autoRelinkViewModel();
        choose(rig, b.info, false);
        QVERIFY(rig.model->manageMedia().autoRelinkViewModel() != first);
        QCOMPARE(namesOf(rig.model->shownLibrary().originalFiles()), QStringList{QStringLiteral("b.mov")});
        QCOMPARE(rig.model->shownLibrary().lastHandledLibraryPath(), std::optional<QString>(b.info.url));
    }

    void oldRecordIsPaintedThenReanalysedOnce_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("analyses");
        QTest::newRow("version 8") << 8 << 1;
        QTest::newRow("version 9") << 9 << 0;
    }
    void oldRecordIsPaintedThenReanalysedOnce()
    {
        QFETCH(int, version);
        QFETCH(int, analyses);
        Page1Rig rig;
        rig.makeModel();
        const StoredLibraryData record =
            recordOf(QStringLiteral("/L/A.fcpbundle"), {mediaFile("a.mov")}, {}, version);
        rig.store.saveLibraryData(record.info.url, record);
        QSignalSpy finished(&rig.model->librarySelection(), &Page1LibrarySelection::reanalysisFinished);

        choose(rig, record.info, true);

        // Painted before any analysis.
        QCOMPARE(namesOf(rig.model->shownLibrary().originalFiles()), QStringList{QStringLiteral("a.mov")});
        QCOMPARE(reanalyses(rig), analyses);
        if (analyses)
            QVERIFY(reached(finished, 1));
        drainEvents();
        QCOMPARE(int(rig.pipeline.started.size()), analyses);
    }

    void aLateRecordNeverPaintsOverTheNextSelection()
    {
        Page1Rig rig;
        rig.makeModel();
        const StoredLibraryData a = recordOf(QStringLiteral("/L/A.fcpbundle"), {mediaFile("a.mov")}, {});
        const StoredLibraryData b = recordOf(QStringLiteral("/L/B.fcpbundle"), {mediaFile("b.mov")}, {});
        {
            // The store has not read its file yet: A's fetch waits for it.
            GlobalPoolBlocker blocker;
            choose(rig, a.info, true);
            QVERIFY(rig.model->shownLibrary().isLoadingOriginals());
            rig.store.saveLibraryData(b.info.url, b);
            choose(rig, b.info, true);
            QCOMPARE(namesOf(rig.model->shownLibrary().originalFiles()), QStringList{QStringLiteral("b.mov")});
            rig.store.saveLibraryData(a.info.url, a);
        }
        drainEvents();
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
        QCOMPARE(namesOf(rig.model->shownLibrary().originalFiles()), QStringList{QStringLiteral("b.mov")});
        QVERIFY(!rig.model->shownLibrary().isLoadingOriginals());
    }

    void theFirstPaintClosesOnlyItsOwnWindow_data()
    {
        QTest::addColumn<bool>("newerActivation");
        QTest::newRow("alone") << false;
        QTest::newRow("newer activation") << true;
    }
    void theFirstPaintClosesOnlyItsOwnWindow()
    {
        QFETCH(bool, newerActivation);
        Page1Rig rig;
        rig.makeModel();
        const StoredLibraryData record = recordOf(QStringLiteral("/L/A.fcpbundle"), {mediaFile("a.mov")}, {});
        rig.store.saveLibraryData(record.info.url, record);
        choose(rig, record.info, true);
        QCOMPARE(rig.gate.reason(), QStringLiteral("Page1 cache hit: A.fcpbundle"));
        if (newerActivation)
            rig.gate.activate(QStringLiteral("other page"), 1.0);
        drainEvents();
        if (newerActivation) {
            QCOMPARE(rig.gate.reason(), QStringLiteral("other page"));
            QVERIFY(rig.gate.activeUntil() > 0);
        } else {
            QCOMPARE(rig.gate.reason(), QStringLiteral("first paint: A.fcpbundle"));
            QCOMPARE(rig.gate.activeUntil(), 0.0);
        }
    }

    void noLibraryNamesTheGateWithAQuestionMark()
    {
        Page1Rig rig;
        rig.makeModel();
        rig.model->librarySelection().loadLibraryCacheFirst(recordOf(QStringLiteral("/L/A.fcpbundle"), {}, {}));
        QCOMPARE(rig.gate.reason(), QStringLiteral("Page1 cache hit: ?"));
    }

    void thePipelineHasTwoWeightedStepsOverTheReachableFolders()
    {
        Page1Rig rig;
        rig.makeModel();
        MediaFolder reachable;
        reachable.id = QUuid::createUuid();
        reachable.resolvedURL = rig.media + QStringLiteral("/Footage");
        MediaFolder offline = reachable;
        offline.id = QUuid::createUuid();
        offline.resolvedURL = rig.media + QStringLiteral("/Offline");
        offline.isAccessible = false;
        MediaFolder unresolved = reachable;
        unresolved.id = QUuid::createUuid();
        unresolved.resolvedURL.reset();
        rig.mediaFolders = {reachable, offline, unresolved};
        for (const QString &folder : {*reachable.resolvedURL, *offline.resolvedURL})
            rig.storedAnalyses.insert(folder, FolderAnalysisResult{});
        rig.pipeline.holdAnalyses = true;
        const StoredLibraryData a = recordOf(QStringLiteral("/L/A.fcpbundle"), {}, {});
        const StoredLibraryData b = recordOf(QStringLiteral("/L/B.fcpbundle"), {}, {});
        rig.model->shownLibrary().setLastHandledLibraryPath(b.info.url);

        rig.model->librarySelection().startLibraryAnalysisPipeline(a.info, true);
        rig.model->librarySelection().startLibraryAnalysisPipeline(b.info, true);

        const std::optional<AnalysisTaskManager::OwnerState> state = rig.tasks.ownerState(AnalysisOwner::page1);
        QVERIFY(state);
        QCOMPARE(state->currentTask, localized(QStringLiteral("analyzing_library")) + QStringLiteral(" B.fcpbundle"));
        QCOMPARE(state->pipelineStepWeights, std::optional<QList<double>>(QList<double>{85.0, 15.0}));
        QVERIFY(rig.model->shownLibrary().isLoadingOriginals());
        QVERIFY(!rig.model->linkMarks().validSymlinkCount());
        QTRY_VERIFY(rig.pipeline.isHeld(b.info.url));
        if (rig.pipeline.isHeld(a.info.url))
            rig.pipeline.release(a.info.url);
        rig.pipeline.release(b.info.url);
        await(rig.tasks.waitForPipeline(AnalysisOwner::page1));
        // Only the reachable, resolved folder, and only for the second start.
        QCOMPARE(rig.usedPathUpdates, 1);
    }

    // The reanalysis takes the library out of the index before it analyses;
    // a switch of library cancels it, and the index must get the library back.
    void aCancelledReanalysisLeavesTheLibraryIndexed()
    {
        Page1Rig rig;
        rig.makeModel();
        const QString target = rig.media + QStringLiteral("/clip.mov");
        StoredLibraryData a = recordOf(QStringLiteral("/L/A.fcpbundle"), {},
                                       {linkTo(QStringLiteral("clip.mov"), target)});
        a.symbolicLinkFiles->first().sizeBytes = 100;
        const StoredLibraryData b = recordOf(QStringLiteral("/L/B.fcpbundle"), {}, {});
        rig.store.saveLibraryData(a.info.url, a);
        rig.store.saveLibraryData(b.info.url, b);
        await(rig.crossAnalysis.updateIndex(a.info.url, a));
        QVERIFY(rig.crossAnalysis.references(target));
        rig.pipeline.holdAnalyses = true;
        QSignalSpy finished(&rig.model->librarySelection(), &Page1LibrarySelection::reanalysisFinished);
        choose(rig, a.info, true);

        rig.model->librarySelection().reanalyzeSelectedLibrary();
        QTRY_VERIFY(rig.pipeline.isHeld(a.info.url));
        QVERIFY(!rig.crossAnalysis.references(target));
        choose(rig, b.info, false);
        rig.pipeline.release(a.info.url);

        QVERIFY(reached(finished, 1));
        QVERIFY(rig.crossAnalysis.references(target));
        // The page's queued enrichments are drained at the end.
        QTRY_VERIFY(rig.pipeline.drains >= 1);
    }
};

QTEST_GUILESS_MAIN(TestPage1Selection)
#include "tst_page1selection.moc"
