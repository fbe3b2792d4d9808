// Selecting a file: its matches from the stored analyses or a fresh one, the
// connectable libraries of a reusable file, links and vanished files, and
// the full-screen viewer's lists.
#include "page2/Page2Testing.h"
#include "pages/mediafolders/Page2ExistenceChecks.h"
#include "pages/mediafolders/Page2Files.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2SelectionAnalysis.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

namespace {

LibraryMatch matchOf(const QString &library, const QStringList &paths)
{
    LibraryMatch match;
    match.id = QUuid::createUuid();
    match.libraryName = library;
    match.libraryPath = "/libs/" + library + ".fcpbundle";
    for (const QString &path : paths)
        match.matchedFiles.append(MatchedFile{QUuid::createUuid(), path, path.section(u'/', -1)});
    return match;
}

MediaSourceReference usageIn(const QString &library, const QString &name)
{
    MediaSourceReference ref;
    ref.libraryPath = "/libs/" + library + ".fcpbundle";
    ref.libraryName = library;
    ref.fileName = name;
    ref.sizeBytes = 10;
    return ref;
}

} // namespace

class TestPage2Files : public QObject
{
    Q_OBJECT

private slots:
    void aFileShowsItsMatchesFromTheFirstStoreThatHasThem_data()
    {
        QTest::addColumn<QString>("record"); // folder, file, none
        QTest::addColumn<bool>("analysingAtOnce");
        QTest::addColumn<int>("freshAnalyses");
        QTest::newRow("folder record in memory") << "folder" << false << 0;
        QTest::newRow("file record in memory") << "file" << false << 0;
        QTest::newRow("neither") << "none" << true << 1;
    }
    void aFileShowsItsMatchesFromTheFirstStoreThatHasThem()
    {
        QFETCH(QString, record);
        QFETCH(bool, analysingAtOnce);
        QFETCH(int, freshAnalyses);
        Page2Rig rig;
        const QString r = rig.env.root() + "/m";
        const QString clip = r + "/a.mov";
        rig.folders.list = {folderAt(r, {fileAt(clip), fileAt(r + "/b.mov")})};
        FolderAnalysisResult folderResult;
        folderResult.totalFiles = 2;
        folderResult.libraryMatches = {matchOf("L1", {clip, r + "/b.mov"}), matchOf("L2", {r + "/b.mov"})};
        FolderAnalysisResult fileResult;
        fileResult.totalFiles = 1;
        fileResult.usedFiles = 1;
        fileResult.libraryMatches = {matchOf("L1", {clip})};
        if (record == "folder")
            rig.analyses.saveAnalysis(r, rig.clock.now(), folderResult);
        if (record == "file")
            rig.analyses.saveAnalysis(clip, rig.clock.now(), fileResult);
        rig.freshResult = fileResult;
        Page2ViewModel &model = rig.make();
        model.selection().setSelectedFolderURL(r);
        QSignalSpy finished(&model.analysis(), &Page2SelectionAnalysis::fileAnalysisFinished);
        model.files().selectFile(fileAt(clip));
        QVERIFY(!model.selection().selectedFolderURL().has_value());
        QCOMPARE(model.selection().isAnalyzingFile(), analysingAtOnce);
        if (analysingAtOnce)
            QVERIFY(reached(finished, 1));
        QVERIFY(!model.selection().isAnalyzingFile());
        QCOMPARE(rig.fileAnalyses.size(), freshAnalyses);
        QCOMPARE(model.selection().analysisResult().totalFiles, 1);
        QCOMPARE(model.selection().analysisResult().libraryMatches.size(), 1); // only the libraries holding this file
        QCOMPARE(model.selection().analysisResult().libraryMatches[0].libraryName, QStringLiteral("L1"));
        QCOMPARE(model.selection().analysisResult().libraryMatches[0].matchedFiles.size(), 1);
    }

