// The folder list rows and their orders.
#include "page2/Page2PartRigs.h"
#include "pages/mediafolders/Page2Files.h"
#include "pages/mediafolders/Page2FolderOrder.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2Refresh.h"
#include "pages/mediafolders/Page2Restore.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2StateSync.h"

#include <QTest>

using namespace rc;
using namespace rc::test;

class TestPage2Rows : public QObject
{
    Q_OBJECT

private:
    // What a row shows, as text: its place, marks and what it carries.
    static QStringList describe(const QList<FolderListItem> &rows)
    {
        QStringList lines;
        for (const FolderListItem &row : rows) {
            QString shown;
            if (const MediaFolder *folder = row.folder())
                shown = QStringLiteral("folder offline=%1").arg(folder->isOffline);
            else if (const MediaSubfolder *subfolder = row.subfolder())
                shown = QStringLiteral("subfolder ") + subfolder->name;
            else if (const MediaFile *file = row.file())
                shown = QStringLiteral("file ") + file->name;
            lines.append(QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                             .arg(row.id)
                             .arg(row.depth)
                             .arg(int(row.kind))
                             .arg(row.isUsed)
                             .arg(row.isReusable)
                             .arg(row.driveName.value_or(QStringLiteral("-")),
                                  row.volumeRootIcon.value_or(QStringLiteral("-")), shown));
        }
        return lines;
    }

private slots:
    void anExpandedTreeGivesPreorderRowsAndTheirMaps()
    {
        Page2PartRig<Page2RowParts> rig;
        const QString r = rig.env.root() + QStringLiteral("/m");
        MediaFolder root = folderAt(r, {fileAt(r + "/r1.mov")},
                                    {subfolderAt(r + "/A", {fileAt(r + "/A/a1.mov")}),
                                     subfolderAt(r + "/B", {fileAt(r + "/B/b1.mov")})});
        rig.folders.list = {root};
        rig.folders.expandedIds = {root.id};
        rig.folders.expandedPaths = {r + "/A"};
        Page2RowParts &parts = rig.make();

        QCOMPARE(rig.rowIds(), (QStringList{r, r + "/A", r + "/A/a1.mov", r + "/B", r + "/r1.mov"}));
        QCOMPARE(rig.rowDepths(), (QList<int>{0, 1, 2, 1, 1}));
        QCOMPARE(parts.rows.firstChildURLMap().value(r), r + "/A");
        QCOMPARE(parts.rows.firstChildURLMap().value(r + "/A"), r + "/A/a1.mov");
        QVERIFY(!parts.rows.firstChildURLMap().contains(r + "/B")); // collapsed
        QCOMPARE(parts.rows.parentURLMap().value(r + "/A"), r);
        QCOMPARE(parts.rows.parentURLMap().value(r + "/B"), r);
        QCOMPARE(parts.rows.parentURLMap().value(r + "/r1.mov"), r);
        QCOMPARE(parts.rows.parentURLMap().value(r + "/A/a1.mov"), r + "/A");
        QVERIFY(!parts.rows.parentURLMap().contains(r));
        QCOMPARE(parts.rows.isFolderExpandedMap().value(r), true);
        QCOMPARE(parts.rows.isFolderExpandedMap().value(r + "/B"), false);
        QCOMPARE(QSet<QString>(parts.rows.navigatorFileMap().keyBegin(), parts.rows.navigatorFileMap().keyEnd()),
                 (QSet<QString>{r + "/A/a1.mov", r + "/r1.mov"}));
        QCOMPARE(rig.row(r + "/A/a1.mov").parentFolderId, root.id);
        QCOMPARE(rig.row(r + "/A/a1.mov").driveName, std::optional<QString>(QStringLiteral("Drive")));
        QCOMPARE(rig.row(r).driveName, std::nullopt);
        QCOMPARE(parts.rows.folderListNavigator().items(), rig.rowIds());
    }

