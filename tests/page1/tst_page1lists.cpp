// The shown lists of page 1: their order, the filter, the header text, the
// page 3 snapshot and the event of a file.
#include "Page1Testing.h"

#include "pages/libraries/MediaFileSort.h"
#include "pages/libraries/Page1FileSelection.h"
#include "pages/libraries/Page1Keyboard.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/management/EventName.h"
#include "pages/management/Page3SnapshotBuilder.h"

#include "core/FinderOrder.h"
#include "support/DrawnNames.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

using namespace rc;
using namespace rc::test;

namespace {

// "v:Clip 10" is a video named Clip 10; "a:" audio, "i:" image; "@H" gives a
// date H o'clock (no "@": no date).
QList<FCPMediaFile> filesFrom(const QStringList &specs)
{
    QList<FCPMediaFile> files;
    for (const QString &spec : specs) {
        const QString kindText = spec.section(u':', 0, 0);
        const QString rest = spec.section(u':', 1);
        const MediaKind kind = kindText == u"a" ? MediaKind::audio : kindText == u"i" ? MediaKind::image : MediaKind::video;
        FCPMediaFile file = mediaFile(rest.section(u'@', 0, 0), kind);
        if (rest.contains(u'@')) {
            const QDateTime date(QDate(2026, 1, 1), QTime(rest.section(u'@', 1).toInt(), 0), Qt::UTC);
            file.creationDate = date;
            file.modificationDate = date;
        }
        files.append(file);
    }
    return files;
}

FCPEvent eventAt(const QString &path, const QString &name)
{
    FCPEvent event;
    event.id = QUuid::createUuid();
    event.name = name;
    event.url = path;
    return event;
}

} // namespace

class Page1ListsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page1Rig> m_rig;

