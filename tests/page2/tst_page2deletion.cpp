// Deleting a folder's unused files and the selected file through the real
// deletion service, on a temporary tree with a local and a network volume.
#include "page2/Page2Testing.h"

#include "core/JsonCoding.h"
#include "core/Localizable.h"
#include "fileops/MediaDeletionService.h"
#include "pages/mediafolders/Page2Deletion.h"
#include "pages/mediafolders/Page2Duplicates.h"
#include "pages/mediafolders/Page2Files.h"
#include "pages/mediafolders/Page2Invalidation.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2SelectionAnalysis.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "platform/Trash.h"
#include "storage/FCPLibraryStorageManager.h"
#include "support/FakeVolumeInfo.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

using namespace rc;
using namespace rc::test;

namespace {

class UsageCheck final : public DeletionUsageCheck
{
public:
    QSet<QString> used;
    UsageGaps gaps;
    bool ready = true;
    bool isUsageReady() const override { return ready; }
    bool isInUseNow(const QString &path) const override { return used.contains(path); }
    UsageGaps usageGaps() const override { return gaps; }
};

class RecordingPrompts final : public MediaDeletionPrompts
{
public:
    QStringList calls;
    bool answer = true;
    std::function<void()> whileAsking;
    void showUsageUnknownAlert(const QStringList &reasons) override
    {
        calls << QStringLiteral("unknown ") + reasons.join(u'|');
    }

    void showInUseAlert(int context) override { calls << QStringLiteral("inUse %1").arg(context); }
    QCoro::Task<bool> confirmPermanentDeletion(int count) override
    {
        calls << QStringLiteral("permanent %1").arg(count);
        if (whileAsking)
            whileAsking();
        co_return answer;
    }
    QCoro::Task<Confirmation> confirmDeletion(int count) override
    {
        calls << QStringLiteral("confirm %1").arg(count);
        if (whileAsking)
            whileAsking();
        co_return Confirmation{answer, false};
    }
    void showKeptByPolicyAlert(int count) override { calls << QStringLiteral("kept %1").arg(count); }
};

// A registered folder <volume>/m with subfolders b (two unused clips, a used
// and a reusable one) and bc beside it (one unused clip), its analysis shown
// with b selected.
struct DeletionRig {
    Page2Rig rig;
    UsageCheck usageCheck;
    RecordingPrompts prompts;
    FCPLibraryStorageManager store{rig.clock, rig.profiler};
    FakeVolumeInfo volumes{rig.env.volumesFolder()};
    std::unique_ptr<MediaDeletionService> deletion;
    QString r;
    MediaFolder root;
    FolderAnalysisResult shown;

    explicit DeletionRig(bool onNetwork = false)
    {
        store.replaceAllLibraryData({});
        const QString nas = rig.env.root() + "/NAS";
        volumes.setVolume("/", "Macintosh HD", true);
        volumes.setVolume(nas, "NAS", false);
        volumes.install();
        MediaDeletionService::Services services;
        services.usage = &usageCheck;
        services.prompts = &prompts;
        services.preferences = &rig.preferences;
        services.store = &store;
        services.isMainUIReady = [] { return true; };
        deletion = std::make_unique<MediaDeletionService>(services);
        rig.deletion = deletion.get();
        rig.localVolume.reset();

        r = (onNetwork ? nas : rig.env.root() + "/Local") + "/m";
        QList<MediaFile> b;
        for (const char *name : {"clip 10.mov", "clip 2.mov", "used.mov", "reuse.mov"})
            b.append(fileAt(TestEnvironment::writeFile(r + "/b/" + name, 100)));
        root = folderAt(r, {fileAt(TestEnvironment::writeFile(r + "/top.mov", 100))},
                        {subfolderAt(r + "/b", b),
                         subfolderAt(r + "/bc", {fileAt(TestEnvironment::writeFile(r + "/bc/x.mov", 100))})});
        rig.folders.list = {root};
        rig.make();

        shown.totalFiles = 4;
        shown.usedFiles = 1;
        shown.reusableFiles = 1;
        shown.reusableFilePaths = {r + "/b/reuse.mov"};
        LibraryMatch match;
        match.id = QUuid::createUuid();
        match.libraryName = "Lib";
        match.matchedFiles = {MatchedFile{QUuid::createUuid(), r + "/b/used.mov", "used.mov"}};
        shown.libraryMatches = {match};
        select(r + "/b", shown);
    }
    ~DeletionRig() { rig.model.reset(); }

