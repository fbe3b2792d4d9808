// Selecting a folder: its stored analysis from memory or from the store, the
// totals correction, the missing marks and the late lookups that must not
// land on a newer selection.
#include "page2/Page2Testing.h"

#include "pages/mediafolders/Page2ExistenceChecks.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2SelectionAnalysis.h"
#include "storage/StoredFolderAnalysis.h"

#include <QDir>
#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

namespace {

FolderAnalysisResult resultWith(qint64 total, qint64 used, const QString &matchedPath = {})
{
    FolderAnalysisResult result;
    result.totalFiles = total;
    result.usedFiles = used;
    if (!matchedPath.isEmpty()) {
        LibraryMatch match;
        match.id = QUuid::createUuid();
        match.libraryName = QStringLiteral("Lib");
        match.matchedFiles = {MatchedFile{QUuid::createUuid(), matchedPath, matchedPath.section(u'/', -1)}};
        result.libraryMatches = {match};
    }
    return result;
}

// Puts a record into the store's file only, as an earlier run left it: the
// rig's store has not read its file yet, so only a lookup that loads it finds
// the record.
void storeOnDisk(Page2Rig &rig, const QString &folder, const FolderAnalysisResult &result)
{
    FolderAnalysisStorageManager writer(rig.clock, rig.profiler);
    (void)QCoro::waitFor(writer.loadAsync());
    writer.saveAnalysis(folder, rig.clock.now(), result);
    writer.flushPendingJSONSave();
}

} // namespace

class TestPage2Selection : public QObject
{
    Q_OBJECT

private slots:
    void selectingAFolderShowsItsStoredAnalysis_data()
    {
        QTest::addColumn<QString>("where"); // memory, disk, none
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("analysingAfter");
        QTest::addColumn<qint64>("totalAfter");
        QTest::newRow("memory hit") << "memory" << false << false << false << qint64(7);
        QTest::newRow("miss, then the store") << "disk" << false << false << false << qint64(7);
        QTest::newRow("miss while the folder loads") << "none" << true << false << true << qint64(0);
        QTest::newRow("miss while its analysis runs") << "none" << false << true << true << qint64(0);
        QTest::newRow("plain miss") << "none" << false << false << false << qint64(0);
    }
    void selectingAFolderShowsItsStoredAnalysis()
    {
        QFETCH(QString, where);
        QFETCH(bool, loading);
        QFETCH(bool, background);
        QFETCH(bool, analysingAfter);
        QFETCH(qint64, totalAfter);
        Page2Rig rig;
        const QString r = rig.env.root() + "/m";
        QDir().mkpath(r);
        MediaFolder folder = folderAt(r);
        folder.isFullyLoaded = !loading;
        rig.folders.list = {folder};
        if (background)
            rig.folders.backgroundIds = {folder.id};
        const FolderAnalysisResult stored = resultWith(7, 2, r + "/x.mov");
        if (where == "memory")
            rig.analyses.saveAnalysis(r, rig.clock.now(), stored);
        if (where == "disk")
            storeOnDisk(rig, r, stored);
        Page2ViewModel &model = rig.make();
        QSignalSpy analysing(&model.selection(), &Page2Selection::isAnalyzingChanged);
        QSignalSpy answered(&model.analysis(), &Page2SelectionAnalysis::storedFolderLookupFinished);

        model.analysis().selectFolder(r);
        QCOMPARE(model.selection().selectedFolderURL(), std::optional<QString>(r));
        if (where == "memory") {
            // Published at once, without touching the analysing state.
            QCOMPARE(model.selection().analysisResult().totalFiles, 7);
            QVERIFY(model.selection().lastAnalyzedAt().has_value());
            QCOMPARE(analysing.size(), 0);
            QCOMPARE(model.libraryMatches().libraryOrder().size(), 1);
            QCOMPARE(rig.usage.usedPathUpdates.size(), 1);
            return;
        }
        // Raised at once; the lookup may answer before the selection returns
        // (its worker done first), so the raise is seen on the signal.
        QVERIFY(!analysing.isEmpty());
        QVERIFY(reached(answered, 1));
        QCOMPARE(model.selection().isAnalyzing(), analysingAfter);
        QCOMPARE(model.selection().analysisResult().totalFiles, totalAfter);
        QCOMPARE(model.selection().lastAnalyzedAt().has_value(), where == "disk");
        QCOMPARE(model.libraryMatches().libraryOrder().size(), where == "disk" ? 1 : 0);
    }

