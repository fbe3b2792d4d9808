// The folder list rows and their orders.
#include "page2/Page2Testing.h"

#include <QTest>

using namespace rc;
using namespace rc::test;

class TestPage2Rows : public QObject
{
    Q_OBJECT

private slots:
    void anExpandedTreeGivesPreorderRowsAndTheirMaps()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + QStringLiteral("/m");
        MediaFolder root = folderAt(r, {fileAt(r + "/r1.mov")},
                                    {subfolderAt(r + "/A", {fileAt(r + "/A/a1.mov")}),
                                     subfolderAt(r + "/B", {fileAt(r + "/B/b1.mov")})});
        rig.folders.list = {root};
        rig.folders.expandedIds = {root.id};
        rig.folders.expandedPaths = {r + "/A"};
        Page2ViewModel &model = rig.make();

        QCOMPARE(rig.rowIds(), (QStringList{r, r + "/A", r + "/A/a1.mov", r + "/B", r + "/r1.mov"}));
        QCOMPARE(rig.rowDepths(), (QList<int>{0, 1, 2, 1, 1}));
        QCOMPARE(model.firstChildURLMap().value(r), r + "/A");
        QCOMPARE(model.firstChildURLMap().value(r + "/A"), r + "/A/a1.mov");
        QVERIFY(!model.firstChildURLMap().contains(r + "/B")); // collapsed
        QCOMPARE(model.parentURLMap().value(r + "/A"), r);
        QCOMPARE(model.parentURLMap().value(r + "/B"), r);
        QCOMPARE(model.parentURLMap().value(r + "/r1.mov"), r);
        QCOMPARE(model.parentURLMap().value(r + "/A/a1.mov"), r + "/A");
        QVERIFY(!model.parentURLMap().contains(r));
        QCOMPARE(model.isFolderExpandedMap().value(r), true);
        QCOMPARE(model.isFolderExpandedMap().value(r + "/B"), false);
        QCOMPARE(QSet<QString>(model.navigatorFileMap().keyBegin(), model.navigatorFileMap().keyEnd()),
                 (QSet<QString>{r + "/A/a1.mov", r + "/r1.mov"}));
        QCOMPARE(rig.row(r + "/A/a1.mov").parentFolderId, root.id);
        QCOMPARE(rig.row(r + "/A/a1.mov").driveName, std::optional<QString>(QStringLiteral("Drive")));
        QCOMPARE(rig.row(r).driveName, std::nullopt);
        QCOMPARE(model.folderListNavigator().items(), rig.rowIds());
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
        Page2Rig rig;
        const QString r = rig.env.root() + QStringLiteral("/m");
        MediaFolder root =
            folderAt(r, {fileAt(r + "/r1.mov")},
                     {subfolderAt(r + "/A", {fileAt(r + "/A/a1.mov")},
                                  {subfolderAt(r + "/A/C", {fileAt(r + "/A/C/c1.mov")})}),
                      subfolderAt(r + "/A 2", {fileAt(r + "/A 2/d1.mov")})});
        rig.folders.list = {root};
        rig.folders.expandedIds = {root.id};
        rig.folders.expandedPaths = {r + "/A", r + "/A/C"};
        Page2ViewModel &model = rig.make();
        QCOMPARE(rig.rowIds(), (QStringList{r, r + "/A", r + "/A/C", r + "/A/C/c1.mov", r + "/A/a1.mov", r + "/A 2",
                                            r + "/r1.mov"}));
        if (readBetween) {
            // A folder's own files come after its subfolder's contents.
            QCOMPARE(model.parentURLMap().value(r + "/A/a1.mov"), r + "/A");
            QCOMPARE(model.parentURLMap().value(r + "/A/C/c1.mov"), r + "/A/C");
            QCOMPARE(model.firstChildURLMap().value(r + "/A"), r + "/A/C");
            QVERIFY(model.navigatorFileMap().contains(r + "/A/C/c1.mov"));
        }

