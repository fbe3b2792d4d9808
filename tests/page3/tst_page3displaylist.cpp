#include "Page3Testing.h"

#include "core/Localizable.h"
#include "pages/management/Page3DisplayList.h"
#include "pages/management/Page3DisplayListIndex.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LoadPipeline.h"
#include "pages/management/Page3SnapshotBuilder.h"
#include "pages/management/views/Page3MediaListModel.h"

#include <QTest>

using namespace rc;
using namespace rc::test;

// The rows as one line: "[volume n]" and "<event n>" headers, then file
// names, separated by blanks.
static QString describe(const QList<Page3MediaDisplayItem> &rows)
{
    QStringList parts;
    for (const Page3MediaDisplayItem &item : rows) {
        if (const auto *v = std::get_if<Page3MediaDisplayItem::VolumeHeader>(&item.row))
            parts.append(QStringLiteral("[%1 %2]").arg(v->volumeName).arg(v->fileCount));
        else if (const auto *e = std::get_if<Page3MediaDisplayItem::EventHeader>(&item.row))
            parts.append(QStringLiteral("<%1 %2>").arg(e->eventName).arg(e->fileCount));
        else
            parts.append(std::get<Page3MediaDisplayItem::File>(item.row).file->name);
    }
    return parts.join(u' ');
}

// The media list's rows as the page model makes them, from a fresh index.
static Page3DisplaySnapshot makeSnapshot(const QList<FCPMediaFile> &flatFiles, const QList<EventGroup> &groupedFiles,
                                         std::optional<MediaKind> kind, SymlinkVisibilityFilter symlinkFilter,
                                         bool showEventGrouping, bool showVolumeGrouping,
                                         const QHash<QUuid, QString> &fileVolumeNameMap,
                                         const QHash<QUuid, QString> &fileEventNameMap,
                                         const QSet<QString> &collapsedVolumes, const QSet<QString> &collapsedEvents)
{
    return Page3DisplayListIndex(flatFiles, groupedFiles, fileVolumeNameMap, fileEventNameMap)
        .snapshot(kind, symlinkFilter, showEventGrouping, showVolumeGrouping, collapsedVolumes, collapsedEvents);
}

class TestPage3DisplayList : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page3Rig> rig;
    QList<FCPMediaFile> files;
    QList<EventGroup> groups;
    QString unknown;

    enum Mode { flat, events, volumes, both };