    Page2ViewModel &model() { return *rig.model; }
    void select(const QString &folder, const FolderAnalysisResult &result)
    {
        model().selection().setSelectedFolderURL(folder);
        model().selection().setAnalysisResult(result);
        model().selection().rebuildLibraryMatchMaps();
    }
    QStringList requestNames() const
    {
        QStringList names;
        if (rig.model->deletion().unusedDeletionRequest())
            for (const MediaFile &file : rig.model->deletion().unusedDeletionRequest()->files)
                names.append(file.name);
        return names;
    }
};

} // namespace

class TestPage2Deletion : public QObject
{
    Q_OBJECT

private slots:
    void theOfferNeedsAShownFolderWithUnusedFiles_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("offered");
        QTest::newRow("unused files shown") << "" << true;
        QTest::newRow("used and reusable make the total") << "allAccounted" << false;
        QTest::newRow("more used than total") << "overcounted" << false;
        QTest::newRow("a file selected") << "file" << false;
        QTest::newRow("no folder selected") << "noFolder" << false;
        QTest::newRow("the folder is being analysed") << "analysing" << false;
        QTest::newRow("a file is being analysed") << "analysingFile" << false;
        QTest::newRow("the folder is missing") << "missing" << false;
        QTest::newRow("its root is offline") << "offline" << false;
        QTest::newRow("an offline root m2 beside it") << "offlineSibling" << true;
    }
    void theOfferNeedsAShownFolderWithUnusedFiles()
    {
        QFETCH(QString, change);
        QFETCH(bool, offered);
        DeletionRig d;
        Page2ViewModel &model = d.model();
        FolderAnalysisResult result = d.shown;
        if (change == "allAccounted")
            result.usedFiles = 3;
        if (change == "overcounted")
            result.usedFiles = 9;
        d.select(d.r + "/b", result);
        if (change == "file")
            model.selection().setSelectedFileURL(d.r + "/b/clip 2.mov");
        if (change == "noFolder")
            model.selection().setSelectedFolderURL(std::nullopt);
        if (change == "analysing")
            model.selection().setIsAnalyzing(true);
        if (change == "analysingFile")
            model.selection().setIsAnalyzingFile(true);
        if (change == "missing")
            model.selection().setMissingPaths({d.r + "/b"});
        if (change == "offline" || change == "offlineSibling") {
            MediaFolder other = folderAt(d.r + "2");
            other.isOffline = true;
            if (change == "offline")
                d.rig.folders.list[0].isOffline = true;
            else
                d.rig.folders.list.append(other);
            model.stateSync().syncStateFromRegistry();
            d.select(d.r + "/b", result); // the rebuild hid the collapsed selection
        }
        QCOMPARE(model.deletion().canDeleteUnusedFiles(), offered);
        model.deletion().requestUnusedDeletion();
        QCOMPARE(model.deletion().unusedDeletionRequest().has_value(), offered);
    }

    // A row chosen with the arrows is selected at once and analysed once it
    // settles; meanwhile the pane still shows the folder before it. Those
    // figures are not the new folder's: its used files would pass for
    // unused, so nothing is offered until its own analysis is shown.
    void theOfferWaitsForTheSelectedFolderOwnAnalysis_data()
    {
        QTest::addColumn<QString>("shownFor");
        QTest::addColumn<QStringList>("selections");
        QTest::addColumn<bool>("ownResult");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("b shown, bc beside it selected")
            << "b" << QStringList{"bc"} << false << QStringList{};
        QTest::newRow("the root shown, b inside it selected")
            << "" << QStringList{"b"} << false << QStringList{};
        QTest::newRow("b shown, bc selected, then b again")
            << "b" << QStringList{"bc", "b"} << false << QStringList{"clip 2.mov", "clip 10.mov"};
        QTest::newRow("bc selected, then its own analysis shown")
            << "b" << QStringList{"bc"} << true << QStringList{"x.mov"};
    }
    void theOfferWaitsForTheSelectedFolderOwnAnalysis()
    {
        QFETCH(QString, shownFor);
        QFETCH(QStringList, selections);
        QFETCH(bool, ownResult);
        QFETCH(QStringList, names);
        DeletionRig d;
        Page2Selection &selection = d.model().selection();
        const auto at = [&](const QString &folder) { return folder.isEmpty() ? d.r : d.r + u'/' + folder; };
        d.select(at(shownFor), d.shown);
        for (const QString &folder : selections)
            selection.setSelectedFolderURL(at(folder));
        if (ownResult) {
            FolderAnalysisResult own;
            own.totalFiles = 1;
            selection.setAnalysisResult(own);
            selection.rebuildLibraryMatchMaps();
        }
        QCOMPARE(d.model().deletion().canDeleteUnusedFiles(), !names.isEmpty());
        QCOMPARE(d.model().deletion().collectUnusedFiles().isEmpty(), names.isEmpty());
        d.model().deletion().requestUnusedDeletion();
        QCOMPARE(d.requestNames(), names);
    }

    // A folder's duplicates are looked up on a worker once its analysis is
    // shown, and join the shown result when they come back. Whatever the
    // pane showed meanwhile (a file's analysis, a cleared pane), with the
    // folder stepped to again by the arrows, is not that folder's analysis,
    // and its joining duplicates must not make it pass for one: a file's
    // figures would offer every used file of the folder as unused.
    void duplicatesJoinOnlyTheFolderOwnAnalysis_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("the folder's own analysis still shown") << "" << QStringList{"clip 2.mov", "clip 10.mov"};
        QTest::newRow("a file of it analysed, the folder stepped to again") << "file" << QStringList{};
        QTest::newRow("missing bc beside it chosen, the folder stepped to again") << "missingSibling" << QStringList{};
    }
    void duplicatesJoinOnlyTheFolderOwnAnalysis()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, names);
        DeletionRig d;
        const QString b = d.r + "/b";
        auto gate = std::make_shared<QSemaphore>();
        d.rig.duplicateLocations = [gate, copy = d.r + "/bc/copy of clip 2.mov"](const QList<FileIdentityEntry> &files) {
            gate->acquire();
            QHash<QString, QList<FileLocation>> out;
            for (const FileIdentityEntry &file : files)
                if (file.identity.name == "clip 2.mov")
                    out.insert(json::uuidText(file.fileId), {FileLocation{"Drive", "Drive", copy, true, {}, {}}});
            return out;
        };
        d.rig.make();
        Page2ViewModel &model = d.model();
        Page2Selection &selection = model.selection();
        QSignalSpy looked(&model.duplicates(), &Page2Duplicates::folderDuplicatesLookedUp);
        selection.setSelectedFolderURL(b);
        model.analysis().applyCompletedAnalysis(b, d.shown);

        if (meanwhile == "file") {
            d.rig.freshResult.totalFiles = 1; // clip 2.mov alone, used by none
            QSignalSpy fileDone(&model.analysis(), &Page2SelectionAnalysis::fileAnalysisFinished);
            model.files().selectFile(d.root.subfolders[0].files[1]);
            QVERIFY(reached(fileDone, 1));
            QCOMPARE(selection.analysisResult().totalFiles, 1);
        } else if (meanwhile == "missingSibling") {
            selection.setMissingPaths({d.r + "/bc"});
            model.analysis().analyzeFolder(d.r + "/bc");
        }
        if (!meanwhile.isEmpty()) { // the arrows' step back to b, before it settles
            selection.setSelectedFolderURL(b);
            selection.setSelectedFileURL(std::nullopt);
        }

        gate->release();
        QVERIFY(reached(looked, 1));
        drainEvents();
        QCOMPARE(selection.isShownResultForSelectedFolder(), meanwhile.isEmpty());
        QCOMPARE(selection.analysisResult().duplicateFiles.has_value(), meanwhile.isEmpty());
        QCOMPARE(model.deletion().canDeleteUnusedFiles(), !names.isEmpty());
        model.deletion().requestUnusedDeletion();
        QCOMPARE(d.requestNames(), names);
    }

    // Another part of the system announced that a folder's analysis changed
    // (files arrived, a library took some into use): the pane's figures for
    // the selection inside it are from before, until it is analysed again
    // some 300 to 600 ms later. Nothing is offered from them meanwhile; a
    // folder beside it changing leaves the offer as it is.
    void anInvalidatedAnalysisOffersNothingUntilAnalysedAgain_data()
    {
        QTest::addColumn<QString>("invalidated");
        QTest::addColumn<bool>("offeredMeanwhile");
        QTest::newRow("b itself") << "b" << false;
        QTest::newRow("its registered folder") << "" << false;
        QTest::newRow("bc beside it") << "bc" << true;
        QTest::newRow("b2 sharing its prefix") << "b2" << true;
    }
    void anInvalidatedAnalysisOffersNothingUntilAnalysedAgain()
    {
        QFETCH(QString, invalidated);
        QFETCH(bool, offeredMeanwhile);
        DeletionRig d;
        Page2ViewModel &model = d.model();
        QVERIFY(model.deletion().canDeleteUnusedFiles());
        emit d.rig.bus.foldersInvalidated({invalidated.isEmpty() ? d.r : d.r + u'/' + invalidated});
        drainEvents(); // the bus's queued delivery, inside the collecting window
        QCOMPARE(model.deletion().canDeleteUnusedFiles(), offeredMeanwhile);
        QCOMPARE(model.deletion().collectUnusedFiles().isEmpty(), !offeredMeanwhile);
        d.rig.clock.advance(Page2Invalidation::kInvalidationWindow);
        drainEvents();
        QCOMPARE(d.rig.analysed, offeredMeanwhile ? QStringList{} : QStringList{d.r + "/b"});
        QCOMPARE(model.deletion().canDeleteUnusedFiles(), offeredMeanwhile);
        // Its own analysis again: the offer is back.
        model.analysis().applyCompletedAnalysis(d.r + "/b", d.shown);
        QVERIFY(model.deletion().canDeleteUnusedFiles());
        model.deletion().requestUnusedDeletion();
        QCOMPARE(d.requestNames(), (QStringList{"clip 2.mov", "clip 10.mov"}));
    }

    // The change came while an analysis ran, which may have read the folder
    // before it: what that analysis shows is not offered either, until the
    // one the change asks for.
    void anAnalysisEndingAfterAChangeOffersNothingUntilTheNext()
    {
        DeletionRig d;
        Page2ViewModel &model = d.model();
        model.selection().setIsAnalyzing(true);
        emit d.rig.bus.foldersInvalidated({d.r + "/b"});
        drainEvents();
        d.rig.clock.advance(Page2Invalidation::kInvalidationWindow);
        drainEvents();
        QVERIFY(d.rig.analysed.isEmpty()); // held back while the analysis runs
        model.analysis().applyCompletedAnalysis(d.r + "/b", d.shown);
        drainEvents();
        QCOMPARE(d.rig.analysed, QStringList{d.r + "/b"});
        QVERIFY(!model.deletion().canDeleteUnusedFiles());
    }

    // A matched file chosen in b's pane hides with its row when b collapses,
    // and comes back, with b's figures of then, when b opens again. Nothing
    // announced meanwhile reached a hidden selection, so those figures are
    // not b's own analysis as it stands: stepping back onto b offers nothing
    // until b is analysed again.
    void aSelectionRestoredAfterACollapseOffersNothingFromItsOldFigures_data()
    {
        QTest::addColumn<bool>("changedMeanwhile");
        QTest::newRow("b announced as changed while hidden") << true;
        QTest::newRow("nothing announced (none can tell)") << false;
    }
    void aSelectionRestoredAfterACollapseOffersNothingFromItsOldFigures()
    {
        QFETCH(bool, changedMeanwhile);
        DeletionRig d;
        Page2ViewModel &model = d.model();
        Page2Selection &selection = model.selection();
        const QString b = d.r + "/b";
        d.rig.folders.expandedIds = {d.root.id};
        d.rig.folders.expandedPaths = {b};
        model.rows().rebuildFlatDisplayItems();
        d.select(b, d.shown);
        QVERIFY(model.deletion().canDeleteUnusedFiles());
        model.files().selectMatchedFile(d.shown.libraryMatches[0].matchedFiles[0]);

        d.rig.folders.expandedPaths.clear();
        model.rows().rebuildFlatDisplayItems();
        QVERIFY(selection.collapsedHiddenFileSelection().has_value());
        if (changedMeanwhile) {
            emit d.rig.bus.foldersInvalidated({b});
            drainEvents();
            d.rig.clock.advance(Page2Invalidation::kInvalidationWindow);
            drainEvents();
        }
        d.rig.folders.expandedPaths = {b};
        model.rows().rebuildFlatDisplayItems();
        QCOMPARE(selection.selectedFileURL(), std::optional<QString>(b + "/used.mov"));
        QCOMPARE(selection.selectedFolderURL(), std::optional<QString>(b));

        // The arrows step back onto b's row, before it settles.
        selection.setSelectedFolderURL(b);
        selection.setSelectedFileURL(std::nullopt);
        QVERIFY(!model.deletion().canDeleteUnusedFiles());
        QVERIFY(model.deletion().collectUnusedFiles().isEmpty());
        model.analysis().applyCompletedAnalysis(b, d.shown);
        QVERIFY(model.deletion().canDeleteUnusedFiles());
    }

    // Until the usage state is complete (restored, its keys built after a
    // change) the deletion refuses every file, without a word: the page
    // must not offer files as unused that it could not tell from used.
    void nothingIsOfferedUntilTheUsageStateIsComplete()
    {
        DeletionRig d;
        Page2Deletion &deletion = d.model().deletion();
        d.usageCheck.ready = false;
        QVERIFY(!deletion.canDeleteUnusedFiles());
        deletion.requestUnusedDeletion();
        QVERIFY(!deletion.unusedDeletionRequest());
        d.usageCheck.ready = true;
        QVERIFY(deletion.canDeleteUnusedFiles());
        deletion.requestUnusedDeletion();
        QCOMPARE(d.requestNames(), (QStringList{"clip 2.mov", "clip 10.mov"}));
    }

    // While a library Reelcask should know of is unread, no file counts as
    // unused: nothing is offered, the page says which, and a deletion asked
    // for anyway (or one whose gap appeared while the user was asked)
    // deletes nothing. Once all is known, the same folder's files are offered.
    void nothingIsUnusedWhileALibraryIsUnknown_data()
    {
        QTest::addColumn<UsageGaps>("gaps");
        QTest::addColumn<bool>("whileAsking");
        QTest::addColumn<QString>("reason");
        const UsageGap unread{UsageGap::Kind::folderUnread, "/Users/ed/MoviesLink", "Permission denied"};
        const UsageGap failed{UsageGap::Kind::libraryNotAnalysed, "/Users/ed/Movies/Trip.fcpbundle", {}};
        QTest::newRow("a monitored folder could not be read")
            << UsageGaps{unread} << false << "The library folder “MoviesLink” could not be read (Permission denied).";
        QTest::newRow("a library has no analysis")
            << UsageGaps{failed} << false << "The library “Trip” has not been analysed.";
        QTest::newRow("both") << UsageGaps{unread, failed} << false
                              << "The library folder “MoviesLink” could not be read (Permission denied).";
        QTest::newRow("a folder became unreadable while the user was asked")
            << UsageGaps{unread} << true << "The library folder “MoviesLink” could not be read (Permission denied).";
    }
    void nothingIsUnusedWhileALibraryIsUnknown()
    {
        QFETCH(UsageGaps, gaps);
        QFETCH(bool, whileAsking);
        QFETCH(QString, reason);
        setLocalizationLanguage(QLocale::English);
        DeletionRig d;
        Page2Deletion &deletion = d.model().deletion();
        if (whileAsking) {
            deletion.requestUnusedDeletion();
            QVERIFY(deletion.unusedDeletionRequest());
            d.prompts.whileAsking = [&] { d.usageCheck.gaps = gaps; };
        } else {
            d.usageCheck.gaps = gaps;
            QSignalSpy changed(&deletion, &Page2Deletion::unknownUsageReasonsChanged);
            deletion.scheduleUnknownUsageRefresh();
            deletion.scheduleUnknownUsageRefresh(); // one refresh for the burst
            QCOMPARE(changed.size(), 0);
            drainEvents();
            QCOMPARE(changed.size(), 1);
            QVERIFY(!deletion.unknownUsageReasons().isEmpty());
            QCOMPARE(deletion.unknownUsageReasons().first(), reason);
            QCOMPARE(deletion.unknownUsageReasons().size(), gaps.size());
            QVERIFY(!deletion.canDeleteUnusedFiles());
            deletion.requestUnusedDeletion();
            QVERIFY(!deletion.unusedDeletionRequest());
        }
        // Asked straight of the service, as a stale view would; with the
        // question, the gap appears while it is asked.
        QStringList urls{d.r + "/b/clip 2.mov"};
        if (whileAsking) {
            urls.clear();
            for (const MediaFile &file : deletion.unusedDeletionRequest()->files)
                urls.append(file.url);
        }
        const MediaDeletionService::DeletionResult result = QCoro::waitFor(
            d.deletion->deleteFiles(urls, MediaDeletionService::kUnusedFilesContext, false, false));
        // Refused before the question when the gap was there first.
        QCOMPARE(d.prompts.calls.size(), 1 + int(whileAsking));
        QVERIFY(result.deletedURLs.isEmpty());
        QVERIFY(result.error && result.error->code == FileJobErrorCode::notReady);
        QVERIFY(d.prompts.calls.last().startsWith("unknown " + reason));
        QVERIFY(QFile::exists(d.r + "/b/clip 2.mov"));
        QVERIFY(QFile::exists(d.r + "/b/clip 10.mov"));

        // Everything known again: the same folder's unused files are offered.
        d.usageCheck.gaps.clear();
        d.prompts.whileAsking = {};
        deletion.refreshUnknownUsage();
        QVERIFY(deletion.unknownUsageReasons().isEmpty());
        QVERIFY(deletion.canDeleteUnusedFiles());
        deletion.requestUnusedDeletion();
        QCOMPARE(d.requestNames(), (QStringList{"clip 2.mov", "clip 10.mov"}));
    }

    void theRequestHoldsTheFolderUnusedFilesInNaturalOrder()
    {
        DeletionRig d;
        d.model().deletion().requestUnusedDeletion();
        // Not bc/x.mov beside b, nor the used and the reusable clips.
        QCOMPARE(d.requestNames(), (QStringList{"clip 2.mov", "clip 10.mov"}));
        const QUuid first = d.model().deletion().unusedDeletionRequest()->id;
        d.model().deletion().requestUnusedDeletion();
        QVERIFY(d.model().deletion().unusedDeletionRequest()->id != first);
        d.select(d.r, d.shown); // the root holds its own file and both subfolders
        QCOMPARE(d.model().deletion().collectUnusedFiles().size(), 4);
    }

    // A folder the scanned tree has no node of its own for (its files hang
    // from b): its files are found by path, and a sibling whose name extends
    // it ("Shoot2", "Shoot 2") is another folder.
    void aFolderWithoutANodeOffersOnlyItsOwnFiles_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("Shoot") << "b/Shoot" << QStringList{"deep.mov", "s.mov"};
        QTest::newRow("Shoot2 beside it") << "b/Shoot2" << QStringList{"s2.mov"};
        QTest::newRow("a folder inside Shoot") << "b/Shoot/Day" << QStringList{"deep.mov"};
    }
    void aFolderWithoutANodeOffersOnlyItsOwnFiles()
    {
        QFETCH(QString, selected);
        QFETCH(QStringList, names);
        DeletionRig d;
        QList<MediaFile> &b = d.rig.folders.list[0].subfolders[0].files;
        for (const char *path : {"Shoot/s.mov", "Shoot/Day/deep.mov", "Shoot2/s2.mov", "Shoot 2/t.mov"})
            b.append(fileAt(TestEnvironment::writeFile(d.r + "/b/" + path, 100)));
        d.model().stateSync().syncStateFromRegistry();
        FolderAnalysisResult shown;
        shown.totalFiles = names.size();
        d.select(d.r + u'/' + selected, shown);
        QVERIFY(d.model().deletion().canDeleteUnusedFiles());
        d.model().deletion().requestUnusedDeletion();
        QCOMPARE(d.requestNames(), names);
    }

    void theNetworkPolicyDecidesPermanenceAndTheQuestions_data()
    {
        QTest::addColumn<NASDeletePolicy>("policy");
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("permanent");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("deleted");
        const QStringList none;
        for (const auto &[policy, name] : {std::pair{NASDeletePolicy::neverDelete, "neverDelete"},
                                           std::pair{NASDeletePolicy::askEachTime, "askEachTime"},
                                           std::pair{NASDeletePolicy::autoPermanent, "autoPermanent"}})
            QTest::addRow("%s, local", name) << policy << false << false << none << true;
        QTest::newRow("neverDelete, network")
            << NASDeletePolicy::neverDelete << true << false << QStringList{"kept 2"} << false;
        QTest::newRow("askEachTime, network")
            << NASDeletePolicy::askEachTime << true << true << QStringList{"permanent 2"} << true;
        QTest::newRow("autoPermanent, network") << NASDeletePolicy::autoPermanent << true << true << none << true;
    }
    void theNetworkPolicyDecidesPermanenceAndTheQuestions()
    {
        QFETCH(NASDeletePolicy, policy);
        QFETCH(bool, network);
        QFETCH(bool, permanent);
        QFETCH(QStringList, calls);
        QFETCH(bool, deleted);
        DeletionRig d(network);
        d.rig.preferences.setNasDeletePolicy(policy);
        d.model().deletion().requestUnusedDeletion();
        QVERIFY(d.model().deletion().unusedDeletionRequest());
        QCOMPARE(d.model().deletion().unusedDeletionRequest()->permanentDelete, permanent);
        QCoro::waitFor(d.model().deletion().performUnusedDeletion());
        QCOMPARE(d.prompts.calls, calls);
        QCOMPARE(QFile::exists(d.r + "/b/clip 2.mov"), !deleted);
        QCOMPARE(QFile::exists(d.r + "/b/clip 10.mov"), !deleted);
        QVERIFY(QFile::exists(d.r + "/b/used.mov"));
        QVERIFY(QFile::exists(d.r + "/b/reuse.mov"));
        QVERIFY(QFile::exists(d.r + "/bc/x.mov"));
        QCOMPARE(d.model().selection().isInvalidationSuppressed(), deleted);
    }

    void confirmingGoesToTheTrashAndUpdatesTheShownAnalysis()
    {
        DeletionRig d;
        d.model().deletion().requestUnusedDeletion();
        QCoro::waitFor(d.model().deletion().performUnusedDeletion());
        QVERIFY(!d.model().deletion().unusedDeletionRequest().has_value());
        const QString trash = platform::homeTrashFolder();
        QVERIFY2(trash.startsWith(d.rig.env.dataHome()), qPrintable(trash));
        QStringList trashed = QDir(trash + "/files").entryList(QDir::Files);
        trashed.sort();
        QCOMPARE(trashed, (QStringList{"clip 10.mov", "clip 2.mov"}));
        QCOMPARE(d.model().selection().analysisResult().totalFiles, 2);
        QCOMPARE(d.model().selection().analysisResult().libraryMatches.size(), 1);
        QVERIFY(d.model().selection().isInvalidationSuppressed());
    }

    // The user went on to bc while the deletion ran: b's figures, less the
    // files gone, are not put in the pane as bc's; nor are bc's own, once
    // shown, cut by b's files, nor its next invalidation swallowed as if
    // this deletion had caused it (its pane would keep a file a library
    // took into use meanwhile as unused).
    void aDeletionEndingAfterTheSelectionMovedLeavesThePaneAlone_data()
    {
        QTest::addColumn<bool>("ownShown");
        QTest::newRow("bc selected, not analysed yet") << false;
        QTest::newRow("bc selected and its own analysis shown") << true;
    }
    void aDeletionEndingAfterTheSelectionMovedLeavesThePaneAlone()
    {
        QFETCH(bool, ownShown);
        DeletionRig d(true);
        d.rig.preferences.setNasDeletePolicy(NASDeletePolicy::askEachTime);
        Page2Selection &selection = d.model().selection();
        d.model().deletion().requestUnusedDeletion();
        FolderAnalysisResult bc;
        bc.totalFiles = 1;
        d.prompts.whileAsking = [&] {
            selection.setSelectedFolderURL(d.r + "/bc");
            if (ownShown)
                selection.setAnalysisResult(bc);
        };
        QSignalSpy changed(&selection, &Page2Selection::analysisResultChanged);
        QCoro::waitFor(d.model().deletion().performUnusedDeletion());
        QCOMPARE(d.prompts.calls, QStringList{"permanent 2"});
        QVERIFY(!QFile::exists(d.r + "/b/clip 2.mov"));
        QCOMPARE(changed.size(), int(ownShown));
        QCOMPARE(selection.isShownResultForSelectedFolder(), ownShown);
        QCOMPARE(selection.analysisResult().totalFiles, ownShown ? 1 : d.shown.totalFiles);
        QCOMPARE(d.model().deletion().canDeleteUnusedFiles(), ownShown);
        QVERIFY(!selection.isInvalidationSuppressed());
    }

    void confirmingClearsTheRequestBeforeTheDeletionRuns()
    {
        DeletionRig d(true);
        d.rig.preferences.setNasDeletePolicy(NASDeletePolicy::askEachTime);
        d.model().deletion().requestUnusedDeletion();
        std::optional<bool> requestWhileAsking;
        d.prompts.whileAsking = [&] { requestWhileAsking = d.model().deletion().unusedDeletionRequest().has_value(); };
        QCoro::waitFor(d.model().deletion().performUnusedDeletion());
        QCOMPARE(requestWhileAsking, std::optional<bool>(false));
    }

    void aDeletionThatDeletesNothingChangesNothing()
    {
        DeletionRig d;
        d.usageCheck.used = {d.r + "/b/clip 2.mov"}; // a library took one into use meanwhile
        d.model().deletion().requestUnusedDeletion();
        QSignalSpy changed(&d.model().selection(), &Page2Selection::analysisResultChanged);
        QCoro::waitFor(d.model().deletion().performUnusedDeletion());
        QCOMPARE(d.prompts.calls, QStringList{"inUse 2"});
        QVERIFY(QFile::exists(d.r + "/b/clip 10.mov"));
        QCOMPARE(changed.size(), 0);
        QVERIFY(!d.model().selection().isInvalidationSuppressed());
    }

    void theSelectedFileIsDeletedUnlessItsFolderIsOffline_data()
    {
        QTest::addColumn<QString>("offline"); // none, inUse, root, selectedFolder
        QTest::newRow("mounted") << "none";
        QTest::newRow("a library uses it") << "inUse";
        QTest::newRow("inside an offline root") << "root";
        QTest::newRow("its registered folder is offline") << "selectedFolder";
    }
    void theSelectedFileIsDeletedUnlessItsFolderIsOffline()
    {
        QFETCH(QString, offline);
        DeletionRig d;
        Page2ViewModel &model = d.model();
        const QString clip = d.r + "/b/clip 2.mov";
        if (offline == "inUse")
            d.usageCheck.used = {clip};
        if (offline == "root") {
            d.rig.folders.list[0].isOffline = true;
            model.stateSync().syncStateFromRegistry();
        }
        if (offline == "selectedFolder") {
            // Registered with the registry, not yet mirrored by the page.
            MediaFolder b = folderAt(d.r + "/b");
            b.isOffline = true;
            d.rig.folders.list.append(b);
        }
        model.selection().setSelectedFolderURL(d.r + "/b");
        model.files().selectFile(fileAt(clip));
        if (offline == "selectedFolder")
            model.selection().setSelectedFolderURL(d.r + "/b");
        QCoro::waitFor(model.deletion().deleteSelectedFile());
        const bool deletes = offline == "none";
        QCOMPARE(QFile::exists(clip), !deletes);
        const QStringList calls = deletes ? QStringList{"confirm 1"}
            : offline == "inUse"          ? QStringList{"inUse 0"} // the media-file wording
                                          : QStringList{};
        QCOMPARE(d.prompts.calls, calls);
        QCOMPARE(model.selection().selectedFileURL().has_value(), !deletes);
    }
};

QTEST_GUILESS_MAIN(TestPage2Deletion)
#include "tst_page2deletion.moc"