    // The maps follow the rows of the last rebuild, whether or not they were
    // read after the one before.
    void theMapsFollowTheRowsAfterAnotherRebuild_data()
    {
        QTest::addColumn<bool>("readBetween");
        QTest::newRow("read after each rebuild") << true;
        QTest::newRow("read after the last only") << false;
    }
    void theMapsFollowTheRowsAfterAnotherRebuild()
    {
        QFETCH(bool, readBetween);
        Page2PartRig<Page2RowParts> rig;
        const QString r = rig.env.root() + QStringLiteral("/m");
        MediaFolder root =
            folderAt(r, {fileAt(r + "/r1.mov")},
                     {subfolderAt(r + "/A", {fileAt(r + "/A/a1.mov")},
                                  {subfolderAt(r + "/A/C", {fileAt(r + "/A/C/c1.mov")})}),
                      subfolderAt(r + "/A 2", {fileAt(r + "/A 2/d1.mov")})});
        rig.folders.list = {root};
        rig.folders.expandedIds = {root.id};
        rig.folders.expandedPaths = {r + "/A", r + "/A/C"};
        Page2RowParts &parts = rig.make();
        QCOMPARE(rig.rowIds(), (QStringList{r, r + "/A", r + "/A/C", r + "/A/C/c1.mov", r + "/A/a1.mov", r + "/A 2",
                                            r + "/r1.mov"}));
        if (readBetween) {
            // A folder's own files come after its subfolder's contents.
            QCOMPARE(parts.rows.parentURLMap().value(r + "/A/a1.mov"), r + "/A");
            QCOMPARE(parts.rows.parentURLMap().value(r + "/A/C/c1.mov"), r + "/A/C");
            QCOMPARE(parts.rows.firstChildURLMap().value(r + "/A"), r + "/A/C");
            QVERIFY(parts.rows.navigatorFileMap().contains(r + "/A/C/c1.mov"));
        }

        rig.folders.expandedPaths = {r + "/A 2"};
        parts.rows.rebuildFlatDisplayItems();
        QCOMPARE(rig.rowIds(), (QStringList{r, r + "/A", r + "/A 2", r + "/A 2/d1.mov", r + "/r1.mov"}));
        QCOMPARE(QSet<QString>(parts.rows.navigatorFileMap().keyBegin(), parts.rows.navigatorFileMap().keyEnd()),
                 (QSet<QString>{r + "/A 2/d1.mov", r + "/r1.mov"}));
        QCOMPARE(parts.rows.navigatorFileMap().value(r + "/A 2/d1.mov").url, r + "/A 2/d1.mov");
        QCOMPARE(QSet<QString>(parts.rows.parentURLMap().keyBegin(), parts.rows.parentURLMap().keyEnd()),
                 (QSet<QString>{r + "/A", r + "/A 2", r + "/A 2/d1.mov", r + "/r1.mov"}));
        QCOMPARE(parts.rows.parentURLMap().value(r + "/A 2/d1.mov"), r + "/A 2");
        QCOMPARE(parts.rows.parentURLMap().value(r + "/r1.mov"), r);
        QVERIFY(!parts.rows.firstChildURLMap().contains(r + "/A"));
        QCOMPARE(parts.rows.firstChildURLMap().value(r + "/A 2"), r + "/A 2/d1.mov");
        QCOMPARE(parts.rows.firstChildURLMap().value(r), r + "/A");
        QCOMPARE(parts.rows.firstChildURLMap().size(), 2);
        QCOMPARE(parts.rows.isFolderExpandedMap().value(r + "/A"), false);
        QCOMPARE(parts.rows.isFolderExpandedMap().value(r + "/A 2"), true);
        QVERIFY(!parts.rows.isFolderExpandedMap().contains(r + "/A/C"));
    }