    void storedTotalsAreCorrectedByTheCachedCount_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("used");
        QTest::newRow("count 100") << true << qint64(100) << qint64(100) << qint64(100);
        QTest::newRow("count 0") << true << qint64(0) << qint64(120) << qint64(130);
        QTest::newRow("no count") << false << qint64(0) << qint64(120) << qint64(130);
    }
    void storedTotalsAreCorrectedByTheCachedCount()
    {
        QFETCH(bool, registered);
        QFETCH(qint64, count);
        QFETCH(qint64, total);
        QFETCH(qint64, used);
        Page2Rig rig;
        const QString r = rig.env.root() + "/m";
        MediaFolder folder = folderAt(r);
        folder.cachedTotalFileCount = count;
        if (registered)
            rig.folders.list = {folder};
        rig.analyses.saveAnalysis(r, rig.clock.now(), resultWith(120, 130));
        Page2ViewModel &model = rig.make();
        model.analysis().selectFolder(r);
        QCOMPARE(model.selection().analysisResult().totalFiles, total);
        QCOMPARE(model.selection().analysisResult().usedFiles, used);
    }

    void theLoadingRootHoldsOnlyWhatIsInsideIt_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("analysing");
        QTest::newRow("the root itself") << "A" << true;
        QTest::newRow("inside the root") << "A/sub" << true;
        QTest::newRow("a sibling AB sharing the prefix") << "AB" << false;
    }
    void theLoadingRootHoldsOnlyWhatIsInsideIt()
    {
        QFETCH(QString, selected);
        QFETCH(bool, analysing);
        Page2Rig rig;
        MediaFolder root = folderAt(rig.env.root() + "/A");
        root.isFullyLoaded = false;
        rig.folders.list = {root};
        Page2ViewModel &model = rig.make();
        QSignalSpy answered(&model.analysis(), &Page2SelectionAnalysis::storedFolderLookupFinished);
        model.analysis().selectFolder(rig.env.root() + "/" + selected);
        QVERIFY(reached(answered, 1));
        QCOMPARE(model.selection().isAnalyzing(), analysing);
    }

    void aLateLookupAfterReselectionPublishesNothing()
    {
        Page2Rig rig;
        const QString x = rig.env.root() + "/x";
        const QString y = rig.env.root() + "/y";
        QDir().mkpath(x);
        QDir().mkpath(y);
        rig.folders.list = {folderAt(x), folderAt(y)};
        storeOnDisk(rig, x, resultWith(5, 5, x + "/a.mov"));
        Page2ViewModel &model = rig.make();
        QSignalSpy answered(&model.analysis(), &Page2SelectionAnalysis::storedFolderLookupFinished);
        QSignalSpy analysing(&model.selection(), &Page2Selection::isAnalyzingChanged);
        model.analysis().selectFolder(x); // a miss in memory: its lookup reads the file
        QVERIFY(!analysing.isEmpty()); // raised (the read may be done already)
        rig.analyses.saveAnalysis(y, rig.clock.now(), resultWith(3, 1));
        model.analysis().selectFolder(y); // a memory hit ends the analysing state itself
        QVERIFY(!model.selection().isAnalyzing());
        QCOMPARE(model.selection().analysisResult().totalFiles, 3);
        QVERIFY(reached(answered, 1));
        QCOMPARE(answered.at(0).at(0).toString(), x);
        QCOMPARE(model.selection().selectedFolderURL(), std::optional<QString>(y));
        QCOMPARE(model.selection().analysisResult().totalFiles, 3);
        QVERIFY(model.libraryMatches().libraryOrder().isEmpty());
        QVERIFY(!model.selection().isAnalyzing());
    }

    void aMissingFolderShowsTheEmptyAnalysis()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + "/gone";
        rig.folders.list = {folderAt(r)};
        rig.analyses.saveAnalysis(r, rig.clock.now(), resultWith(4, 1));
        Page2ViewModel &model = rig.make();
        model.selection().setMissingPaths({r});
        model.selection().setIsAnalyzing(true);
        model.analysis().selectFolder(r);
        QCOMPARE(model.selection().analysisResult().totalFiles, 0);
        QVERIFY(!model.selection().lastAnalyzedAt().has_value());
        QVERIFY(!model.selection().isAnalyzing());
    }

    void aVanishedFolderIsMarkedMissingUnlessItsRootIsOffline_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("marked");
        QTest::newRow("mounted root") << "Other/Day1" << true;
        QTest::newRow("inside the offline root") << "Media/Day1" << false;
        QTest::newRow("Media2 beside the offline Media") << "Media2/Day1" << true;
    }
    void aVanishedFolderIsMarkedMissingUnlessItsRootIsOffline()
    {
        QFETCH(QString, selected);
        QFETCH(bool, marked);
        Page2Rig rig;
        MediaFolder offline = folderAt(rig.env.root() + "/Media");
        offline.isOffline = true;
        rig.folders.list = {offline, folderAt(rig.env.root() + "/Media2"), folderAt(rig.env.root() + "/Other")};
        Page2ViewModel &model = rig.make();
        QSignalSpy checked(&model.existence(), &Page2ExistenceChecks::existenceCheckFinished);
        const QString url = rig.env.root() + "/" + selected;
        model.analysis().selectFolder(url);
        QVERIFY(reached(checked, 1));
        QCOMPARE(model.selection().missingPaths().contains(url), marked);
    }

    void aFolderThatExistsAgainLeavesTheMissingSet()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + "/back";
        QDir().mkpath(r);
        rig.folders.list = {folderAt(r)};
        Page2ViewModel &model = rig.make();
        QSignalSpy checked(&model.existence(), &Page2ExistenceChecks::existenceCheckFinished);
        model.selection().setMissingPaths({r});
        model.analysis().selectFolder(r);
        QVERIFY(reached(checked, 1));
        QVERIFY(model.selection().missingPaths().isEmpty());
    }

    void aMissingMarkForAnOldSelectionIsDropped()
    {
        Page2Rig rig;
        const QString gone = rig.env.root() + "/gone";
        const QString other = rig.env.root() + "/other";
        rig.folders.list = {folderAt(gone), folderAt(other)};
        Page2ViewModel &model = rig.make();
        model.selection().setSelectedFolderURL(other);
        model.existence().markMissingIfStillSelected(gone, Page2ExistenceChecks::SelectionKind::folder);
        QVERIFY(model.selection().missingPaths().isEmpty());
    }

    void aRowsCachedAnalysisOnlyShowsForTheSelectedFolder()
    {
        Page2Rig rig;
        const QString a = rig.env.root() + "/a";
        const QString b = rig.env.root() + "/b";
        rig.folders.list = {folderAt(a), folderAt(b)};
        Page2ViewModel &model = rig.make();
        model.analysis().applyAnalysisUpdate(a, resultWith(2, 1));
        QCOMPARE(model.selection().selectedFolderURL(), std::optional<QString>(a));
        QCOMPARE(model.selection().analysisResult().totalFiles, 2);
        QSignalSpy changed(&model.selection(), &Page2Selection::analysisResultChanged);
        model.analysis().applyAnalysisUpdate(b, resultWith(9, 9));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(model.selection().analysisResult().totalFiles, 2);
        QCOMPARE(rig.usage.usedPathUpdates.size(), 2); // the other row's paths still merge
    }

    void usedPathsMergeAgainOnceTheUsageStateIsReady()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + "/m";
        rig.folders.list = {folderAt(r)};
        rig.analyses.saveAnalysis(r, rig.clock.now(), resultWith(2, 1));
        rig.usage.initializing = true;
        Page2ViewModel &model = rig.make();
        model.analysis().selectFolder(r);
        QCOMPARE(rig.usage.usedPathUpdates.size(), 1);
        rig.clock.advance(100ms);
        QCOMPARE(rig.usage.usedPathUpdates.size(), 1);
        rig.usage.initializing = false;
        rig.clock.advance(100ms);
        QCOMPARE(rig.usage.usedPathUpdates.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestPage2Selection)
#include "tst_page2selection.moc"