    void aLateFileAnalysisAfterReselectionPublishesNothing()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + "/m";
        rig.folders.list = {folderAt(r, {fileAt(r + "/a.mov"), fileAt(r + "/b.mov")})};
        rig.freshResult.totalFiles = 1;
        rig.freshResult.libraryMatches = {matchOf("L1", {r + "/a.mov"})};
        Page2ViewModel &model = rig.make();
        QSignalSpy finished(&model.analysis(), &Page2SelectionAnalysis::fileAnalysisFinished);
        model.files().selectFile(fileAt(r + "/a.mov"));
        FolderAnalysisResult other;
        other.totalFiles = 1;
        rig.analyses.saveAnalysis(r + "/b.mov", rig.clock.now(), other);
        model.files().selectFile(fileAt(r + "/b.mov")); // answered from memory at once
        QVERIFY(reached(finished, 1));
        QVERIFY(!model.selection().isAnalyzingFile());
        QVERIFY(model.selection().analysisResult().libraryMatches.isEmpty());
    }

    void aLinkIsPreviewedAsAFileFirstThenAsALink()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + "/m";
        QDir().mkpath(r);
        const QString target = TestEnvironment::writeFile(rig.env.root() + "/elsewhere/real.mov", 10);
        QVERIFY(QFile::link(target, r + "/link.mov"));
        rig.folders.list = {folderAt(r, {fileAt(r + "/link.mov")})};
        Page2ViewModel &model = rig.make();
        QSignalSpy checked(&model.existence(), &Page2ExistenceChecks::existenceCheckFinished);
        model.files().selectFile(fileAt(r + "/link.mov"));
        QVERIFY(!model.selection().cachedFCPMediaFile()->isSymlink);
        QVERIFY(reached(checked, 1));
        QVERIFY(model.selection().cachedFCPMediaFile()->isSymlink);
        QCOMPARE(model.selection().cachedFCPMediaFile()->symlinkTarget, std::optional<QString>(target));
        QVERIFY(model.selection().missingPaths().isEmpty());
    }

    void aFileDeletedBehindThePageIsMarkedMissing_data()
    {
        QTest::addColumn<bool>("moveOn");
        QTest::newRow("still selected") << false;
        QTest::newRow("selection moved on") << true;
    }
    void aFileDeletedBehindThePageIsMarkedMissing()
    {
        QFETCH(bool, moveOn);
        Page2Rig rig;
        const QString r = rig.env.root() + "/m";
        const QString kept = TestEnvironment::writeFile(r + "/kept.mov", 10);
        rig.folders.list = {folderAt(r, {fileAt(r + "/gone.mov"), fileAt(kept)})};
        Page2ViewModel &model = rig.make();
        QSignalSpy checked(&model.existence(), &Page2ExistenceChecks::existenceCheckFinished);
        model.files().selectFile(fileAt(r + "/gone.mov"));
        if (moveOn)
            model.files().selectFile(fileAt(kept));
        QVERIFY(reached(checked, moveOn ? 2 : 1));
        QCOMPARE(model.selection().missingPaths().contains(r + "/gone.mov"), !moveOn);
    }

    void theFullScreenListPutsVideosThenAudioThenImagesInNaturalOrder()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + "/m";
        rig.folders.list = {folderAt(r, {fileAt(r + "/photo.jpg", MediaKind::image),
                                         fileAt(r + "/clip 10.mov"), fileAt(r + "/voice.wav", MediaKind::audio),
                                         fileAt(r + "/clip 2.mov"), fileAt(r + "/A.png", MediaKind::image)})};
        Page2ViewModel &model = rig.make();
        model.selection().setSelectedFileURL(r + "/voice.wav");
        QStringList names;
        for (const FCPMediaFile &item : model.files().previewSiblingFiles())
            names.append(item.name);
        QCOMPARE(names, (QStringList{"clip 2.mov", "clip 10.mov", "voice.wav", "A.png", "photo.jpg"}));
    }

    void theMatchListOfTheFullScreenViewerSelectsBackInThePane()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + "/m";
        rig.folders.list = {folderAt(r, {fileAt(r + "/a.mov"), fileAt(r + "/b.mov")})};
        Page2ViewModel &model = rig.make();
        FolderAnalysisResult shown;
        shown.totalFiles = 2;
        shown.libraryMatches = {matchOf("L1", {r + "/a.mov"}), matchOf("L2", {r + "/b.mov", r + "/a.mov"})};
        model.selection().setSelectedFolderURL(r);
        model.selection().setAnalysisResult(shown);
        model.selection().rebuildLibraryMatchMaps();
        model.libraryMatches().setActiveSection(Page2Section::libraryMatches);
        FCPMediaFile item;
        item.url = r + "/b.mov";
        model.files().selectPreviewItem(item);
        QCOMPARE(model.selection().selectedFileURL(), std::optional<QString>(r + "/b.mov"));
        QCOMPARE(model.libraryMatches().expandedLibraryId(), std::optional<QUuid>(shown.libraryMatches[1].id));
        QCOMPARE(model.libraryMatches().analysisNavigator().focusedId(),
                 std::optional<QUuid>(shown.libraryMatches[1].matchedFiles[0].id));
        QCOMPARE(model.selection().analysisResult().totalFiles, 2); // the folder's analysis stays
        QCOMPARE(model.files().libraryMatchPreviewFiles().size(), 2);
    }

    void aReusableFileIsOfferedItsConnectableLibraries_data()
    {
        QTest::addColumn<bool>("hasMatches");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("reusableIn"); // folder, global
        QTest::addColumn<bool>("withFolderResult");
        QTest::addColumn<bool>("indexKnowsIt");
        QTest::addColumn<QString>("shownLibrary");
        QTest::newRow("matches present") << true << true << qint64(10) << "folder" << true << true << "Own";
        QTest::newRow("not the selected file") << false << false << qint64(10) << "folder" << true << true << "";
        QTest::newRow("size 0") << false << true << qint64(0) << "folder" << true << true << "";
        QTest::newRow("reusable only globally, folder result given")
            << false << true << qint64(10) << "global" << true << true << "";
        QTest::newRow("reusable globally, no folder result")
            << false << true << qint64(10) << "global" << false << true << "Connectable";
        QTest::newRow("index knows nothing") << false << true << qint64(10) << "folder" << true << false << "";
        QTest::newRow("connectable") << false << true << qint64(10) << "folder" << true << true << "Connectable";
    }
    void aReusableFileIsOfferedItsConnectableLibraries()
    {
        QFETCH(bool, hasMatches);
        QFETCH(bool, selected);
        QFETCH(qint64, size);
        QFETCH(QString, reusableIn);
        QFETCH(bool, withFolderResult);
        QFETCH(bool, indexKnowsIt);
        QFETCH(QString, shownLibrary);
        Page2Rig rig;
        const QString path = rig.env.root() + "/m/a.mov";
        if (indexKnowsIt)
            rig.usagesAnswer = {usageIn("Connectable", "a.mov")};
        if (reusableIn == "global")
            rig.usage.reusable = {path};
        Page2ViewModel &model = rig.make();
        MediaFile file = fileAt(selected ? path : rig.env.root() + "/m/other.mov");
        file.sizeBytes = size;
        model.selection().setSelectedMediaFile(file);
        FolderAnalysisResult result;
        result.totalFiles = 1;
        if (hasMatches)
            result.libraryMatches = {matchOf("Own", {path})};
        FolderAnalysisResult folder;
        if (reusableIn == "folder")
            folder.reusableFilePaths = {path};
        model.selection().applyFileAnalysis(result, path, path,
                                withFolderResult ? std::optional<FolderAnalysisResult>(folder) : std::nullopt);
        const QList<LibraryMatch> &shown = model.selection().analysisResult().libraryMatches;
        QCOMPARE(shown.isEmpty() ? QString() : shown[0].libraryName, shownLibrary);
        QCOMPARE(model.selection().analysisResult().totalFiles, 1);
        QCOMPARE(model.libraryMatches().libraryOrder().size(), shown.size()); // the maps follow every call
    }
};

QTEST_GUILESS_MAIN(TestPage2Files)
#include "tst_page2files.moc"