private slots:
    // The rig only: a test of the shown lists builds that part alone, a
    // test of the page's keys the page.
    void init() { m_rig = std::make_unique<Page1Rig>(); }
    void cleanup() { m_rig.reset(); }

    void aNewModelStartsEmpty()
    {
        Page1ViewModel &model = m_rig->makeModel();
        QVERIFY(model.shownLibrary().originalFiles().isEmpty()
                && model.shownLibrary().filteredSymlinkedFiles().isEmpty());
        QVERIFY(model.shownLibrary().mediaFilter() == MediaFilter::all());
        QVERIFY(!model.shownLibrary().selectedLibrary() && !model.fileSelection().selectedMediaFile());
        QCOMPARE(model.keyboard().activeKeyboardSection(), FocusSection::library);
        QCOMPARE(model.settlingNavigators().size(), 3);
        QCOMPARE(m_rig->pipeline.started.size(), 0);
    }

    void mediaOrder_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");
        const int name = int(LibrarySortField::name), created = int(LibrarySortField::creationDate);
        QTest::newRow("kinds first, names by value") << QStringList{"i:b", "a:a", "v:Clip 10", "v:Clip 2"} << name
                                                     << true << QStringList{"Clip 2", "Clip 10", "a", "b"};
        QTest::newRow("descending keeps kinds in order")
            << QStringList{"i:z", "a:y", "v:Clip 2", "v:Clip 10"} << name << false
            << QStringList{"Clip 10", "Clip 2", "y", "z"};
        QTest::newRow("case does not order names") << QStringList{"v:b", "v:A", "v:a2"} << name << true
                                                   << QStringList{"A", "a2", "b"};
        QTest::newRow("no date first ascending") << QStringList{"v:late@11", "v:none", "v:early@9"} << created << true
                                                 << QStringList{"none", "early", "late"};
        QTest::newRow("no date last descending") << QStringList{"v:none", "v:early@9", "v:late@11"} << created
                                                 << false << QStringList{"late", "early", "none"};
        QTest::newRow("equal dates by name ascending, also descending")
            << QStringList{"v:b@9", "v:a@9", "v:c@10"} << created << false << QStringList{"c", "a", "b"};
        QTest::newRow("equal names keep their order") << QStringList{"v:same", "a:x", "v:Same"} << name << true
                                                      << QStringList{"same", "Same", "x"};
        QTest::newRow("one file") << QStringList{"i:only"} << name << false << QStringList{"only"};
    }

    void mediaOrder()
    {
        QFETCH(QStringList, files);
        QFETCH(int, field);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        const QList<FCPMediaFile> input = filesFrom(files);
        const QList<FCPMediaFile> sorted =
            sortMediaFiles(input, LibrarySortField(field),
                           ascending ? LibrarySortDirection::ascending : LibrarySortDirection::descending);
        QCOMPARE(namesOf(sorted), expected);
        if (expected.contains("same")) // stability: the very records, in input order
            QCOMPARE(sorted.at(0).id, input.at(0).id);
    }

    // A cache that already ranks some names must place later names among
    // them exactly as a fresh sort would, ties included.
    void aKeptKeyCacheRanksNewNamesAmongKnownOnes_data()
    {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("new names between known ones")
            << QStringList{"v:Clip 2", "v:Clip 10"} << QStringList{"v:Clip 10", "v:Clip 3", "v:Clip 1", "v:Clip 2"}
            << true << QStringList{"Clip 1", "Clip 2", "Clip 3", "Clip 10"};
        QTest::newRow("a new name equal to a known one keeps input order")
            << QStringList{"v:Same", "v:b"} << QStringList{"v:same", "v:b", "v:Same"} << true
            << QStringList{"b", "same", "Same"};
        QTest::newRow("ties keep input order descending too")
            << QStringList{"v:same"} << QStringList{"v:a", "v:Same", "v:same", "v:z"} << false
            << QStringList{"z", "Same", "same", "a"};
        QTest::newRow("names before and after every known one")
            << QStringList{"v:m"} << QStringList{"v:z", "v:m", "v:a"} << true << QStringList{"a", "m", "z"};
    }

    void aKeptKeyCacheRanksNewNamesAmongKnownOnes()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        const LibrarySortDirection direction =
            ascending ? LibrarySortDirection::ascending : LibrarySortDirection::descending;
        MediaSortKeyCache cache;
        sortMediaFiles(filesFrom(first), LibrarySortField::name, direction, &cache);
        const QList<FCPMediaFile> input = filesFrom(second);
        const QList<FCPMediaFile> sorted = sortMediaFiles(input, LibrarySortField::name, direction, &cache);
        QCOMPARE(namesOf(sorted), expected);
        QCOMPARE(namesOf(sortMediaFiles(input, LibrarySortField::name, direction)), expected);
    }

    // Names keyed two ways (ASCII ones without the collator, others by
    // it), across chunks and sort runs, must come out as the collator
    // orders them one comparison at a time, equal names in input order,
    // whether the cache starts empty or already holds other names.
    void namesSortAsTheCollatorComparesThem_data()
    {
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QStringList>("names");
        const QString ascii = QStringLiteral("aAbBeEzZ0019 -_.()");
        const QString mixed = ascii + QString::fromUtf8("\u00e9\u0301\u00c9\ud55c\u00dc\u00df");
        QTest::newRow("ASCII names") << QStringList{} << drawnNames(1, 20000, ascii);
        QTest::newRow("accents, Hangul and ASCII") << QStringList{} << drawnNames(2, 20000, mixed);
        QTest::newRow("one name outside ASCII among ASCII ones")
            << QStringList{} << (drawnNames(3, 5000, ascii) << QString::fromUtf8("b\u00e9") << QStringLiteral("be"));
        QTest::newRow("mixed names among known ASCII ones") << drawnNames(4, 3000, ascii) << drawnNames(5, 6000, mixed);
        QTest::newRow("ASCII names among known mixed ones") << drawnNames(6, 3000, mixed) << drawnNames(7, 6000, ascii);
    }

    void namesSortAsTheCollatorComparesThem()
    {
        QFETCH(QStringList, known);
        QFETCH(QStringList, names);
        MediaSortKeyCache cache;
        QList<FCPMediaFile> first;
        for (const QString &name : std::as_const(known))
            first.append(mediaFile(name));
        sortMediaFiles(first, LibrarySortField::name, LibrarySortDirection::ascending, &cache);
        QList<FCPMediaFile> input;
        for (const QString &name : std::as_const(names))
            input.append(mediaFile(name));
        QList<FCPMediaFile> expected = input;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const FCPMediaFile &a, const FCPMediaFile &b) { return finderLess(a.name, b.name); });
        const QList<FCPMediaFile> sorted =
            sortMediaFiles(input, LibrarySortField::name, LibrarySortDirection::ascending, &cache);
        QCOMPARE(sorted.size(), expected.size());
        for (qsizetype i = 0; i < sorted.size(); ++i) {
            if (sorted.at(i).id != expected.at(i).id)
                QFAIL(qPrintable(QStringLiteral("at %1: \"%2\" where \"%3\" belongs")
                                     .arg(i)
                                     .arg(sorted.at(i).name, expected.at(i).name)));
        }
    }

    void theSameListsAgainKeepTheShownFilterAndOrder()
    {
        Page1ShownLibrary shownLibrary(m_rig->preferences);
        const QList<FCPMediaFile> files = filesFrom({"v:c", "a:b", "v:a"});
        shownLibrary.applyOriginalFiles(files);
        shownLibrary.applySymlinkedFiles(files);
        shownLibrary.setMediaFilter(MediaFilter::mediaType(MediaKind::video));
        m_rig->preferences.setMediaFileSortDirection(LibrarySortDirection::descending);
        QSignalSpy shown(&shownLibrary, &Page1ShownLibrary::filteredOriginalFilesChanged);
        shownLibrary.applyOriginalFiles(files);
        shownLibrary.applySymlinkedFiles(files);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(namesOf(shownLibrary.filteredOriginalFiles()), (QStringList{"c", "a"}));
        QCOMPARE(namesOf(shownLibrary.filteredSymlinkedFiles()), (QStringList{"c", "a"}));
        // Other lists of the same size are filtered anew.
        shownLibrary.applyOriginalFiles(filesFrom({"v:x", "v:y", "a:z"}));
        QCOMPARE(namesOf(shownLibrary.filteredOriginalFiles()), (QStringList{"y", "x"}));
    }

    void changingTheSortPreferenceResortsTheShownLists()
    {
        Page1ShownLibrary shownLibrary(m_rig->preferences);
        shownLibrary.applyOriginalFiles(filesFrom({"v:a", "v:c", "v:b"}));
        QSignalSpy resorted(&shownLibrary, &Page1ShownLibrary::filteredOriginalFilesChanged);
        QCOMPARE(namesOf(shownLibrary.filteredOriginalFiles()), (QStringList{"a", "b", "c"}));
        m_rig->preferences.setMediaFileSortDirection(LibrarySortDirection::descending);
        QCOMPARE(namesOf(shownLibrary.filteredOriginalFiles()), (QStringList{"c", "b", "a"}));
        QCOMPARE(resorted.size(), 1);
        QCOMPARE(namesOf(shownLibrary.originalFiles()), (QStringList{"a", "c", "b"}));
    }

    void filter_data()
    {
        QTest::addColumn<QString>("eventPath");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Event 1 is not Event 12") << "/L.fcpbundle/Event 1" << QStringList{"one.mov", "link.mov"};
        QTest::newRow("Event 12 is its own") << "/L.fcpbundle/Event 12" << QStringList{"twelve.mov"};
        QTest::newRow("a trailing slash names the same event") << "/L.fcpbundle/Event 1/" << QStringList{"one.mov", "link.mov"};
        QTest::newRow("an event without files") << "/L.fcpbundle/Empty" << QStringList{};
    }

    void filter()
    {
        QFETCH(QString, eventPath);
        QFETCH(QStringList, expected);
        Page1ShownLibrary shownLibrary(m_rig->preferences);
        shownLibrary.applyOriginalFiles(
            {mediaFile("one.mov", MediaKind::video, "/L.fcpbundle/Event 1/Original Media"),
             mediaFile("twelve.mov", MediaKind::video, "/L.fcpbundle/Event 12/Original Media")});
        // A link is filtered by where it lies in the library, not by where
        // its target is (here a folder named like the other event).
        shownLibrary.applySymlinkedFiles({linkTo("link.mov", "/Volumes/Media/Event 12/link.mov",
                                          "/L.fcpbundle/Event 1/Original Media")});
        shownLibrary.setMediaFilter(MediaFilter::event(eventAt(eventPath, "E")));
        QCOMPARE(namesOf(shownLibrary.filteredOriginalFiles() + shownLibrary.filteredSymlinkedFiles()),
                 expected);
    }

    void aKindToggledTwiceShowsEverythingAgain()
    {
        Page1ShownLibrary shownLibrary(m_rig->preferences);
        shownLibrary.applyOriginalFiles(filesFrom({"i:pic", "v:clip", "a:song"}));
        shownLibrary.setMediaFilter(MediaFilter::event(eventAt("/L.fcpbundle/E.fcpevent", "E")));
        shownLibrary.toggleMediaTypeFilter(MediaKind::audio);
        QVERIFY(shownLibrary.mediaFilter() == MediaFilter::mediaType(MediaKind::audio));
        QCOMPARE(namesOf(shownLibrary.filteredOriginalFiles()), QStringList{"song"});
        shownLibrary.toggleMediaTypeFilter(MediaKind::audio);
        QVERIFY(shownLibrary.mediaFilter() == MediaFilter::all());
        QCOMPARE(namesOf(shownLibrary.filteredOriginalFiles()), (QStringList{"clip", "song", "pic"}));
        shownLibrary.applyOriginalFiles({});
        shownLibrary.toggleMediaTypeFilter(MediaKind::image);
        QVERIFY(shownLibrary.filteredOriginalFiles().isEmpty());
    }

    void spaceAndShiftArrows()
    {
        Page1ViewModel &model = m_rig->makeModel();
        QVERIFY(!model.handleSpaceKey());
        QCOMPARE(model.keyboard().togglePlayback(), false);
        model.fileSelection().setSelectedMediaFile(mediaFile("a.mov"));
        QVERIFY(model.handleSpaceKey());
        QVERIFY(model.handleSpaceKey());
        QCOMPARE(model.keyboard().togglePlayback(), false);
        QVERIFY(!model.handleArrowKey(ArrowDirection::right, true));
        QCOMPARE(model.keyboard().activeKeyboardSection(), FocusSection::library);
        QVERIFY(model.handleArrowKey(ArrowDirection::left, false)); // used, changes nothing
        QCOMPARE(model.keyboard().activeKeyboardSection(), FocusSection::library);
    }

    void linkDisplayFoldersFollowTheResolvedTarget_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expectedFolder");
        QTest::newRow("absolute on a volume") << "@V/Media/Shoot/a.mov" << "Media/Shoot";
        QTest::newRow("relative to the link's folder") << "../../../Media Out/a.mov" << "Macintosh HD/Media Out";
    }

    void linkDisplayFoldersFollowTheResolvedTarget()
    {
        QFETCH(QString, target);
        QFETCH(QString, expectedFolder);
        target.replace("@V", platform::volumeInfo().volumesFolder());
        Page1ShownLibrary shownLibrary(m_rig->preferences);
        const FCPMediaFile link = linkTo("a.mov", target, "/L.fcpbundle/E.fcpevent/Original Media");
        FCPMediaFile noTarget = linkTo("b.mov", "x");
        noTarget.symlinkTarget.reset();
        shownLibrary.applySymlinkedFiles({link, noTarget});
        QCOMPARE(shownLibrary.symlinkDisplayPathMap().value(link.id), expectedFolder);
        QVERIFY(!shownLibrary.symlinkDisplayPathMap().contains(noTarget.id));
    }

    // Two links with the same destination text in two folders ("E" and its
    // neighbour "E 2"): a relative text leads to two places, shown apart,
    // also when the second list comes after the first was shown; an
    // absolute one leads to one.
    void linksWithTheSameTextShowTheFoldersTheyLeadTo_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("applyApart");
        QTest::addColumn<QStringList>("expectedFolders");
        QTest::newRow("relative, one list") << "../Media Out/a.mov" << false
                                            << QStringList{"Macintosh HD/L.fcpbundle/E.fcpevent/Media Out",
                                                           "Macintosh HD/L.fcpbundle/E 2.fcpevent/Media Out"};
        QTest::newRow("relative, one list after the other") << "../Media Out/a.mov" << true
                                            << QStringList{"Macintosh HD/L.fcpbundle/E.fcpevent/Media Out",
                                                           "Macintosh HD/L.fcpbundle/E 2.fcpevent/Media Out"};
        QTest::newRow("relative, beside the link") << "a take 2.mov" << false
                                            << QStringList{"Macintosh HD/L.fcpbundle/E.fcpevent/Original Media",
                                                           "Macintosh HD/L.fcpbundle/E 2.fcpevent/Original Media"};
        QTest::newRow("absolute") << "@V/Media/Shoot/a.mov" << false << QStringList{"Media/Shoot", "Media/Shoot"};
    }

    void linksWithTheSameTextShowTheFoldersTheyLeadTo()
    {
        QFETCH(QString, target);
        QFETCH(bool, applyApart);
        QFETCH(QStringList, expectedFolders);
        target.replace("@V", platform::volumeInfo().volumesFolder());
        Page1ShownLibrary shownLibrary(m_rig->preferences);
        const FCPMediaFile first = linkTo("a.mov", target, "/L.fcpbundle/E.fcpevent/Original Media");
        const FCPMediaFile second = linkTo("a.mov", target, "/L.fcpbundle/E 2.fcpevent/Original Media");
        if (applyApart) {
            shownLibrary.applySymlinkedFiles({first});
            QCOMPARE(shownLibrary.symlinkDisplayPathMap().value(first.id), expectedFolders.at(0));
            shownLibrary.applySymlinkedFiles({second});
            QCOMPARE(shownLibrary.symlinkDisplayPathMap().value(second.id), expectedFolders.at(1));
        } else {
            shownLibrary.applySymlinkedFiles({first, second});
            QCOMPARE((QStringList{shownLibrary.symlinkDisplayPathMap().value(first.id),
                                  shownLibrary.symlinkDisplayPathMap().value(second.id)}),
                     expectedFolders);
        }
    }

    // A chosen link is marked missing by what its destination is as the
    // file system reads it: a relative text from the link's own folder,
    // never from the process's working folder. Each row starts with the
    // opposite mark, so that the probe's answer shows as a change.
    void aChosenLinkIsMissingOnlyWhenItsDestinationIs_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("missing");
        QTest::newRow("relative, there") << "../../Media Out/a.mov" << false;
        QTest::newRow("relative, gone") << "../../Media Out/gone.mov" << true;
        QTest::newRow("relative, beside the link") << "b.mov" << false;
        QTest::newRow("relative, there only from the working folder") << "Working Only/a.mov" << true;
        QTest::newRow("absolute, there") << "@R/Media Out/a.mov" << false;
        QTest::newRow("absolute, gone") << "@R/Media Out/gone.mov" << true;
    }

    void aChosenLinkIsMissingOnlyWhenItsDestinationIs()
    {
        QFETCH(QString, target);
        QFETCH(bool, missing);
        const QString root = m_rig->env.root();
        const QString linkFolder = root + "/L.fcpbundle/E.fcpevent/Original Media";
        TestEnvironment::writeFile(root + "/L.fcpbundle/Media Out/a.mov", 10);
        TestEnvironment::writeFile(linkFolder + "/b.mov", 10);
        // The working folder holds what the relative texts name from there.
        const QString working = root + "/working/one/two";
        TestEnvironment::writeFile(working + "/Working Only/a.mov", 10);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working));
        const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
        target.replace("@R", root + "/L.fcpbundle");

        Page1ShownLibrary shownLibrary(m_rig->preferences);
        Page1FileSelection selection(shownLibrary, m_rig->store);
        const FCPMediaFile link = linkTo("a.mov", target, linkFolder);
        shownLibrary.applySymlinkedFiles({link});
        if (!missing)
            selection.setMissingFileIds({link.id});
        QSignalSpy marked(&selection, &Page1FileSelection::missingFileIdsChanged);
        selection.selectMediaFile(link.id, true);
        QVERIFY(marked.wait(10000));
        QCOMPARE(selection.missingFileIds().contains(link.id), missing);
    }

    void eventNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("expected");
        QTest::newRow("rule 1: the event folder in the path")
            << "/L.fcpbundle/Trip.fcpevent/Original Media/a.mov" << "" << "Trip";
        QTest::newRow("rule 1 wins over the database") << "/L.fcpbundle/Day 1.fcpevent/a.mov"
                                                       << "/L.fcpbundle/Other.fcpevent/CurrentVersion.fcpevent"
                                                       << "Day 1";
        QTest::newRow("rule 2: the event database path")
            << "/Volumes/Gone/a.mov" << "/L.fcpbundle/Trip.fcpevent/CurrentVersion.fcpevent" << "Trip";
        QTest::newRow("rule 2: the map's name for exactly that path") << "/Volumes/Gone/a.mov" << "/L/E" << "Mapped E";
        // The database file's own name is no event: its folder is.
        QTest::newRow("rule 2: the folder holding the database")
            << "/Volumes/Gone/a.mov" << "/L.fcpbundle/Trip/CurrentVersion.fcpevent" << "Trip";
        QTest::newRow("rule 2: the map's name for the database's folder")
            << "/Volumes/Gone/a.mov" << "/L/E/CurrentVersion.fcpevent" << "Mapped E";
        QTest::newRow("rule 2: a sibling sharing the prefix")
            << "/Volumes/Gone/a.mov" << "/L/E 2/CurrentVersion.fcpevent" << "E 2";
        QTest::newRow("rule 2: a database at the bundle's top names no event")
            << "/elsewhere/a.mov" << "/L.fcpbundle/CurrentVersion.fcpevent" << "?";
        QTest::newRow("rule 3: the longer event path first") << "/L/E2/x.mov" << "" << "Mapped E2";
        QTest::newRow("rule 3: a plain prefix, no folder check") << "/L/E-extra.mov" << "" << "Mapped E";
        QTest::newRow("unknown") << "/elsewhere/a.mov" << "" << "?";
        QTest::newRow("the suffix is case-sensitive") << "/M/Trip.FCPEVENT/a.mov" << "" << "?";
    }

    void eventNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, database);
        QFETCH(QString, expected);
        FCPMediaFile file = mediaFile("a.mov");
        file.url = path;
        if (!database.isEmpty())
            file.editMissing().missingReferenceEventDatabasePath = database;
        const QHash<QString, QString> map{{"/L/E", "Mapped E"}, {"/L/E2", "Mapped E2"}};
        QCOMPARE(eventName(file, map, eventPathsLongestFirst(map), "?"), expected);
    }

    void thePage3SnapshotGroupsByEventAndNamesVolumes()
    {
        const QString volumes = platform::volumeInfo().volumesFolder();
        const FCPMediaFile clip10 = mediaFile("clip10.mov", MediaKind::video, "/L.fcpbundle/B.fcpevent/Original Media");
        const FCPMediaFile clip2 = mediaFile("clip2.mov", MediaKind::video, "/L.fcpbundle/A.fcpevent/Original Media");
        const FCPMediaFile loose = mediaFile("loose.wav", MediaKind::audio, "/L.fcpbundle/Loose");
        const FCPMediaFile link = linkTo("link.mov", volumes + "/Media/Shoot/link.mov", "/L.fcpbundle/A.fcpevent/Original Media");
        FCPMediaFile bare = linkTo("bare.mov", "", "/L.fcpbundle/A.fcpevent/Original Media");
        bare.symlinkTarget.reset();
        const Page3PreprocessSnapshot snapshot = makePage3PreprocessSnapshot(
            {clip10, clip2, loose}, {link, bare}, {eventAt("/L.fcpbundle/A.fcpevent", "A")}, "L", "Unknown");
        QCOMPARE(namesOf(snapshot.flatFiles),
                 (QStringList{"bare.mov", "clip2.mov", "clip10.mov", "link.mov", "loose.wav"}));
        QStringList groups;
        for (const EventGroup &group : snapshot.groupedFiles)
            groups.append(group.eventName + ":" + QString::number(group.files.size()));
        QCOMPARE(groups, (QStringList{"A:3", "B:1", "Unknown:1"}));
        QCOMPARE(snapshot.fileVolumeNameMap.value(link.id), QStringLiteral("Media"));
        QCOMPARE(snapshot.fileVolumeNameMap.value(bare.id), QStringLiteral("Macintosh HD"));
        QCOMPARE(snapshot.symlinkDisplayPathMap.value(link.id), QStringLiteral("Media/Shoot"));
        QVERIFY(!snapshot.symlinkDisplayPathMap.contains(bare.id));
        QCOMPARE(snapshot.originalLibraryNameMap.size(), 3);
        QCOMPARE(snapshot.snapshotVersion, 2);
    }
};

QTEST_GUILESS_MAIN(Page1ListsTest)
#include "tst_page1lists.moc"
