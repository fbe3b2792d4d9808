// The page's own notices reaching this half: an invalidation re-shows the
// selected folder, the bus asks for a refresh or brings a file's analysis,
// a removal checks what is still selected, and a collapse that hid the
// selected file gives it back with its connectable libraries.
#include "page2/Page2Testing.h"
#include "pages/mediafolders/Page2ExistenceChecks.h"
#include "pages/mediafolders/Page2FolderRemoval.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2Refresh.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2SelectionAnalysis.h"
#include "pages/mediafolders/Page2TreeExpansion.h"

#include <QDir>
#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

class TestPage2Paths : public QObject
{
    Q_OBJECT

private slots:
    void anInvalidationReShowsTheSelectedFolderFromTheStore()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + "/m";
        QDir().mkpath(r); // its existence check must not mark it missing
        rig.folders.list = {folderAt(r)};
        FolderAnalysisResult before;
        before.totalFiles = 3;
        rig.analyses.saveAnalysis(r, rig.clock.now(), before);
        Page2ViewModel &model = rig.make();
        model.invalidation().analyzeFolderHook = {}; // the model's own analysis
        model.analysis().selectFolder(r);
        QCOMPARE(model.selection().analysisResult().totalFiles, 3);
        FolderAnalysisResult after;
        after.totalFiles = 2;
        rig.analyses.saveAnalysis(r, rig.clock.now(), after);
        emit rig.bus.foldersInvalidated({r});
        drainEvents();
        rig.clock.advance(300ms);
        QCOMPARE(model.selection().analysisResult().totalFiles, 2);
        QCOMPARE(model.selection().selectedFolderURL(), std::optional<QString>(r));
    }

    void theBusAsksForARefresh()
    {
        Page2Rig rig;
        const MediaFolder root = folderAt(rig.env.root() + "/m");
        rig.folders.list = {root};
        Page2ViewModel &model = rig.make();
        QSignalSpy done(&model.refresh(), &Page2Refresh::refreshCascadeFinished);
        emit rig.bus.folderNeedsRefresh(root.id);
        QVERIFY(reached(done, 1));
        QCOMPARE(rig.folders.refreshed, QList<QUuid>{root.id});
    }

    void aFileAnalysisOnTheBusOnlyReachesTheSelectedFile()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + "/m";
        rig.folders.list = {folderAt(r, {fileAt(r + "/a.mov")})};
        Page2ViewModel &model = rig.make();
        model.selection().setSelectedFileURL(r + "/a.mov");
        FolderAnalysisResult result;
        result.totalFiles = 1;
        LibraryMatch match;
        match.id = QUuid::createUuid();
        match.matchedFiles = {MatchedFile{QUuid::createUuid(), r + "/a.mov", "a.mov"}};
        result.libraryMatches = {match};
        emit rig.bus.fileAnalysisCompleted(r + "/b.mov", result);
        drainEvents();
        QVERIFY(model.libraryMatches().libraryOrder().isEmpty());
        emit rig.bus.fileAnalysisCompleted(r + "/a.mov", result);
        drainEvents();
        QCOMPARE(model.libraryMatches().libraryOrder(), QList<QUuid>{match.id});
    }

    void aRemovalMarksTheVanishedSelectionMissing()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + "/gone";
        const MediaFolder kept = folderAt(r);
        const MediaFolder removed = folderAt(rig.env.root() + "/other");
        rig.folders.list = {kept, removed};
        Page2ViewModel &model = rig.make();
        QSignalSpy checked(&model.existence(), &Page2ExistenceChecks::existenceCheckFinished);
        model.selection().setSelectedFolderURL(r);
        model.removal().removeFolder(removed.id);
        QVERIFY(reached(checked, 1));
        QVERIFY(model.selection().missingPaths().contains(r));
    }

    void aRestoredHiddenFileGetsItsConnectableLibrariesBack()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + "/m";
        const MediaFile clip = fileAt(r + "/Day1/a.mov");
        const MediaFolder root = folderAt(r, {}, {subfolderAt(r + "/Day1", {clip})});
        rig.folders.list = {root};
        rig.folders.expandedIds = {root.id};
        rig.folders.expandedPaths = {r + "/Day1"};
        rig.usage.reusable = {clip.url};
        MediaSourceReference ref;
        ref.libraryPath = "/libs/L.fcpbundle";
        ref.libraryName = "L";
        ref.fileName = "a.mov";
        ref.sizeBytes = clip.sizeBytes;
        rig.usagesAnswer = {ref};
        Page2ViewModel &model = rig.make();
        model.selection().setSelectedFileURL(clip.url);
        model.selection().setSelectedMediaFile(clip);
        model.expansion().toggleSubfolderExpanded(r + "/Day1"); // hides the file
        QVERIFY(!model.selection().selectedFileURL().has_value());
        model.expansion().toggleSubfolderExpanded(r + "/Day1");
        QCOMPARE(model.selection().selectedFileURL(), std::optional<QString>(clip.url));
        QCOMPARE(model.selection().analysisResult().libraryMatches.size(), 1);
        QCOMPARE(model.selection().analysisResult().libraryMatches[0].libraryName, QStringLiteral("L"));
    }
};

QTEST_GUILESS_MAIN(TestPage2Paths)
#include "tst_page2paths.moc"
