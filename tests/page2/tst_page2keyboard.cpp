// Folder targets, tree expansion and the arrow keys of both sections.
#include "page2/Page2PartRigs.h"
#include "pages/mediafolders/Page2Files.h"
#include "pages/mediafolders/Page2Keyboard.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2SelectionAnalysis.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "pages/mediafolders/Page2TreeExpansion.h"

#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

namespace {

QString describe(const std::optional<SelectedFolderTarget> &target, const QHash<QUuid, QString> &names)
{
    if (!target)
        return QStringLiteral("none");
    if (const auto *root = std::get_if<SelectedFolderTarget::Root>(&target->target))
        return QStringLiteral("root ") + names.value(root->rootId);
    const auto &sub = std::get<SelectedFolderTarget::Subfolder>(target->target);
    return QStringLiteral("subfolder of ") + names.value(sub.folderId);
}

// A root /m (expanded) holding Day1 (expanded, two clips) and Day2, and a
// file of its own.
struct Tree {
    Page2Rig rig;
    QString r;
    MediaFolder root;
    LibraryMatch first;
    LibraryMatch second;

    explicit Tree(bool expanded = true)
    {
        r = rig.env.root() + "/m";
        root = folderAt(r, {fileAt(r + "/top.mov")},
                        {subfolderAt(r + "/Day1", {fileAt(r + "/Day1/a.mov"), fileAt(r + "/Day1/b.mov")}),
                         subfolderAt(r + "/Day2", {fileAt(r + "/Day2/c.mov")})});
        rig.folders.list = {root};
        if (expanded) {
            rig.folders.expandedIds = {root.id};
            rig.folders.expandedPaths = {r + "/Day1"};
        }
        rig.make();
    }
    Page2ViewModel &model() { return *rig.model; }

    // An analysis with two libraries of two matched files each.
    void showMatches()
    {
        FolderAnalysisResult result;
        result.totalFiles = 4;
        result.usedFiles = 4;
        for (LibraryMatch *match : {&first, &second}) {
            match->id = QUuid::createUuid();
            match->libraryName = match == &first ? QStringLiteral("A") : QStringLiteral("B");
            for (const char *name : {"1.mov", "2.mov"})
                match->matchedFiles.append(
                    MatchedFile{QUuid::createUuid(), r + "/Day1/" + match->libraryName + name, match->libraryName + name});
            result.libraryMatches.append(*match);
        }
        model().selection().setSelectedFolderURL(r + "/Day1");
        model().selection().setAnalysisResult(result);
        model().selection().rebuildLibraryMatchMaps();
    }
};

} // namespace

