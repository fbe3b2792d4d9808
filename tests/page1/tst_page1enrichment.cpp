// The second half of a library's deferred enrichment, the prune of stale
// locations and the manage-media model of page 1.
#include "Page1PartRigs.h"

#include "pages/libraries/Page1Enrichment.h"
#include "pages/libraries/Page1LibrarySelection.h"
#include "pages/libraries/StaleLocationPrune.h"

#include <QFile>
#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

namespace {

FileLocation locationAt(const QString &path, const QString &volume)
{
    return FileLocation{volume, volume, path, true, QDateTime::currentDateTimeUtc(), std::nullopt};
}

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

class Page1EnrichmentTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page1Rig> m_rig;

    QString expand(QString path) const
    {
        return path.replace("@V", m_rig->env.volumesFolder()).replace("@R", m_rig->env.root());
    }

private slots:
    void init()
    {
        m_rig = std::make_unique<Page1Rig>();
        // A folder left behind by a drive that is gone.
        const QString old = m_rig->env.makeVolume("Old");
        m_rig->volumeInfo.setVolume(old, "Old");
        m_rig->volumeInfo.setMounted(old, false);
    }
    void cleanup() { m_rig.reset(); }

    void prune_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("removed");
        QTest::newRow("gone from a mounted volume") << "@V/Media/a.mov" << "Media" << false << true;
        QTest::newRow("still on a mounted volume") << "@V/Media/a.mov" << "Media" << true << false;
        QTest::newRow("Media2 is not inside Media") << "@V/Media2/a.mov" << "Media2" << false << false;
        QTest::newRow("the volume root itself") << "@V/Media" << "Media" << true << false;
        QTest::newRow("a leftover mount folder") << "@V/Old/a.mov" << "Old" << false << false;
        QTest::newRow("the start-up volume") << "@R/Movies/a.mov" << "Macintosh HD" << false << true;
        QTest::newRow("an unplugged drive's mount folder") << "@R/mnt/drive/a.mov" << "Drive" << false << false;
    }

    void prune()
    {
        QFETCH(QString, path);
        QFETCH(QString, volume);
        QFETCH(bool, exists);
        QFETCH(bool, removed);
        Page1EnrichmentParts parts(*m_rig);
        path = expand(path);
        QDir().mkpath(m_rig->env.root() + "/mnt/drive");
        if (exists && !QFileInfo::exists(path))
            TestEnvironment::writeFile(path, 10);
        const FileIdentity identity{"a.mov", 10};
        m_rig->duplicates.recordLocation(identity, locationAt(path, volume));
        const QSet<FileIdentity> identities{identity};
        await(parts.enrichment.pruneStaleLocations(identities));
        QCOMPARE(m_rig->duplicates.locationsForKey("a.mov", 10).isEmpty(), removed);
    }

    // A location is pruned only where the file system says nothing is there.
    void anUnreadablePathKeepsItsLocation_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("removed");
        QTest::newRow("no such file") << "plain" << true;
        QTest::newRow("a file where its folder stood") << "file as folder" << true;
        QTest::newRow("a dangling link") << "dangling link" << true;
        QTest::newRow("a folder on its way loops back") << "loop" << false;
    }

    void anUnreadablePathKeepsItsLocation()
    {
        QFETCH(QString, place);
        QFETCH(bool, removed);
        Page1EnrichmentParts parts(*m_rig);
        const QString card = m_rig->media + "/Card";
        QString path = card + "/a.mov";
        if (place == "file as folder") {
            TestEnvironment::writeFile(card, 1);
        } else if (place == "dangling link") {
            QDir().mkpath(card);
            QVERIFY(QFile::link(card + "/nowhere.mov", path));
        } else if (place == "loop") {
            QVERIFY(QFile::link(card, card)); // stat answers ELOOP
        }
        const FileIdentity identity{"a.mov", 10};
        m_rig->duplicates.recordLocation(identity, locationAt(path, "Media"));
        await(parts.enrichment.pruneStaleLocations(QSet<FileIdentity>{identity}));
        QCOMPARE(m_rig->duplicates.locationsForKey("a.mov", 10).isEmpty(), removed);
    }

    void theVolumeRootCountsAsMounted()
    {
        const QSet<QString> roots = StaleLocationPrune::listMountedVolumeRoots();
        QVERIFY(roots.contains("/"));
        QVERIFY(roots.contains(m_rig->media));
        QVERIFY(!roots.contains(m_rig->env.volumesFolder() + "/Old"));
        QVERIFY(StaleLocationPrune::liesOnMountedVolume(locationAt(m_rig->media, "Media"), roots));
    }

    void anUnlistableVolumesFolderLeavesOnlyTheStartUpVolume()
    {
        Page1EnrichmentParts parts(*m_rig);
        // A volumes folder that is a file cannot be listed.
        const QString volumes = TestEnvironment::writeFile(m_rig->env.root() + "/VolumesFile", 1);
        m_rig->volumeInfo.setVolumesFolder(volumes);
        const QString media = volumes + "/Media/a.mov";
        const QString home = m_rig->env.root() + "/Movies/a.mov";
        m_rig->duplicates.recordLocation({"a.mov", 10}, locationAt(media, "Media"));
        m_rig->duplicates.recordLocation({"a.mov", 10}, locationAt(home, "Macintosh HD"));
        const QSet<FileIdentity> identities{FileIdentity{"a.mov", 10}};
        await(parts.enrichment.pruneStaleLocations(identities));
        const QList<FileLocation> left = m_rig->duplicates.locationsForKey("a.mov", 10);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().absolutePath, media);
    }

    void aCopySuffixedNameFindsTheFilesKey()
    {
        Page1EnrichmentParts parts(*m_rig);
        const QString gone = m_rig->media + "/Clip.mov";
        m_rig->duplicates.recordLocation({"Clip.mov", 100}, locationAt(gone, "Media"));
        const QSet<FileIdentity> identities{FileIdentity{"Clip (fcp1).mov", 100}};
        await(parts.enrichment.pruneStaleLocations(identities));
        QVERIFY(m_rig->duplicates.locationsForKey("Clip.mov", 100).isEmpty());
        const QSet<FileIdentity> none;
        await(parts.enrichment.pruneStaleLocations(none)); // nothing to do
    }

    void existenceMap_data()
    {
        QTest::addColumn<bool>("unmounted");
        QTest::addColumn<bool>("broken");
        QTest::addColumn<bool>("originalAtTarget");
        QTest::addColumn<int>("expected");
        QTest::newRow("healthy") << false << false << false << int(FileExistenceState::healthy);
        QTest::newRow("broken") << false << true << false << int(FileExistenceState::missing);
        QTest::newRow("unmounted wins over broken") << true << true << false << int(FileExistenceState::unmounted);
        QTest::newRow("an original wins over a link target") << true << false << true
                                                             << int(FileExistenceState::healthy);
    }

    void existenceMap()
    {
        QFETCH(bool, unmounted);
        QFETCH(bool, broken);
        QFETCH(bool, originalAtTarget);
        QFETCH(int, expected);
        Page1EnrichmentParts parts(*m_rig);
        const QString library = m_rig->env.root() + "/L.fcpbundle";
        const QString folder = library + "/E.fcpevent/Original Media";
        // Relative, as links are often written: the key is the path it names.
        const FCPMediaFile link = linkTo("l.mov", "../../../Shared/l.mov", folder);
        const QString targetPath = m_rig->env.root() + "/Shared/l.mov";
        FCPMediaFile original = mediaFile("o.mov", MediaKind::video, folder);
        if (originalAtTarget)
            original.url = targetPath;
        m_rig->store.saveLibraryData(library, recordOf(library, {original}, {link}, 8));
        // A copy elsewhere (the tracker keeps no place inside a bundle).
        m_rig->duplicates.recordLocation({"o.mov", 100}, locationAt(m_rig->media + "/o.mov", "Media"));

        DeferredEnrichment enrichment;
        enrichment.libraryURL = library;
        enrichment.analysisResult.info = recordOf(library, {}, {}).info;
        enrichment.analysisResult.originalFiles = {original};
        enrichment.mergedSymlinks = {link};
        if (unmounted)
            enrichment.finalResolution.stateById.insert(link.id, LinkResolutionState::unmounted);
        else if (broken)
            enrichment.finalResolution.stateById.insert(link.id, LinkResolutionState::missing);
        QList<std::pair<FileIdentity, FileLocation>> pairs{
            {FileIdentity{"o.mov", 100}, locationAt(original.url, "Macintosh HD")}};
        await(parts.enrichment.finishDeferredEnrichment(enrichment, pairs));

        const std::optional<StoredLibraryData> stored = m_rig->store.libraryData(library);
        QCOMPARE(stored->version, 9);
        QCOMPARE(stored->enrichmentVersion, std::optional<qint64>(6));
        QVERIFY(stored->locationsByFileId->contains(idText(original.id)));
        QCOMPARE(int(stored->fileExistenceMap->value(targetPath)), expected);
        QCOMPARE(stored->fileExistenceMap->size(), originalAtTarget ? 1 : 2);
        QVERIFY(parts.enrichment.pendingPruneIdentities.contains(FileIdentity{"o.mov", 100}));
        QVERIFY(m_rig->page3Snapshots.isCached(library));
        QVERIFY(m_rig->relinkSnapshots.isCached(library));
        QCOMPARE(m_rig->dirtyQueue.drainBatch(10, 10).librarySync, QStringList{library});
    }

    void linkTargetsQueueTheMediaFoldersHoldingThem()
    {
        Page1EnrichmentParts parts(*m_rig);
        MediaFolder media, mediaOld, unreachable;
        media.id = QUuid::createUuid();
        media.resolvedURL = m_rig->media + "/Footage";
        mediaOld.id = QUuid::createUuid();
        mediaOld.resolvedURL = m_rig->media + "/Footage-old";
        unreachable.id = QUuid::createUuid();
        unreachable.resolvedURL = m_rig->media + "/Footage";
        unreachable.isAccessible = false;
        m_rig->mediaFolders = {media, mediaOld, unreachable};
        QCOMPARE(parts.enrichment.mediaFolderIdsContainingTargets({m_rig->media + "/Footage/a.mov"}),
                 QList<QUuid>{media.id});
        QCOMPARE(parts.enrichment.mediaFolderIdsContainingTargets({m_rig->media + "/Footage"}),
                 QList<QUuid>{media.id});
        QCOMPARE(parts.enrichment.mediaFolderIdsContainingTargets({m_rig->media + "/Footage-old/x.mov"}),
                 QList<QUuid>{mediaOld.id});

        const QString library = m_rig->env.root() + "/L.fcpbundle";
        DeferredEnrichment enrichment;
        enrichment.libraryURL = library;
        enrichment.mergedSymlinks = {linkTo("a.mov", m_rig->media + "/Footage/a.mov", library + "/E")};
        QList<std::pair<FileIdentity, FileLocation>> pairs;
        await(parts.enrichment.finishDeferredEnrichment(enrichment, pairs));
        QCOMPARE(parts.enrichment.pendingRefreshFolderIds, QSet<QUuid>{media.id});
        QVERIFY(!m_rig->store.libraryData(library)); // no record: nothing saved
    }

    void candidatesAreLocatedWhereTheyAreSeen()
    {
        const QString original = m_rig->media + "/o.mov";
        const QString target = m_rig->media + "/t.mov";
        const QString link = m_rig->env.root() + "/L.fcpbundle/l.mov";
        TestEnvironment::writeFile(original, 5);
        TestEnvironment::writeFile(target, 7);
        QDir().mkpath(m_rig->env.root() + "/L.fcpbundle");
        QFile::link(target, link);
        const auto pairs = Page1Enrichment::locateDuplicationCandidates(
            {{original, false, "o.mov", 5}, {link, true, "l.mov", 7}});
        QCOMPARE(pairs.size(), 2);
        QCOMPARE(pairs[0].second.absolutePath, original);
        QCOMPARE(pairs[0].second.volumeName, QStringLiteral("Media"));
        QCOMPARE(pairs[1].second.absolutePath, target);
        QCOMPARE(pairs[1].first, (FileIdentity{"l.mov", 7}));
    }

    void viewModelReuse_data()
    {
        QTest::addColumn<QString>("between");
        QTest::addColumn<bool>("reused");
        QTest::newRow("same library and filter, with rows") << "nothing" << true;
        QTest::newRow("another filter") << "filter" << false;
        QTest::newRow("no rows in either list") << "empty" << false;
        QTest::newRow("a page 2 analysis") << "page2" << false;
        QTest::newRow("another library") << "library" << false;
    }

    void viewModelReuse()
    {
        QFETCH(QString, between);
        QFETCH(bool, reused);
        Page1ManageMediaParts parts(*m_rig);
        const QString library = m_rig->env.root() + "/L.fcpbundle";
        parts.shownLibrary.setSelectedLibrary(recordOf(library, {}, {}).info);
        AutoRelinkViewModel *first = parts.manageMedia.prepareAutoRelinkViewModel(RelinkMode::linkStatus);
        QVERIFY(first);
        QCOMPARE(parts.manageMedia.autoRelinkCachedLibraryPath(), std::optional<QString>(library));
        if (between != "empty") {
            LinkStatusEntry row;
            row.id = QUuid::createUuid();
            first->setLinkStatusEntries({row});
        }
        first->setSearchText("clip");
        if (between == "filter")
            parts.shownLibrary.setMediaFilter(MediaFilter::mediaType(MediaKind::audio));
        if (between == "page2") {
            emit m_rig->page2.analysisCompleted("/x", FolderAnalysisResult{});
            drainEvents();
        }
        if (between == "library")
            parts.shownLibrary.setSelectedLibrary(recordOf(library + "2", {}, {}).info);
        const int made = m_rig->manageMediaModelsMade;
        AutoRelinkViewModel *second = parts.manageMedia.prepareAutoRelinkViewModel(RelinkMode::fixBroken);
        QCOMPARE(second == first, reused);
        QCOMPARE(m_rig->manageMediaModelsMade, reused ? made : made + 1);
        if (reused) {
            QVERIFY(second->state().searchText.isEmpty());
            QCOMPARE(second->state().relinkMode, RelinkMode::linkStatus); // the tab is left as it was
        } else {
            QCOMPARE(second->state().relinkMode, RelinkMode::fixBroken);
        }
    }

    void withoutALibraryTheKeyIsEmptyAndNothingIsWarmed()
    {
        Page1ManageMediaParts parts(*m_rig);
        AutoRelinkViewModel *made = parts.manageMedia.prepareAutoRelinkViewModel(RelinkMode::externalize);
        QVERIFY(made);
        QCOMPARE(made->currentLibraryPath, std::optional<QString>(QString()));
        QCOMPARE(parts.manageMedia.autoRelinkCachedLibraryPath(), std::optional<QString>(QString()));
    }

    void openingFromPage3WaitsForTheStoreAndShowsTheWindow()
    {
        Page1ViewModel &model = m_rig->makeModel();
        const QString library = m_rig->env.root() + "/L.fcpbundle";
        m_rig->store.saveLibraryData(library, recordOf(library, {mediaFile("a.mov")}, {}));
        model.shownLibrary().setMediaFilter(MediaFilter::mediaType(MediaKind::image));
        await(model.librarySelection().openManageMediaForLibrary(library));
        QVERIFY(model.manageMedia().showAutoRelinkSheet());
        QCOMPARE(model.shownLibrary().selectedFileURL(), std::optional<QString>(library));
        // Switched to the library and painted from its record.
        QCOMPARE(model.shownLibrary().lastHandledLibraryPath(), std::optional<QString>(library));
        QCOMPARE(namesOf(model.shownLibrary().originalFiles()), QStringList{QStringLiteral("a.mov")});
        QVERIFY(model.shownLibrary().mediaFilter() == MediaFilter::all());
        QCOMPARE(model.manageMedia().autoRelinkViewModel()->state().relinkMode, RelinkMode::externalize);

        model.manageMedia().setShowAutoRelinkSheet(false);
        const QString unknown = m_rig->env.root() + "/Unknown.fcpbundle";
        await(model.librarySelection().openManageMediaForLibrary(unknown));
        QVERIFY(!model.manageMedia().showAutoRelinkSheet());
    }

    void externalizedFilesWithoutALibraryCompleteAtOnce()
    {
        Page1RelinkParts parts(*m_rig);
        int completions = 0;
        parts.relinks.applyExternalizedFiles({}, {QUuid::createUuid()}, [&] { ++completions; });
        QCOMPARE(completions, 1);
        parts.shownLibrary.setSelectedLibrary(recordOf("/L.fcpbundle", {}, {}).info);
        parts.relinks.applyExternalizedFiles({}, {}, [&] { ++completions; });
        QCOMPARE(completions, 2);
        // Handed on: ids none of which is an original only complete.
        parts.relinks.applyExternalizedFiles({}, {QUuid::createUuid()}, [&] { ++completions; });
        QCOMPARE(completions, 2);
        drainEvents();
        QCOMPARE(completions, 3);
        QVERIFY(parts.shownLibrary.symlinkedFiles().isEmpty());
    }
};

QTEST_GUILESS_MAIN(Page1EnrichmentTest)
#include "tst_page1enrichment.moc"