private slots:
    void initTestCase()
    {
        rig = std::make_unique<Page3Rig>();
        unknown = localized(QStringLiteral("unknown_event"));
        const QString v = rig->env.volumesFolder();
        const QString lib = QStringLiteral("/Work/L.fcpbundle");
        const QString night = lib + QStringLiteral("/Night.fcpevent");
        // Volumes "Media" and "media": one group, spelled as the first file met.
        files = {mediaFile(lib + "/Day.fcpevent/Original Media/a1.mov"),
                 linkFile(lib + "/Day.fcpevent/Original Media/s1.mov", v + "/Media/s1.mov"),
                 linkFile(night + "/s2.wav", v + "/media/s2.wav", MediaKind::audio),
                 mediaFile(lib + "/loose.jpg", MediaKind::image),
                 linkFile(lib + "/Day.fcpevent/notarget.mov", std::nullopt),
                 // A relative target leads to the Media volume from the link's folder.
                 linkFile(night + "/rel.mov", QDir(night).relativeFilePath(v + "/Media/rel.mov")),
                 // An empty name after the volumes folder is the start-up volume.
                 mediaFile(v + "//x.m4a", MediaKind::audio)};
        const auto byName = [&](const QStringList &names) {
            QList<FCPMediaFile> picked;
            for (const FCPMediaFile &file : std::as_const(files))
                if (names.contains(file.name))
                    picked.append(file);
            return picked;
        };
        groups = {EventGroup{"Day", "Day", byName({"a1.mov", "s1.mov", "notarget.mov"})},
                  EventGroup{"Night", "Night", byName({"s2.wav", "rel.mov"})},
                  EventGroup{unknown, unknown, byName({"loose.jpg", "x.m4a"})}};
    }
    void cleanupTestCase() { rig.reset(); }

    void rows_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<std::optional<MediaKind>>("kind");
        QTest::addColumn<SymlinkVisibilityFilter>("links");
        QTest::addColumn<QSet<QString>>("collapsedVolumes");
        QTest::addColumn<QSet<QString>>("collapsedEvents");
        QTest::addColumn<QString>("expected");
        const std::optional<MediaKind> any;
        const auto all = SymlinkVisibilityFilter::all;
        const QString u = localized(QStringLiteral("unknown_event"));
        QTest::newRow("flat, file order") << int(flat) << any << all << QSet<QString>() << QSet<QString>()
                                          << "a1.mov s1.mov s2.wav loose.jpg notarget.mov rel.mov x.m4a";
        QTest::newRow("flat, videos") << int(flat) << std::optional(MediaKind::video) << all << QSet<QString>()
                                      << QSet<QString>() << "a1.mov s1.mov notarget.mov rel.mov";
        QTest::newRow("flat, images among links: nothing")
            << int(flat) << std::optional(MediaKind::image) << SymlinkVisibilityFilter::symlinksOnly << QSet<QString>()
            << QSet<QString>() << "";
        QTest::newRow("events, input order") << int(events) << any << all << QSet<QString>() << QSet<QString>()
                                             << QStringLiteral("<Day 3> a1.mov s1.mov notarget.mov <Night 2> s2.wav "
                                                               "rel.mov <%1 2> loose.jpg x.m4a")
                                                    .arg(u);
        QTest::newRow("events, originals: Night has no header")
            << int(events) << any << SymlinkVisibilityFilter::originalsOnly << QSet<QString>() << QSet<QString>()
            << QStringLiteral("<Day 1> a1.mov <%1 2> loose.jpg x.m4a").arg(u);
        QTest::newRow("events, Day collapsed")
            << int(events) << any << all << QSet<QString>() << QSet<QString>{"Day"}
            << QStringLiteral("<Day 3> <Night 2> s2.wav rel.mov <%1 2> loose.jpg x.m4a").arg(u);
        QTest::newRow("volumes, Media and media one group")
            << int(volumes) << any << all << QSet<QString>() << QSet<QString>()
            << "[Macintosh HD 4] a1.mov loose.jpg notarget.mov x.m4a [Media 3] s1.mov s2.wav rel.mov";
        QTest::newRow("volumes, links only") << int(volumes) << any << SymlinkVisibilityFilter::symlinksOnly
                                             << QSet<QString>() << QSet<QString>()
                                             << "[Macintosh HD 1] notarget.mov [Media 3] s1.mov s2.wav rel.mov";
        QTest::newRow("volumes, Media collapsed") << int(volumes) << any << all << QSet<QString>{"Media"}
                                                  << QSet<QString>()
                                                  << "[Macintosh HD 4] a1.mov loose.jpg notarget.mov x.m4a [Media 3]";
        QTest::newRow("volumes, the other spelling collapses nothing")
            << int(volumes) << any << all << QSet<QString>{"media"} << QSet<QString>()
            << "[Macintosh HD 4] a1.mov loose.jpg notarget.mov x.m4a [Media 3] s1.mov s2.wav rel.mov";
        QTest::newRow("both") << int(both) << any << all << QSet<QString>() << QSet<QString>()
                              << QStringLiteral("[Macintosh HD 4] <Day 2> a1.mov notarget.mov <%1 2> loose.jpg x.m4a "
                                                "[Media 3] <Day 1> s1.mov <Night 2> s2.wav rel.mov")
                                     .arg(u);
        QTest::newRow("both, Day collapsed under both volumes")
            << int(both) << any << all << QSet<QString>() << QSet<QString>{"Day"}
            << QStringLiteral("[Macintosh HD 4] <Day 2> <%1 2> loose.jpg x.m4a [Media 3] <Day 1> <Night 2> s2.wav "
                              "rel.mov")
                   .arg(u);
        QTest::newRow("both, Media collapsed hides its events")
            << int(both) << any << all << QSet<QString>{"Media"} << QSet<QString>()
            << QStringLiteral("[Macintosh HD 4] <Day 2> a1.mov notarget.mov <%1 2> loose.jpg x.m4a [Media 3]").arg(u);
        QTest::newRow("both, audio: the only file names the volume") << int(both) << std::optional(MediaKind::audio) << all << QSet<QString>()
                                     << QSet<QString>()
                                     << QStringLiteral("[Macintosh HD 1] <%1 1> x.m4a [media 1] <Night 1> s2.wav").arg(u);
    }
    void rows()
    {
        QFETCH(int, mode);
        QFETCH(std::optional<MediaKind>, kind);
        QFETCH(SymlinkVisibilityFilter, links);
        QFETCH(QSet<QString>, collapsedVolumes);
        QFETCH(QSet<QString>, collapsedEvents);
        QFETCH(QString, expected);
        const bool byEvent = mode == events || mode == both;
        const bool byVolume = mode == volumes || mode == both;
        const Page3DisplaySnapshot snapshot = makeSnapshot(
            files, groups, kind, links, byEvent, byVolume, {}, {}, collapsedVolumes, collapsedEvents);
        QCOMPARE(describe(snapshot.displayItems), expected);
        // Only the current mode's lists are filled.
        QCOMPARE(snapshot.volumeGroups.isEmpty(), mode != volumes);
        QCOMPARE(snapshot.volumeEventGroups.isEmpty(), mode != both || snapshot.flatFiles.isEmpty());
        QVERIFY(mode == flat || mode == events || snapshot.groupedFiles.isEmpty());
        // The load pipeline's maps give the same rows as the paths.
        const Page3PreprocessSnapshot lists =
            makePage3PreprocessSnapshot(files, {}, {}, QStringLiteral("L"), unknown);
        const QHash<QUuid, QString> &volumeMap = lists.fileVolumeNameMap;
        const QHash<QUuid, QString> &eventMap = lists.fileEventNameMap;
        const Page3DisplaySnapshot mapped = makeSnapshot(
            files, groups, kind, links, byEvent, byVolume, volumeMap, eventMap, collapsedVolumes, collapsedEvents);
        QCOMPARE(describe(mapped.displayItems), expected);
    }

    void flatModeWithNothingLeftHasNoGroup()
    {
        const Page3DisplaySnapshot snapshot = makeSnapshot(
            files, groups, MediaKind::image, SymlinkVisibilityFilter::symlinksOnly, false, false, {}, {}, {}, {});
        QVERIFY(snapshot.groupedFiles.isEmpty());
        const Page3DisplaySnapshot some = makeSnapshot(
            files, groups, MediaKind::image, SymlinkVisibilityFilter::all, false, false, {}, {}, {}, {});
        QCOMPARE(some.groupedFiles.size(), 1);
        QCOMPARE(some.groupedFiles.first().id, QString());
    }

    void emptyLibraryIsEmptyInEveryMode()
    {
        for (int mode = flat; mode <= both; ++mode) {
            const Page3DisplaySnapshot snapshot = makeSnapshot(
                {}, {}, std::nullopt, SymlinkVisibilityFilter::all, mode == events || mode == both,
                mode == volumes || mode == both, {}, {}, {}, {});
            QVERIFY(snapshot.flatFiles.isEmpty());
            QVERIFY(snapshot.groupedFiles.isEmpty());
            QVERIFY(snapshot.volumeGroups.isEmpty());
            QVERIFY(snapshot.volumeEventGroups.isEmpty());
            QVERIFY(snapshot.displayItems.isEmpty());
        }
    }

    void rowIdsIndentsAndCounts()
    {
        const Page3DisplaySnapshot events = makeSnapshot(
            files, groups, std::nullopt, SymlinkVisibilityFilter::all, true, false, {}, {}, {}, {});
        QCOMPARE(events.displayItems.first().id(), QStringLiteral("evt__Day"));
        const auto &file = std::get<Page3MediaDisplayItem::File>(events.displayItems.at(1).row);
        QCOMPARE(file.id, "file_" + json::uuidText(files.first().id));
        QCOMPARE(file.indent, 12.0);
        QCOMPARE(file.volumeName, QString());

        const Page3DisplaySnapshot both = makeSnapshot(
            files, groups, std::nullopt, SymlinkVisibilityFilter::all, true, true, {}, {}, {}, {});
        const auto &internal = std::get<Page3MediaDisplayItem::VolumeHeader>(both.displayItems.first().row);
        QCOMPARE(internal.id, QStringLiteral("vol_Macintosh HD"));
        QCOMPARE(internal.videoCount, 2);
        QCOMPARE(internal.audioCount, 1);
        QCOMPARE(internal.imageCount, 1);
        QVERIFY(internal.isInternal);
        QCOMPARE(both.displayItems.at(1).id(), QStringLiteral("evt_Macintosh HD_Day"));
        QCOMPARE(std::get<Page3MediaDisplayItem::File>(both.displayItems.at(2).row).indent, 28.0);

        const Page3DisplaySnapshot flat = makeSnapshot(
            files, groups, std::nullopt, SymlinkVisibilityFilter::all, false, false, {}, {}, {}, {});
        QCOMPARE(std::get<Page3MediaDisplayItem::File>(flat.displayItems.first().row).indent, 0.0);
    }

    // The page's list model follows the snapshot through toggles and a
    // filter change as row changes, never a reset, so that the view keeps
    // its scroll position.
    void listModelFollowsToggles()
    {
        const QString lib = rig->env.root() + "/M.fcpbundle";
        const QString v = rig->env.volumesFolder();
        const QList<FCPMediaFile> originals{mediaFile(lib + "/Day.fcpevent/o1.mov"),
                                            mediaFile(lib + "/Day.fcpevent/o2.wav", MediaKind::audio),
                                            mediaFile(lib + "/Night.fcpevent/o3.mov")};
        const QList<FCPMediaFile> links{linkFile(lib + "/Day.fcpevent/l1.mov", v + "/Media/l1.mov"),
                                        linkFile(lib + "/Night.fcpevent/l2.mov", v + "/Media/l2.mov")};
        await(rig->store.loadAsync());
        rig->store.saveLibraryData(lib, libraryRecord(lib, originals, links));
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        rig->model->loadPipeline().setSelectedLibraryURL(lib);
        QVERIFY(reached(applied, 1));
        rig->model->displayList().setShowEventGrouping(true);
        page3::Page3MediaListModel list;
        const QSet<QUuid> assigned;
        list.setFileBuilder([&](const FCPMediaFile &file, double indent) {
            return page3::buildFileRow(file, indent, page3::fileRowSourcesOf(*rig->model, assigned));
        });
        // As the page's list view follows the model.
        for (auto signal : {&Page3DisplayList::displaySnapshotChanged, &Page3DisplayList::displayRowsToggled})
            connect(&rig->model->displayList(), signal, &list, [&] { list.setSnapshot(rig->model->displayList().displaySnapshot()); });
        list.setSnapshot(rig->model->displayList().displaySnapshot());
        const auto ids = [&] {
            QStringList out;
            for (int row = 0; row < list.rowCount(); ++row)
                out.append(list.rowAt(row).id);
            return out;
        };
        const auto expectedIds = [&] {
            QStringList out;
            for (const Page3MediaDisplayItem &item : rig->model->displayList().displaySnapshot().displayItems)
                out.append(item.id());
            return out;
        };
        QCOMPARE(ids(), expectedIds());
        QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        // "Day" is an event under both volumes: its rows under each go, and
        // the rows before the first of them are never touched.
        const int firstDayFile = int(ids().indexOf(QRegularExpression(QStringLiteral("^file_.*"))));
        rig->model->displayList().toggleEventCollapsed("Day");
        QVERIFY(!removed.isEmpty());
        QVERIFY(removed.first().at(1).toInt() >= firstDayFile);
        QCOMPARE(ids(), expectedIds());
        rig->model->displayList().toggleEventCollapsed("Day");
        QVERIFY(!inserted.isEmpty());
        QCOMPARE(ids(), expectedIds());
        rig->model->displayList().toggleVolumeCollapsed("Media");
        QCOMPARE(ids(), expectedIds());
        QCOMPARE(rig->model->displayList().visibleFileOrder().size(), 3);
        rig->model->displayList().setMediaTypeFilter(Page3MediaTypeFilter::audio);
        QCOMPARE(ids(), expectedIds());
        QCOMPARE(reset.size(), 0);
    }

    // The model keeps its lists' index from one change to the next: after
    // each change its rows are those a build from scratch gives, each file
    // row's id is its own, and new lists of the same size (a rename) are
    // indexed again.
    void changesAgreeWithAFreshBuild()
    {
        const QString lib = rig->env.root() + "/N.fcpbundle";
        const QString v = rig->env.volumesFolder();
        const QString event = lib + "/Event.fcpevent/";
        const QString event2 = lib + "/Event 2.fcpevent/";
        const QList<FCPMediaFile> originals{mediaFile(event + "o1.mov"), mediaFile(event2 + "o2.wav", MediaKind::audio),
                                            mediaFile(event2 + "o3.mov")};
        const QList<FCPMediaFile> links{linkFile(event + "l1.mov", v + "/Media/l1.mov"),
                                        linkFile(event2 + "l2.wav", v + "/media/l2.wav", MediaKind::audio),
                                        linkFile(event + "l3.mov", v + "/Other/l3.mov")};
        await(rig->store.loadAsync());
        const StoredLibraryData record = libraryRecord(lib, originals, links);
        rig->store.saveLibraryData(lib, record);
        QSignalSpy applied(&rig->model->loadPipeline(), &Page3LoadPipeline::loadApplied);
        rig->model->loadPipeline().setSelectedLibraryURL(lib);
        QVERIFY(reached(applied, 1));
        Page3ViewModel &model = *rig->model;

        const auto kindOf = [](Page3MediaTypeFilter filter) -> std::optional<MediaKind> {
            switch (filter) {
            case Page3MediaTypeFilter::all:
                return std::nullopt;
            case Page3MediaTypeFilter::video:
                return MediaKind::video;
            case Page3MediaTypeFilter::audio:
                return MediaKind::audio;
            case Page3MediaTypeFilter::image:
                return MediaKind::image;
            }
            return std::nullopt;
        };
        const auto ids = [](const QList<Page3MediaDisplayItem> &rows) {
            QStringList out;
            for (const Page3MediaDisplayItem &item : rows)
                out.append(item.id());
            return out;
        };
        const auto check = [&](const char *step) {
            const Page3DisplaySnapshot &shown = model.displayList().displaySnapshot();
            const Page3DisplaySnapshot fresh = makeSnapshot(
                model.library().flatFiles(), model.library().groupedFiles(), kindOf(shown.mediaTypeFilter), shown.symlinkFilter,
                shown.showEventGrouping, shown.showVolumeGrouping, model.library().fileVolumeNameMap(),
                model.library().fileEventNameMap(), shown.collapsedVolumes, shown.collapsedEvents);
            if (describe(shown.displayItems) != describe(fresh.displayItems) || ids(shown.displayItems) != ids(fresh.displayItems))
                QTest::qFail(step, __FILE__, __LINE__);
            for (const Page3MediaDisplayItem &item : shown.displayItems)
                if (const auto *file = std::get_if<Page3MediaDisplayItem::File>(&item.row))
                    if (file->id != Page3DisplayListIndex::fileRowID(file->file->id))
                        QTest::qFail(step, __FILE__, __LINE__);
            return describe(shown.displayItems);
        };

        // What the tests before left set.
        model.displayList().setMediaTypeFilter(Page3MediaTypeFilter::all);
        model.displayList().handleDestinationModeChange(DestinationPanelMode::none);
        for (const QString &name : QSet<QString>(model.displayList().displaySnapshot().collapsedVolumes))
            model.displayList().toggleVolumeCollapsed(name);
        for (const QString &name : QSet<QString>(model.displayList().displaySnapshot().collapsedEvents))
            model.displayList().toggleEventCollapsed(name);
        model.displayList().setShowVolumeGrouping(true);
        model.displayList().setShowEventGrouping(false);
        // Kind then name within each group, as the flat list.
        QCOMPARE(check("volumes"), "[Macintosh HD 3] o1.mov o3.mov o2.wav [Media 2] l1.mov l2.wav [Other 1] l3.mov");
        model.displayList().setMediaTypeFilter(Page3MediaTypeFilter::video);
        QCOMPARE(check("volumes, videos"), "[Macintosh HD 2] o1.mov o3.mov [Media 1] l1.mov [Other 1] l3.mov");
        model.displayList().setMediaTypeFilter(Page3MediaTypeFilter::image); // a kind without files
        QCOMPARE(check("volumes, images"), QString());
        model.displayList().setMediaTypeFilter(Page3MediaTypeFilter::audio);
        QCOMPARE(check("volumes, audio: media spells the group"), "[Macintosh HD 1] o2.wav [media 1] l2.wav");
        model.displayList().setShowEventGrouping(true);
        check("both, audio");
        model.displayList().setMediaTypeFilter(Page3MediaTypeFilter::all);
        model.displayList().toggleEventCollapsed("Event");
        // "Event 2" beside the collapsed "Event" keeps its files.
        QCOMPARE(check("both, Event collapsed"),
                 "[Macintosh HD 3] <Event 1> <Event 2 2> o3.mov o2.wav [Media 2] <Event 1> <Event 2 1> l2.wav "
                 "[Other 1] <Event 1>");
        model.displayList().setShowVolumeGrouping(false);
        QCOMPARE(check("events, Event collapsed"), "<Event 3> <Event 2 3> o3.mov l2.wav o2.wav");
        model.displayList().handleDestinationModeChange(DestinationPanelMode::transfer);
        QCOMPARE(check("events, originals"), "<Event 1> <Event 2 2> o3.mov o2.wav");
        model.displayList().toggleEventCollapsed("Event");
        QCOMPARE(check("events, originals, expanded"), "<Event 1> o1.mov <Event 2 2> o3.mov o2.wav");
        model.displayList().setShowEventGrouping(false);
        QCOMPARE(check("flat, originals"), "o1.mov o3.mov o2.wav");
        model.displayList().handleDestinationModeChange(DestinationPanelMode::none);
        model.displayList().setShowVolumeGrouping(true);
        model.displayList().toggleVolumeCollapsed("Media");
        QCOMPARE(check("volumes, Media collapsed"), "[Macintosh HD 3] o1.mov o3.mov o2.wav [Media 2] [Other 1] l3.mov");

        // The same number of files, one renamed: the rows follow.
        StoredLibraryData renamed = record;
        QList<FCPMediaFile> next = originals;
        next[2].name = QStringLiteral("o3 renamed.mov");
        next[2].url = event2 + next[2].name;
        renamed.originalFiles = next;
        applied.clear();
        emit rig->bus.storageUpdated(StorageUpdateEvent{lib, renamed, StorageUpdateSource::page1Auto});
        QVERIFY(reached(applied, 1));
        QCOMPARE(check("after the rename"), "[Macintosh HD 3] o1.mov o3 renamed.mov o2.wav [Media 2] [Other 1] l3.mov");
        model.displayList().toggleVolumeCollapsed("Media");
        model.displayList().setMediaTypeFilter(Page3MediaTypeFilter::video);
        QCOMPARE(check("after the rename, videos"), "[Macintosh HD 2] o1.mov o3 renamed.mov [Media 1] l1.mov [Other 1] l3.mov");
        model.loadPipeline().setSelectedLibraryURL(std::nullopt);
        model.displayList().setMediaTypeFilter(Page3MediaTypeFilter::all);
    }

    // Only the first file decides a header's drive badges.
    void fileRowIdIsTheUpperCaseText()
    {
        const QUuid ids[] = {QUuid(), QUuid::fromString(QStringLiteral("{0a1b2c3d-4e5f-6789-abcd-ef0123456789}")),
                             QUuid::fromString(QStringLiteral("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF")),
                             QUuid::createUuid()};
        for (const QUuid &id : ids)
            QCOMPARE(Page3DisplayListIndex::fileRowID(id),
                     Page3MediaDisplayItem::fileID(id.toString(QUuid::WithoutBraces).toUpper()));
    }

    void badgesComeFromTheFirstFile()
    {
        rig->volumeInfo.setVolumeIsLocal(rig->media, false);
        clearPathCachesNow();
        const FCPMediaFile onNetwork = mediaFile(rig->media + "/n.mov");
        const FCPMediaFile local = mediaFile("/Work/local.mov");
        const auto network = Page3DisplayListIndex::volumeBadgeFlags({onNetwork, local});
        QVERIFY(network.isNetwork);
        QVERIFY(!network.isInternal);
        const auto internal = Page3DisplayListIndex::volumeBadgeFlags({local, onNetwork});
        QVERIFY(!internal.isNetwork);
        QVERIFY(internal.isInternal);
        const auto none = Page3DisplayListIndex::volumeBadgeFlags({});
        QVERIFY(!none.isNetwork && !none.isInternal);
        rig->volumeInfo.setVolumeIsLocal(rig->media, true);
        clearPathCachesNow();
    }
};

QTEST_GUILESS_MAIN(TestPage3DisplayList)
#include "tst_page3displaylist.moc"