class TestPage2Keyboard : public QObject
{
    Q_OBJECT

private slots:
    void folderTargetsTakeTheLongestRegisteredPrefix_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("target");
        QTest::newRow("P") << "P" << "root P";
        QTest::newRow("P/Sub, registered too") << "P/Sub" << "root P/Sub";
        QTest::newRow("P/Sub/Day1") << "P/Sub/Day1" << "subfolder of P/Sub";
        QTest::newRow("P/Day1") << "P/Day1" << "subfolder of P";
        QTest::newRow("P followed by more letters") << "PX" << "none";
        QTest::newRow("P/SubX beside P/Sub") << "P/SubX" << "subfolder of P";
        QTest::newRow("outside") << "Q/Day1" << "none";
    }
    void folderTargetsTakeTheLongestRegisteredPrefix()
    {
        QFETCH(QString, url);
        QFETCH(QString, target);
        Page2PartRig<Page2RegisteredParts> rig;
        const QString base = rig.env.root() + "/";
        const MediaFolder p = folderAt(base + "P");
        const MediaFolder sub = folderAt(base + "P/Sub");
        rig.folders.list = {p, sub};
        Page2RegisteredParts &parts = rig.make();
        const QHash<QUuid, QString> names{{p.id, "P"}, {sub.id, "P/Sub"}};
        QCOMPARE(describe(parts.registered.folderTarget(base + url), names), target);
    }

    void aSelectedFileHasNoFolderTarget()
    {
        Tree tree;
        tree.model().selection().setSelectedFolderURL(tree.r);
        QVERIFY(tree.model().expansion().selectedFolderTarget().has_value());
        tree.model().selection().setSelectedFileURL(tree.r + "/top.mov");
        QVERIFY(!tree.model().expansion().selectedFolderTarget().has_value());
        QVERIFY(!tree.model().expansion().isSelectedFolderExpanded());
    }

    void rightAndLeftMoveBetweenRowsOrToggleThem_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("focusAfter");
        QTest::addColumn<QStringList>("expandedAfter");
        QTest::newRow("right on an expanded folder") << "Day1" << true << "Day1/a.mov" << QStringList{"Day1"};
        QTest::newRow("right on a collapsed folder") << "Day2" << true << "Day2" << QStringList{"Day1", "Day2"};
        QTest::newRow("right on a file") << "Day1/a.mov" << true << "Day1/a.mov" << QStringList{"Day1"};
        QTest::newRow("left on a file") << "Day1/b.mov" << false << "Day1" << QStringList{"Day1"};
        QTest::newRow("left on an expanded folder") << "Day1" << false << "Day1" << QStringList{};
        QTest::newRow("left on a collapsed folder") << "Day2" << false << "" << QStringList{"Day1"};
    }
    void rightAndLeftMoveBetweenRowsOrToggleThem()
    {
        QFETCH(QString, focused);
        QFETCH(bool, right);
        QFETCH(QString, focusAfter);
        QFETCH(QStringList, expandedAfter);
        Tree tree;
        Page2ViewModel &model = tree.model();
        model.rows().folderListNavigator().select(tree.r + "/" + focused);
        QVERIFY(model.keyboard().routeArrowKey(right ? ArrowDirection::right : ArrowDirection::left, false));
        const QString expectedFocus = focusAfter.isEmpty() ? tree.r : tree.r + "/" + focusAfter;
        QCOMPARE(model.rows().folderListNavigator().focusedId(), std::optional<QString>(expectedFocus));
        QSet<QString> expanded;
        for (const QString &path : std::as_const(expandedAfter))
            expanded.insert(tree.r + "/" + path);
        QCOMPARE(tree.rig.folders.expandedPaths, expanded);
    }

    void wholeTreeCommandsNeedAFullyLoadedRoot_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::newRow("loaded") << true;
        QTest::newRow("still loading") << false;
    }
    void wholeTreeCommandsNeedAFullyLoadedRoot()
    {
        QFETCH(bool, loaded);
        Tree tree(false);
        tree.rig.folders.list[0].isFullyLoaded = loaded;
        tree.model().stateSync().syncStateFromRegistry();
        tree.model().rows().folderListNavigator().select(tree.r);
        tree.model().expansion().expandFocusedRow(true);
        tree.model().expansion().toggleRootFolderTree(tree.root.id);
        using Writes = QList<std::pair<QUuid, bool>>;
        const Writes expected = loaded ? Writes{{tree.root.id, true}, {tree.root.id, false}} : Writes{};
        QCOMPARE(tree.rig.folders.treeExpansions, expected);
    }

    void aLoadingRootCannotTakeTheFocus()
    {
        Tree tree(false);
        const QString other = tree.rig.env.root() + "/n";
        MediaFolder loading = folderAt(other);
        loading.isFullyLoaded = false;
        tree.rig.folders.list.append(loading);
        tree.model().stateSync().syncStateFromRegistry();
        KeyboardListNavigator<QString> &navigator = tree.model().rows().folderListNavigator();
        QVERIFY(navigator.isSelectable);
        QVERIFY(!navigator.isSelectable(other));
        QVERIFY(navigator.isSelectable(tree.r));
        QVERIFY(navigator.isSelectable(other + "/Day1"));
    }

    void arrowKeysRouteBySectionDirectionAndShift_data()
    {
        QTest::addColumn<QString>("setup"); // empty, rows, folder, matches, inMatches
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<bool>("inMatchesAfter");
        const int up = int(ArrowDirection::up), down = int(ArrowDirection::down), left = int(ArrowDirection::left),
                  right = int(ArrowDirection::right);
        QTest::newRow("list up without rows") << "empty" << up << false << false << false;
        QTest::newRow("list down without rows") << "empty" << down << false << false << false;
        QTest::newRow("list up") << "rows" << up << false << true << false;
        QTest::newRow("list down") << "rows" << down << false << true << false;
        QTest::newRow("list left") << "rows" << left << false << true << false;
        QTest::newRow("list right") << "rows" << right << false << true << false;
        QTest::newRow("list shift up") << "matches" << up << true << false << false;
        QTest::newRow("list shift down") << "matches" << down << true << false << false;
        QTest::newRow("list shift left") << "matches" << left << true << false << false;
        QTest::newRow("list shift right, no folder") << "rows" << right << true << false << false;
        QTest::newRow("list shift right, no matches") << "folder" << right << true << false << false;
        QTest::newRow("list shift right, matches") << "matches" << right << true << true << true;
        QTest::newRow("matches up") << "inMatches" << up << false << true << true;
        QTest::newRow("matches shift down") << "inMatches" << down << true << true << true;
        QTest::newRow("matches right") << "inMatches" << right << false << true << true;
        QTest::newRow("matches shift right") << "inMatches" << right << true << true << true;
        QTest::newRow("matches left") << "inMatches" << left << false << true << false;
        QTest::newRow("matches shift left") << "inMatches" << left << true << true << false;
    }
    void arrowKeysRouteBySectionDirectionAndShift()
    {
        QFETCH(QString, setup);
        QFETCH(int, direction);
        QFETCH(bool, shift);
        QFETCH(bool, consumed);
        QFETCH(bool, inMatchesAfter);
        std::optional<Tree> tree;
        Page2Rig empty;
        Page2ViewModel *model = nullptr;
        if (setup == "empty") {
            model = &empty.make();
        } else {
            tree.emplace();
            model = &tree->model();
            if (setup == "folder")
                model->selection().setSelectedFolderURL(tree->r);
            if (setup == "matches" || setup == "inMatches")
                tree->showMatches();
            if (setup == "inMatches")
                QVERIFY(model->keyboard().routeArrowKey(ArrowDirection::right, true));
        }
        QCOMPARE(model->keyboard().routeArrowKey(ArrowDirection(direction), shift), consumed);
        QCOMPARE(model->libraryMatches().activeSection() == Page2Section::libraryMatches, inMatchesAfter);
        if (setup == "matches" && consumed) {
            // The first library opens on its first file, which is previewed.
            QCOMPARE(model->libraryMatches().expandedLibraryId(), std::optional<QUuid>(tree->first.id));
            QCOMPARE(model->libraryMatches().analysisNavigator().focusedId(),
                     std::optional<QUuid>(tree->first.matchedFiles[0].id));
            QCOMPARE(model->selection().selectedFileURL(),
                     std::optional<QString>(tree->first.matchedFiles[0].filePath));
            QCOMPARE(model->selection().selectedFolderURL(), std::optional<QString>(tree->r + "/Day1"));
        }
    }

    void theMatchPaneMovesInsideTheOpenLibraryAndJumpsBetweenThem()
    {
        Tree tree;
        tree.showMatches();
        Page2ViewModel &model = tree.model();
        QVERIFY(model.keyboard().routeArrowKey(ArrowDirection::right, true));
        const QList<QUuid> a = model.libraryMatches().libraryIdToFileIds().value(tree.first.id);
        const QList<QUuid> b = model.libraryMatches().libraryIdToFileIds().value(tree.second.id);
        model.keyboard().routeArrowKey(ArrowDirection::up, false); // the first file stays
        QCOMPARE(model.libraryMatches().analysisNavigator().focusedId(), std::optional<QUuid>(a[0]));
        model.keyboard().routeArrowKey(ArrowDirection::down, false);
        model.keyboard().routeArrowKey(ArrowDirection::down, false); // the last file stays
        QCOMPARE(model.libraryMatches().analysisNavigator().focusedId(), std::optional<QUuid>(a[1]));
        model.keyboard().routeArrowKey(ArrowDirection::down, true);
        QCOMPARE(model.libraryMatches().expandedLibraryId(), std::optional<QUuid>(tree.second.id));
        QCOMPARE(model.libraryMatches().analysisNavigator().focusedId(), std::optional<QUuid>(b[0]));
        model.keyboard().routeArrowKey(ArrowDirection::down, true); // the last library stays
        QCOMPARE(model.libraryMatches().expandedLibraryId(), std::optional<QUuid>(tree.second.id));
        // A focus in another library starts the open one from its first file.
        model.libraryMatches().analysisNavigator().select(a[1]);
        model.keyboard().routeArrowKey(ArrowDirection::down, false);
        QCOMPARE(model.libraryMatches().analysisNavigator().focusedId(), std::optional<QUuid>(b[0]));
        model.libraryMatches().toggleLibraryExpansion(tree.second.id);
        QVERIFY(!model.libraryMatches().expandedLibraryId().has_value());
        model.libraryMatches().toggleLibraryExpansion(tree.first.id);
        QCOMPARE(model.libraryMatches().expandedLibraryId(), std::optional<QUuid>(tree.first.id));
    }

    void movingThroughFilesSelectsEachButPreviewsOnlyWhereTheFocusRests()
    {
        Tree tree;
        Page2ViewModel &model = tree.model();
        model.rows().folderListNavigator().select(tree.r + "/Day1");
        QSignalSpy media(&model.selection(), &Page2Selection::selectedMediaFileChanged);
        model.keyboard().routeArrowKey(ArrowDirection::down, false);
        drainEvents(); // the immediate callback is posted
        QCOMPARE(model.selection().selectedFileURL(), std::optional<QString>(tree.r + "/Day1/a.mov"));
        model.keyboard().routeArrowKey(ArrowDirection::down, false);
        drainEvents();
        QCOMPARE(model.selection().selectedFileURL(), std::optional<QString>(tree.r + "/Day1/b.mov"));
        QVERIFY(!model.selection().selectedFolderURL().has_value());
        QCOMPARE(media.size(), 0);
        model.rows().folderListNavigator().endNavigation();
        tree.rig.clock.advance(500ms);
        QVERIFY(model.selection().selectedMediaFile().has_value());
        QCOMPARE(model.selection().selectedMediaFile()->url, tree.r + "/Day1/b.mov");
        QCOMPARE(model.selection().cachedFCPMediaFile()->url, tree.r + "/Day1/b.mov");
        QVERIFY(!model.selection().cachedFCPMediaFile()->isSymlink);
    }

    // A sync's rebuild while the arrow keys move through the list, at each
    // moment of the step: the row the keys stopped on is still analysed.
    void aStepOfTheKeysSettlesThroughARebuild_data()
    {
        QTest::addColumn<QString>("rebuild");
        QTest::newRow("none") << "";
        QTest::newRow("while the key is held") << "held";
        QTest::newRow("after the key's release, before the settle") << "released";
        // The focus has moved, the selection not yet: its immediate
        // callback still waits for the next turn.
        QTest::newRow("pressed, before the immediate select") << "pressed";
        QTest::newRow("released, before the immediate select") << "pressed and released";
    }
    void aStepOfTheKeysSettlesThroughARebuild()
    {
        QFETCH(QString, rebuild);
        Tree tree;
        Page2ViewModel &model = tree.model();
        KeyboardListNavigator<QString> &navigator = model.rows().folderListNavigator();
        navigator.select(tree.r + "/Day1");
        if (rebuild.startsWith(u"pressed")) // Day1 chosen as a click chooses it
            model.analysis().selectFolder(tree.r + "/Day1");
        model.keyboard().routeArrowKey(ArrowDirection::down, false);
        if (rebuild == u"pressed and released")
            navigator.endNavigation();
        if (rebuild.startsWith(u"pressed"))
            model.stateSync().syncStateFromRegistry();
        drainEvents(); // the immediate callback is posted
        QCOMPARE(model.selection().selectedFileURL(), std::optional<QString>(tree.r + "/Day1/a.mov"));
        if (rebuild == u"held")
            model.stateSync().syncStateFromRegistry();
        navigator.endNavigation();
        if (rebuild == u"released")
            model.stateSync().syncStateFromRegistry();
        QCOMPARE(navigator.focusedId(), std::optional<QString>(tree.r + "/Day1/a.mov"));
        QSignalSpy analysed(&model.analysis(), &Page2SelectionAnalysis::fileAnalysisFinished);
        tree.rig.clock.advance(500ms);
        QVERIFY(model.selection().selectedMediaFile().has_value());
        QCOMPARE(model.selection().selectedMediaFile()->url, tree.r + "/Day1/a.mov");
        QCOMPARE(model.selection().cachedFCPMediaFile()->url, tree.r + "/Day1/a.mov");
        QVERIFY(reached(analysed, 1));
        QCOMPARE(analysed.first().first().toString(), tree.r + "/Day1/a.mov");
    }

    void theOfflinePreviewIsHidden()
    {
        Tree tree;
        Page2ViewModel &model = tree.model();
        model.selection().setSelectedFileURL(tree.r + "/top.mov");
        model.selection().setCachedFCPMediaFile(Page2Files::provisionalPreview(fileAt(tree.r + "/top.mov")));
        QVERIFY(model.selection().previewMediaFile().has_value());
        QVERIFY(model.handleSpaceKey());
        tree.rig.folders.list[0].isOffline = true;
        model.stateSync().syncStateFromRegistry();
        QVERIFY(!model.selection().previewMediaFile().has_value());
        QVERIFY(!model.handleSpaceKey());
    }
};

QTEST_GUILESS_MAIN(TestPage2Keyboard)
#include "tst_page2keyboard.moc"