        rig.folders.expandedPaths = {r + "/A 2"};
        model.rebuildFlatDisplayItems();
        QCOMPARE(rig.rowIds(), (QStringList{r, r + "/A", r + "/A 2", r + "/A 2/d1.mov", r + "/r1.mov"}));
        QCOMPARE(QSet<QString>(model.navigatorFileMap().keyBegin(), model.navigatorFileMap().keyEnd()),
                 (QSet<QString>{r + "/A 2/d1.mov", r + "/r1.mov"}));
        QCOMPARE(model.navigatorFileMap().value(r + "/A 2/d1.mov").url, r + "/A 2/d1.mov");
        QCOMPARE(QSet<QString>(model.parentURLMap().keyBegin(), model.parentURLMap().keyEnd()),
                 (QSet<QString>{r + "/A", r + "/A 2", r + "/A 2/d1.mov", r + "/r1.mov"}));
        QCOMPARE(model.parentURLMap().value(r + "/A 2/d1.mov"), r + "/A 2");
        QCOMPARE(model.parentURLMap().value(r + "/r1.mov"), r);
        QVERIFY(!model.firstChildURLMap().contains(r + "/A"));
        QCOMPARE(model.firstChildURLMap().value(r + "/A 2"), r + "/A 2/d1.mov");
        QCOMPARE(model.firstChildURLMap().value(r), r + "/A");
        QCOMPARE(model.firstChildURLMap().size(), 2);
        QCOMPARE(model.isFolderExpandedMap().value(r + "/A"), false);
        QCOMPARE(model.isFolderExpandedMap().value(r + "/A 2"), true);
        QVERIFY(!model.isFolderExpandedMap().contains(r + "/A/C"));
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
        Page2Rig rig;
        const QString r = rig.env.root() + QStringLiteral("/m");
        MediaFolder root =
            folderAt(r, {fileAt(r + "/x.mov")},
                     {emptySubfolder ? subfolderAt(r + "/S") : subfolderAt(r + "/S", {fileAt(r + "/S/s.mov")})});
        root.isFullyLoaded = fullyLoaded;
        rig.folders.list = {root};
        if (expanded)
            rig.folders.expandedIds = {root.id};
        rig.folders.expandedPaths = {r + "/S"};
        Page2ViewModel &model = rig.make();
        QStringList expected;
        for (const QString &relative : relativeRows)
            expected.append(r + relative);
        if (emptySubfolder || relativeRows.size() == 1)
            QCOMPARE(rig.rowIds(), expected);
        else
            QCOMPARE(rig.rowIds(), (QStringList{r, r + "/S", r + "/S/s.mov", r + "/x.mov"}));
        QCOMPARE(model.isFolderExpandedMap().value(r), expanded && fullyLoaded);
        if (relativeRows.size() == 1) {
            QVERIFY(model.parentURLMap().isEmpty());
            QVERIFY(model.firstChildURLMap().isEmpty());
            QVERIFY(model.navigatorFileMap().isEmpty());
        }
    }

    void aWholeVolumeGetsItsIconAndTheMountedLocalityCorrectsTheRegistry()
    {
        Page2Rig rig;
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
        Page2Rig rig;
        rig.folders.list = {folderAt(rig.env.root() + QStringLiteral("/m"))};
        int reads = 0;
        rig.volumes = {};
        rig.make();
        Page2ViewModel::Services probe{rig.clock, rig.bus, rig.preferences, rig.folderRepository, rig.usageRepository,
                                       rig.analyses, rig.tasks, rig.profiler, {}, [&] {
                                           ++reads;
                                           return QList<FCPQuickScanService::VolumeInfo>{};
                                       },
                                       {}};
        Page2ViewModel other(probe);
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
        model.setSelectedFileURL(a1.url);
        model.setSelectedMediaFile(a1);
        model.setAnalysisResult(shown);

        rig.folders.expandedPaths.clear();
        model.rebuildFlatDisplayItems();
        QCOMPARE(model.selectedFileURL(), std::nullopt);
        QCOMPARE(model.analysisResult().totalFiles, 0);
        QVERIFY(model.collapsedHiddenFileSelection().has_value());

        rig.folders.expandedPaths = {r + "/A"};
        model.rebuildFlatDisplayItems();
        QCOMPARE(model.selectedFileURL(), std::optional<QString>(a1.url));
        QCOMPARE(model.selectedMediaFile()->id, a1.id);
        QCOMPARE(model.analysisResult().totalFiles, 7);
        QVERIFY(!model.collapsedHiddenFileSelection().has_value());
    }

    void aHiddenSubfolderSelectionIsClearedWithoutSnapshot()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + QStringLiteral("/m");
        MediaFolder root = folderAt(r, {}, {subfolderAt(r + "/A", {fileAt(r + "/A/a1.mov")})});
        rig.folders.list = {root};
        rig.folders.expandedIds = {root.id};
        Page2ViewModel &model = rig.make();
        model.setSelectedFolderURL(r + "/A");
        rig.folders.expandedIds.clear();
        model.rebuildFlatDisplayItems();
        QCOMPARE(model.selectedFolderURL(), std::nullopt);
        QVERIFY(!model.collapsedHiddenFileSelection().has_value());
    }

    void theFocusReturnsToTheSelectedRow()
    {
        Page2Rig rig;
        const QString r = rig.env.root() + QStringLiteral("/m");
        MediaFolder root = folderAt(r, {fileAt(r + "/a.mov"), fileAt(r + "/b.mov")});
        rig.folders.list = {root};
        rig.folders.expandedIds = {root.id};
        Page2ViewModel &model = rig.make();
        model.setSelectedFileURL(r + "/b.mov");
        model.folderListNavigator().select(r);
        model.rebuildFlatDisplayItems();
        QCOMPARE(model.folderListNavigator().focusedId(), std::optional<QString>(r + "/b.mov"));
        model.setSelectedFileURL(std::nullopt);
        model.setSelectedFolderURL(r);
        model.folderListNavigator().select(r + "/a.mov");
        model.rebuildFlatDisplayItems();
        QCOMPARE(model.folderListNavigator().focusedId(), std::optional<QString>(r));
    }

    void usageMarksFollowTheUsageState()
    {
        Page2Rig rig;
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
        rig.model->rebuildFlatDisplayItems();
        QCOMPARE(rig.row(r + "/used.mov").isUsed, true);
        QCOMPARE(rig.row(r + "/used.mov").isReusable, false);
        QCOMPARE(rig.row(r + "/spare.mov").isUsed, false);
        QCOMPARE(rig.row(r + "/S").isUsed, true); // a reusable file below it
        QCOMPARE(rig.row(r + "/T").isUsed, false);
        QCOMPARE(rig.row(r).isUsed, false);

        // Within one cache version each file is asked once.
        const int lookups = rig.usage.usedLookups;
        rig.model->rebuildFlatDisplayItems();
        QCOMPARE(rig.usage.usedLookups, lookups);
    }

    void noFoldersPublishNoRows()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        QVERIFY(model.flatDisplayItems().isEmpty());
        QVERIFY(model.folderListNavigator().items().isEmpty());
        QVERIFY(model.foldersById().isEmpty());
        QCOMPARE(model.activeSection(), Page2Section::folderList);
        QCOMPARE(model.analysisResult().totalFiles, 0);
        QSignalSpy rows(&model, &Page2ViewModel::flatDisplayItemsChanged);
        model.rebuildFlatDisplayItems();
        QCOMPARE(rows.size(), 1); // an identical list is published again
    }

    void duplicateIdsKeepTheLaterFolder()
    {
        Page2Rig rig;
        MediaFolder first = folderAt(rig.env.root() + QStringLiteral("/a"));
        MediaFolder second = folderAt(rig.env.root() + QStringLiteral("/b"));
        second.id = first.id;
        rig.folders.list = {first, second};
        Page2ViewModel &model = rig.make();
        QCOMPARE(model.foldersById().size(), 1);
        QCOMPARE(model.foldersById().value(first.id).resolvedURL, second.resolvedURL);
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
        Page2Rig rig;
        rig.preferences.setMediaFolderSortField(LibrarySortField(field));
        rig.preferences.setMediaFolderSortDirection(ascending ? LibrarySortDirection::ascending
                                                              : LibrarySortDirection::descending);
        const QDateTime day(QDate(2026, 2, 1), QTime(10, 0), Qt::UTC);
        Page2ViewModel &model = rig.make();
        const SortedChildren children =
            model.sortedChildren(QStringLiteral("/x"), {},
                                 {fileAt("/x/a.jpg", MediaKind::image, day.addDays(5)),
                                  fileAt("/x/Clip 10.mov", MediaKind::video, day.addDays(1)),
                                  fileAt("/x/Clip 9.mov", MediaKind::video, day)});
        QStringList names;
        for (const MediaFile &file : children.files)
            names.append(file.name);
        QCOMPARE(names, order);
        // Cached: other arrays are ignored until the cache is emptied.
        QCOMPARE(model.sortedChildren(QStringLiteral("/x"), {}, {}).files.size(), 3);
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
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        MediaFolder a = folderAt(QStringLiteral("/Volumes/One/Shoot"));
        MediaFolder b = folderAt(QStringLiteral("/Volumes/Two/Shoot"));
        a.id = QUuid(QStringLiteral("{00000000-0000-0000-0000-00000000000a}"));
        b.id = QUuid(QStringLiteral("{00000000-0000-0000-0000-00000000000b}"));
        QVERIFY(model.compareRootFolders(a, b, LibrarySortField::name, ascending));
        QVERIFY(!model.compareRootFolders(b, a, LibrarySortField::name, ascending));
        QVERIFY(!model.compareRootFolders(a, a, LibrarySortField::name, ascending));
    }

    void aGoneFolderSortsByItsRegistrationDate()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        MediaFolder gone = folderAt(QStringLiteral("/nowhere/a"));
        gone.resolvedURL.reset();
        gone.addedAt = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
        const Page2ViewModel::Dates dates = model.rootFolderDates(gone);
        QCOMPARE(dates.first, std::optional<QDateTime>(gone.addedAt));
        QCOMPARE(dates.second, std::optional<QDateTime>(gone.addedAt));
        MediaFolder present = folderAt(rig.env.root());
        QVERIFY(model.compareRootFolders(gone, present, LibrarySortField::creationDate, true));
        QVERIFY(model.compareRootFolders(present, gone, LibrarySortField::modificationDate, false));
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
        model.refreshFolderHook = [&](const QUuid &id) { refreshed.append(id); };
        const QString path = rig.env.root() + relative;
        model.setMissingPaths({path});
        model.rescanFolderOfMissingFile(path);
        QCOMPARE(refreshed, rescans ? QList<QUuid>{media.id} : QList<QUuid>{});
        QCOMPARE(model.missingPaths().contains(path), !rescans);
    }
};

QTEST_GUILESS_MAIN(TestPage2Rows)
#include "tst_page2rows.moc"