    void collapsedLoadingAndEmptyFoldersShowNoChildren_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<bool>("fullyLoaded");
        QTest::addColumn<bool>("emptySubfolder");
        QTest::addColumn<QStringList>("relativeRows");
        QTest::newRow("collapsed root") << false << true << false << QStringList{""};
        QTest::newRow("expanded, still loading") << true << false << false << QStringList{""};
        QTest::newRow("expanded, loaded") << true << true << false << QStringList{"", "/S", "/x.mov"};
        QTest::newRow("expanded, subfolder without files") << true << true << true << QStringList{"", "/x.mov"};
    }
    void collapsedLoadingAndEmptyFoldersShowNoChildren()
    {
        QFETCH(bool, expanded);
        QFETCH(bool, fullyLoaded);
        QFETCH(bool, emptySubfolder);
        QFETCH(QStringList, relativeRows);
        Page2PartRig<Page2RowParts> rig;
        const QString r = rig.env.root() + QStringLiteral("/m");
        MediaFolder root =
            folderAt(r, {fileAt(r + "/x.mov")},
                     {emptySubfolder ? subfolderAt(r + "/S") : subfolderAt(r + "/S", {fileAt(r + "/S/s.mov")})});
        root.isFullyLoaded = fullyLoaded;
        rig.folders.list = {root};
        if (expanded)
            rig.folders.expandedIds = {root.id};
        rig.folders.expandedPaths = {r + "/S"};
        Page2RowParts &parts = rig.make();
        QStringList expected;
        for (const QString &relative : relativeRows)
            expected.append(r + relative);
        if (emptySubfolder || relativeRows.size() == 1)
            QCOMPARE(rig.rowIds(), expected);
        else
            QCOMPARE(rig.rowIds(), (QStringList{r, r + "/S", r + "/S/s.mov", r + "/x.mov"}));
        QCOMPARE(parts.rows.isFolderExpandedMap().value(r), expanded && fullyLoaded);
        if (relativeRows.size() == 1) {
            QVERIFY(parts.rows.parentURLMap().isEmpty());
            QVERIFY(parts.rows.firstChildURLMap().isEmpty());
            QVERIFY(parts.rows.navigatorFileMap().isEmpty());
        }
    }

    void aWholeVolumeGetsItsIconAndTheMountedLocalityCorrectsTheRegistry()
    {
        Page2PartRig<Page2RowParts> rig;
        const QString volume = rig.env.makeVolume(QStringLiteral("Media"));
        MediaFolder whole = folderAt(volume);
        MediaFolder inside = folderAt(volume + QStringLiteral("/Shoot"));
        whole.isLocalVolume = true;
        inside.isLocalVolume = true;
        rig.folders.list = {whole, inside};
        rig.volumes = {{volume, QStringLiteral("Media"), false, false}};
        rig.make();
        QCOMPARE(rig.row(volume).volumeRootIcon, std::optional<QString>(QStringLiteral("network")));
        QCOMPARE(rig.row(volume + QStringLiteral("/Shoot")).volumeRootIcon, std::nullopt);
        drainEvents(); // the correction runs after the rebuild
        QVERIFY(!rig.folders.localFlagCorrections.isEmpty());
        QCOMPARE(rig.folders.localFlagCorrections.last(), (QHash<QUuid, bool>{{whole.id, false}}));
    }

    void noWholeVolumeReadsNoVolumeList()
    {
        Page2PartRig<Page2RowParts> rig;
        rig.folders.list = {folderAt(rig.env.root() + QStringLiteral("/m"))};
        int reads = 0;
        rig.volumes = {};
        rig.make();
        Page2RowParts other(rig, [&] {
            ++reads;
            return QList<FCPQuickScanService::VolumeInfo>{};
        });
        QCOMPARE(reads, 0);
        QCOMPARE(rig.row(rig.env.root() + QStringLiteral("/m")).volumeRootIcon, std::nullopt);
    }

    void aCollapseHidesTheSelectedFileAndTheExpansionRestoresIt()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + QStringLiteral("/m");
        const MediaFile a1 = fileAt(r + "/A/a1.mov");
        MediaFolder root = folderAt(r, {}, {subfolderAt(r + "/A", {a1})});
        rig.folders.list = {root};
        rig.folders.expandedIds = {root.id};
        rig.folders.expandedPaths = {r + "/A"};
        Page2ViewModel &model = rig.make();
        FolderAnalysisResult shown;
        shown.totalFiles = 7;
        model.selection().setSelectedFileURL(a1.url);
        model.selection().setSelectedMediaFile(a1);
        model.selection().setAnalysisResult(shown);

        rig.folders.expandedPaths.clear();
        model.rows().rebuildFlatDisplayItems();
        QCOMPARE(model.selection().selectedFileURL(), std::nullopt);
        QCOMPARE(model.selection().analysisResult().totalFiles, 0);
        QVERIFY(model.selection().collapsedHiddenFileSelection().has_value());

        rig.folders.expandedPaths = {r + "/A"};
        model.rows().rebuildFlatDisplayItems();
        QCOMPARE(model.selection().selectedFileURL(), std::optional<QString>(a1.url));
        QCOMPARE(model.selection().selectedMediaFile()->id, a1.id);
        QCOMPARE(model.selection().analysisResult().totalFiles, 7);
        QVERIFY(!model.selection().collapsedHiddenFileSelection().has_value());
    }

    void aHiddenSubfolderSelectionIsClearedWithoutSnapshot()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + QStringLiteral("/m");
        MediaFolder root = folderAt(r, {}, {subfolderAt(r + "/A", {fileAt(r + "/A/a1.mov")})});
        rig.folders.list = {root};
        rig.folders.expandedIds = {root.id};
        Page2ViewModel &model = rig.make();
        model.selection().setSelectedFolderURL(r + "/A");
        rig.folders.expandedIds.clear();
        model.rows().rebuildFlatDisplayItems();
        QCOMPARE(model.selection().selectedFolderURL(), std::nullopt);
        QVERIFY(!model.selection().collapsedHiddenFileSelection().has_value());
    }

    // A choice made while a sync or the restore that started before it is
    // still running, then that sync's rebuild: only a row the rebuild takes
    // away hides the choice.
    void aChoiceMadeDuringASyncSurvivesItsRebuild_data()
    {
        QTest::addColumn<QString>("rebuild");
        QTest::addColumn<bool>("matchedFile"); // else the file of the folder list
        QTest::addColumn<bool>("rowListed");   // the file's folder shows its rows
        QTest::addColumn<bool>("collapses");   // the rebuild's registry collapses them
        QTest::addColumn<bool>("survives");
        QTest::newRow("a matched file of a collapsed folder, a state sync")
            << "state" << true << false << false << true;
        QTest::newRow("a matched file of a collapsed folder, the restore")
            << "restore" << true << false << false << true;
        QTest::newRow("a matched file of a collapsed folder, a usage sync")
            << "usage" << true << false << false << true;
        QTest::newRow("a file without a row, a state sync") << "state" << false << false << false << true;
        QTest::newRow("a listed file, a state sync") << "state" << false << true << false << true;
        QTest::newRow("a listed file, a state sync that collapses it") << "state" << false << true << true << false;
        QTest::newRow("a listed matched file, the restore collapsing it")
            << "restore" << true << true << true << false;
    }
    void aChoiceMadeDuringASyncSurvivesItsRebuild()
    {
        QFETCH(QString, rebuild);
        QFETCH(bool, matchedFile);
        QFETCH(bool, rowListed);
        QFETCH(bool, collapses);
        QFETCH(bool, survives);
        using namespace std::chrono_literals;
        Page2Rig rig;
        const QString r = rig.env.root() + QStringLiteral("/m");
        const MediaFile a1 = fileAt(r + "/A/a1.mov");
        const MediaFolder root = folderAt(r, {}, {subfolderAt(r + "/A", {a1})});
        rig.folders.list = {root};
        if (rowListed) {
            rig.folders.expandedIds = {root.id};
            rig.folders.expandedPaths = {r + "/A"};
        }
        if (rebuild == u"restore") {
            rig.folders.structureRestored = false;
            rig.folders.holdRestore = true;
        }
        Page2ViewModel &model = rig.make();
        QSignalSpy restored(&model.restore(), &Page2Restore::restoreOrPreloadFinished);

        // The folder is chosen and shows the library that uses its file.
        MatchedFile matched;
        matched.id = QUuid::createUuid();
        matched.filePath = a1.url;
        matched.fileName = a1.name;
        matched.sizeBytes = a1.sizeBytes;
        LibraryMatch library;
        library.id = QUuid::createUuid();
        library.libraryName = QStringLiteral("L");
        library.matchedFiles = {matched};
        FolderAnalysisResult shown;
        shown.totalFiles = 1;
        shown.usedFiles = 1;
        shown.libraryMatches = {library};
        model.selection().setSelectedFolderURL(r);
        model.selection().setAnalysisResult(shown);
        model.selection().rebuildLibraryMatchMaps();

        // The work starts and waits: the restore for the registry, a
        // coalesced sync in its pause after a first pass.
        if (rebuild == u"restore") {
            QCoro::waitFor(model.restore().page2OnAppear());
            QVERIFY(model.restore().isRestoreOrPreloadRunning());
        } else if (rebuild == u"state") {
            ++rig.folders.revision;
            model.stateSync().requestStateSync();
            QVERIFY(model.stateSync().isCoalescedStateSyncRunning());
        } else {
            rig.usage.version = 5;
            model.stateSync().requestUsageSync();
            QVERIFY(model.stateSync().isCoalescedUsageSyncRunning());
        }

        if (matchedFile)
            model.files().selectMatchedFile(matched);
        else
            model.files().selectFile(a1);
        QCOMPARE(model.selection().selectedFileURL(), std::optional<QString>(a1.url));

        // What the work finds when it goes on, and its rebuild.
        if (collapses) {
            rig.folders.expandedIds.clear();
            rig.folders.expandedPaths.clear();
        }
        QSignalSpy rows(&model.rows(), &Page2Rows::rowsRebuilt);
        if (rebuild == u"restore") {
            rig.folders.releaseRestore();
            QVERIFY(reached(restored, 1));
        } else if (rebuild == u"state") {
            ++rig.folders.revision;
            model.stateSync().requestStateSync();
            drainEvents();
            rig.clock.advance(350ms);
            drainEvents();
            QCOMPARE(model.stateSync().lastSyncedManagerStateRevision(), rig.folders.revision);
        } else {
            rig.usage.version = 6;
            model.stateSync().requestUsageSync();
            drainEvents();
            rig.clock.advance(400ms);
            drainEvents();
            QCOMPARE(model.usageMarks().cacheVersion(), 6);
        }
        QVERIFY(!rows.isEmpty());

        const std::optional<QString> folder = matchedFile ? std::optional<QString>(r) : std::nullopt;
        if (survives) {
            QCOMPARE(model.selection().selectedFileURL(), std::optional<QString>(a1.url));
            QCOMPARE(model.selection().selectedFolderURL(), folder);
            QVERIFY(model.selection().cachedFCPMediaFile().has_value());
            QCOMPARE(model.selection().cachedFCPMediaFile()->url, a1.url);
            QVERIFY(!model.selection().collapsedHiddenFileSelection().has_value());
        } else {
            QCOMPARE(model.selection().selectedFileURL(), std::nullopt);
            QCOMPARE(model.selection().selectedFolderURL(), std::nullopt);
            QVERIFY(model.selection().collapsedHiddenFileSelection().has_value());
            QCOMPARE(model.selection().collapsedHiddenFileSelection()->fileURL, a1.url);
        }
    }

    void theFocusReturnsToTheSelectedRow()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + QStringLiteral("/m");
        MediaFolder root = folderAt(r, {fileAt(r + "/a.mov"), fileAt(r + "/b.mov")});
        rig.folders.list = {root};
        rig.folders.expandedIds = {root.id};
        Page2ViewModel &model = rig.make();
        model.selection().setSelectedFileURL(r + "/b.mov");
        model.rows().folderListNavigator().select(r);
        model.rows().rebuildFlatDisplayItems();
        QCOMPARE(model.rows().folderListNavigator().focusedId(), std::optional<QString>(r + "/b.mov"));
        model.selection().setSelectedFileURL(std::nullopt);
        model.selection().setSelectedFolderURL(r);
        model.rows().folderListNavigator().select(r + "/a.mov");
        model.rows().rebuildFlatDisplayItems();
        QCOMPARE(model.rows().folderListNavigator().focusedId(), std::optional<QString>(r));
    }

    void usageMarksFollowTheUsageState()
    {
        Page2PartRig<Page2RowParts> rig;
        const QString r = rig.env.root() + QStringLiteral("/m");
        MediaFolder root = folderAt(r, {fileAt(r + "/used.mov"), fileAt(r + "/spare.mov")},
                                    {subfolderAt(r + "/S", {fileAt(r + "/S/x.mov")}),
                                     subfolderAt(r + "/T", {fileAt(r + "/T/y.mov")})});
        rig.folders.list = {root};
        rig.folders.expandedIds = {root.id};
        rig.usage.keysBuilt = false;
        rig.usage.used = {r + "/used.mov"};
        rig.usage.reusable = {r + "/spare.mov"};
        rig.usage.reusableFolders = {r + "/S"};
        rig.make();
        // Not yet known: no used mark.
        QCOMPARE(rig.row(r + "/used.mov").isUsed, false);
        QCOMPARE(rig.row(r + "/spare.mov").isReusable, true);

        rig.usage.keysBuilt = true;
        rig.parts->rows.rebuildFlatDisplayItems();
        QCOMPARE(rig.row(r + "/used.mov").isUsed, true);
        QCOMPARE(rig.row(r + "/used.mov").isReusable, false);
        QCOMPARE(rig.row(r + "/spare.mov").isUsed, false);
        QCOMPARE(rig.row(r + "/S").isUsed, true); // a reusable file below it
        QCOMPARE(rig.row(r + "/T").isUsed, false);
        QCOMPARE(rig.row(r).isUsed, false);

        // Within one cache version each file is asked once.
        const int lookups = rig.usage.usedLookups;
        rig.parts->rows.rebuildFlatDisplayItems();
        QCOMPARE(rig.usage.usedLookups, lookups);
    }

    // A rebuild keeps the rows of a root whose folder, expansion, marks and
    // order are unchanged; whatever changed, the rows are the ones a model
    // made afresh over the same state would show.
    void keptRowsEqualRowsMadeAfresh_data()
    {
        QTest::addColumn<QString>("change");
        for (const char *change :
             {"nothing", "file renamed with equal counts", "file renamed in the sibling with the shared prefix",
              "subfolder expanded", "subfolder below a collapsed one expanded", "root collapsed",
              "usage version with a newly used file", "usage keys built", "root went offline",
              "volume renamed", "sort direction", "roots reordered"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void keptRowsEqualRowsMadeAfresh()
    {
        QFETCH(QString, change);
        Page2Rig rig;
        const QString e = rig.env.root() + QStringLiteral("/Event");
        const QString e2 = rig.env.root() + QStringLiteral("/Event 2");
        auto tree = [](const QString &r) {
            return folderAt(r, {fileAt(r + "/r1.mov"), fileAt(r + "/r2.mov")},
                            {subfolderAt(r + "/A", {fileAt(r + "/A/a1.mov"), fileAt(r + "/A/a2.jpg", MediaKind::image)},
                                         {subfolderAt(r + "/A/Deep", {fileAt(r + "/A/Deep/d1.mov")})}),
                             subfolderAt(r + "/B", {fileAt(r + "/B/b1.mov")})});
        };
        rig.folders.list = {tree(e), tree(e2)};
        rig.folders.expandedIds = {rig.folders.list[0].id, rig.folders.list[1].id};
        rig.folders.expandedPaths = {e + "/B", e2 + "/B"};
        rig.usage.used = {e + "/r1.mov", e2 + "/B/b1.mov"};
        rig.usage.reusable = {e + "/A/a1.mov"};
        rig.usage.keysBuilt = change != "usage keys built";
        // By name: the dates of the roots arrive from the pool at their own time.
        rig.preferences.setMediaFolderSortField(LibrarySortField::name);
        Page2ViewModel &model = rig.make();
        model.rows().rebuildFlatDisplayItems();
        const QList<FolderListItem> before = model.rows().flatDisplayItems();
        QSignalSpy published(&model.rows(), &Page2Rows::flatDisplayItemsChanged);

        auto renameFirstFile = [](MediaFolder &folder) {
            MediaFile &file = folder.subfolders[1].files[0];
            file.name = QStringLiteral("b9.mov");
            file.url = file.url.section(u'/', 0, -2) + QStringLiteral("/b9.mov");
        };
        if (change == "file renamed with equal counts")
            renameFirstFile(rig.folders.list[0]);
        else if (change == "file renamed in the sibling with the shared prefix")
            renameFirstFile(rig.folders.list[1]);
        else if (change == "subfolder expanded")
            rig.folders.expandedPaths.insert(e + "/A");
        else if (change == "subfolder below a collapsed one expanded")
            rig.folders.expandedPaths.insert(e + "/A/Deep");
        else if (change == "root collapsed")
            rig.folders.expandedIds.remove(rig.folders.list[1].id);
        else if (change == "usage version with a newly used file") {
            rig.usage.used.insert(e2 + "/r2.mov");
            ++rig.usage.version;
        } else if (change == "usage keys built")
            rig.usage.keysBuilt = true;
        else if (change == "root went offline")
            rig.folders.list[0].isOffline = true;
        else if (change == "volume renamed") {
            rig.folders.list[1].lastKnownVolumeName = QStringLiteral("Other");
            rig.folders.list[1].isOffline = true;
        }
        else if (change == "sort direction")
            rig.preferences.setMediaFolderSortDirection(LibrarySortDirection::descending);
        else if (change == "roots reordered")
            rig.folders.list[0].resolvedURL = rig.folders.list[0].lastKnownPath = rig.env.root() + "/Zebra";
        ++rig.folders.revision;
        model.stateSync().syncStateFromRegistry();
        model.rows().applyUsageState();
        QCoreApplication::processEvents(); // the sort preference's handler
        QVERIFY(published.size() >= 1);     // the same rows are published again too
        const QStringList kept = describe(model.rows().flatDisplayItems());
        QCOMPARE(model.rows().folderListNavigator().items(), rig.rowIds());
        if (change == "nothing" || change == "subfolder below a collapsed one expanded")
            QVERIFY(model.rows().flatDisplayItems().isSharedWith(before));
        else
            QCOMPARE_NE(kept, describe(before));

        rig.make();
        QCOMPARE(kept, describe(rig.model->rows().flatDisplayItems()));
    }

    void aFolderIsUnchangedOnlyWithTheVeryTreeAndEqualFields_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("a copy") << "none" << true;
        QTest::newRow("an equal tree not shared") << "tree" << false;
        QTest::newRow("progress") << "progress" << false;
        QTest::newRow("offline") << "offline" << false;
        QTest::newRow("volume name") << "volume" << false;
        QTest::newRow("count") << "count" << false;
        QTest::newRow("needs analysis") << "analysis" << false;
    }
    void aFolderIsUnchangedOnlyWithTheVeryTreeAndEqualFields()
    {
        QFETCH(QString, change);
        QFETCH(bool, unchanged);
        const MediaFolder earlier = folderAt("/m", {fileAt("/m/a.mov")}, {subfolderAt("/m/S", {fileAt("/m/S/b.mov")})});
        MediaFolder later = earlier;
        if (change == "tree") {
            later.subfolders = QList<MediaSubfolder>(earlier.subfolders.cbegin(), earlier.subfolders.cend());
            later.files = QList<MediaFile>(earlier.files.cbegin(), earlier.files.cend());
        } else if (change == "progress")
            later.loadingProgress = 0.999;
        else if (change == "offline")
            later.isOffline = true;
        else if (change == "volume")
            later.lastKnownVolumeName = QStringLiteral("Other");
        else if (change == "count")
            ++later.cachedVideoCount;
        else if (change == "analysis")
            later.needsGlobalAnalysis = true;
        QCOMPARE(later.isUnchangedFrom(earlier), unchanged);
    }

    void noFoldersPublishNoRows()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        QVERIFY(model.rows().flatDisplayItems().isEmpty());
        QVERIFY(model.rows().folderListNavigator().items().isEmpty());
        QVERIFY(model.registered().foldersById().isEmpty());
        QCOMPARE(model.libraryMatches().activeSection(), Page2Section::folderList);
        QCOMPARE(model.selection().analysisResult().totalFiles, 0);
        QSignalSpy rows(&model.rows(), &Page2Rows::flatDisplayItemsChanged);
        model.rows().rebuildFlatDisplayItems();
        QCOMPARE(rows.size(), 1); // an identical list is published again
    }

    void duplicateIdsKeepTheLaterFolder()
    {
        Page2PartRig<Page2RegisteredParts> rig;
        MediaFolder first = folderAt(rig.env.root() + QStringLiteral("/a"));
        MediaFolder second = folderAt(rig.env.root() + QStringLiteral("/b"));
        second.id = first.id;
        rig.folders.list = {first, second};
        Page2RegisteredParts &parts = rig.make();
        QCOMPARE(parts.registered.foldersById().size(), 1);
        QCOMPARE(parts.registered.foldersById().value(first.id).resolvedURL, second.resolvedURL);
    }

    // ---- orders ----

    void filesFollowTheSortPreferences_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("name ascending") << int(LibrarySortField::name) << true
                                        << QStringList{"Clip 9.mov", "Clip 10.mov", "a.jpg"};
        QTest::newRow("name descending") << int(LibrarySortField::name) << false
                                         << QStringList{"Clip 10.mov", "Clip 9.mov", "a.jpg"};
        QTest::newRow("modified descending, video first") << int(LibrarySortField::modificationDate) << false
                                                          << QStringList{"Clip 10.mov", "Clip 9.mov", "a.jpg"};
        QTest::newRow("modified ascending, video first") << int(LibrarySortField::modificationDate) << true
                                                         << QStringList{"Clip 9.mov", "Clip 10.mov", "a.jpg"};
    }
    void filesFollowTheSortPreferences()
    {
        QFETCH(int, field);
        QFETCH(bool, ascending);
        QFETCH(QStringList, order);
        Page2Fakes rig;
        rig.preferences.setMediaFolderSortField(LibrarySortField(field));
        rig.preferences.setMediaFolderSortDirection(ascending ? LibrarySortDirection::ascending
                                                              : LibrarySortDirection::descending);
        const QDateTime day(QDate(2026, 2, 1), QTime(10, 0), Qt::UTC);
        Page2FolderOrder folderOrder(rig.preferences);
        const SortedChildren children =
            folderOrder.sortedChildren(QStringLiteral("/x"), {},
                                       {fileAt("/x/a.jpg", MediaKind::image, day.addDays(5)),
                                        fileAt("/x/Clip 10.mov", MediaKind::video, day.addDays(1)),
                                        fileAt("/x/Clip 9.mov", MediaKind::video, day)});
        QStringList names;
        for (const MediaFile &file : children.files)
            names.append(file.name);
        QCOMPARE(names, order);
        // Cached: other arrays are ignored until the cache is emptied.
        QCOMPARE(folderOrder.sortedChildren(QStringLiteral("/x"), {}, {}).files.size(), 3);
    }

    void rootFoldersTieByNameThenUuid_data()
    {
        QTest::addColumn<bool>("ascending");
        QTest::newRow("ascending") << true;
        QTest::newRow("descending") << false;
    }
    void rootFoldersTieByNameThenUuid()
    {
        QFETCH(bool, ascending);
        Page2Fakes rig;
        Page2FolderOrder order(rig.preferences);
        MediaFolder a = folderAt(QStringLiteral("/Volumes/One/Shoot"));
        MediaFolder b = folderAt(QStringLiteral("/Volumes/Two/Shoot"));
        a.id = QUuid(QStringLiteral("{00000000-0000-0000-0000-00000000000a}"));
        b.id = QUuid(QStringLiteral("{00000000-0000-0000-0000-00000000000b}"));
        QVERIFY(order.compareRootFolders(a, b, LibrarySortField::name, ascending));
        QVERIFY(!order.compareRootFolders(b, a, LibrarySortField::name, ascending));
        QVERIFY(!order.compareRootFolders(a, a, LibrarySortField::name, ascending));
    }

    void aGoneFolderSortsByItsRegistrationDate()
    {
        Page2Fakes rig;
        Page2FolderOrder order(rig.preferences);
        MediaFolder gone = folderAt(QStringLiteral("/nowhere/a"));
        gone.resolvedURL.reset();
        gone.addedAt = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
        const Page2FolderOrder::Dates dates = order.rootFolderDates(gone);
        QCOMPARE(dates.first, std::optional<QDateTime>(gone.addedAt));
        QCOMPARE(dates.second, std::optional<QDateTime>(gone.addedAt));
        MediaFolder present = folderAt(rig.env.root());
        QVERIFY(order.compareRootFolders(gone, present, LibrarySortField::creationDate, true));
        QVERIFY(order.compareRootFolders(present, gone, LibrarySortField::modificationDate, false));
    }

    void theMissingFileRescanFindsItsOwnRootOnly_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("rescans");
        QTest::newRow("the root itself") << "/Media" << true;
        QTest::newRow("a file below") << "/Media/x/a.mov" << true;
        QTest::newRow("a sibling sharing the prefix") << "/Media2/a.mov" << false;
    }
    void theMissingFileRescanFindsItsOwnRootOnly()
    {
        QFETCH(QString, relative);
        QFETCH(bool, rescans);
        Page2Rig rig;
        const MediaFolder media = folderAt(rig.env.root() + "/Media");
        rig.folders.list = {media};
        Page2ViewModel &model = rig.make();
        QList<QUuid> refreshed;
        model.refresh().refreshFolderHook = [&](const QUuid &id) { refreshed.append(id); };
        const QString path = rig.env.root() + relative;
        model.selection().setMissingPaths({path});
        model.refresh().rescanFolderOfMissingFile(path);
        QCOMPARE(refreshed, rescans ? QList<QUuid>{media.id} : QList<QUuid>{});
        QCOMPARE(model.selection().missingPaths().contains(path), !rescans);
    }
};

QTEST_GUILESS_MAIN(TestPage2Rows)
#include "tst_page2rows.moc"
