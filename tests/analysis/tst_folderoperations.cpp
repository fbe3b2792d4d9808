// The operations that keep a folder's analysis current after Phase 3: the
// usage mirrored into the tree, the incremental refresh, files appended and
// removed, healed sizes and the reanalysis.

#include "analysis/AnalysisTesting.h"
#include "analysis/FolderAnalysisOperations.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "model/CollectFiles.h"
#include "platform/SymbolicLink.h"
#include "support/GlobalPoolBlocker.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QThreadPool>

using namespace rc;
using namespace rc::test;

namespace {

// A rescan that reports the changes the test sets.
class FakeRescan final : public FolderTreeRescan
{
public:
    Changes changes;
    QCoro::Task<Changes> incrementalScanWithFallback(QString, QString, QDateTime) override { co_return changes; }
};

MediaFile diskFile(const QString &path)
{
    MediaFile file = mediaFile(path.left(path.lastIndexOf(u'/')), path.mid(path.lastIndexOf(u'/') + 1));
    file.sizeBytes = 16;
    return file;
}

struct OperationsRun : Phase3TestRun {
    FakeRescan rescan;
    FolderAnalysisOperations ops{services(), *registry, *launcher, stores.metadataCache, &rescan};
};

// Files arriving as page 3's sync hands them over: read from the disk
// first (a worker's part there), then put into the trees.
QHash<QString, AppendResult> appendArriving(FolderAnalysisOperations &ops, const QStringList &paths)
{
    return ops.fileEdits().appendArrivals(ops.fileEdits().readArrivals(paths));
}

bool flagOf(const MediaFolder &folder, const QString &path)
{
    for (const MediaFile &file : allFilesOf(folder))
        if (file.url == path)
            return file.isUsed;
    qFatal("no file %s", qPrintable(path));
}


// A tree as text without its random ids, its paths below `volume`: what a
// batch and one file at a time must agree on, order and counts included.
void describe(const QList<MediaSubfolder> &subfolders, const QList<MediaFile> &files, const QString &volume,
              int depth, QStringList &out)
{
    const QString indent(depth * 2, u' ');
    for (const MediaFile &file : files)
        out.append(indent + QStringLiteral("%1 | %2 | %3 | %4").arg(file.name, QString(file.url).remove(volume),
                                                                    file.relativePath, file.size));
    for (const MediaSubfolder &sub : subfolders) {
        out.append(indent + QStringLiteral("[%1] %2 %3/%4").arg(sub.name, QString(sub.url).remove(volume))
                                .arg(sub.cachedTotalFileCount).arg(sub.cachedVideoCount));
        describe(sub.subfolders, sub.files, volume, depth + 1, out);
    }
}

QString outcomeText(const AppendResult &result, const QHash<QUuid, QString> &folderNames, const QString &volume)
{
    if (const auto *a = std::get_if<FileAppended>(&result))
        return QStringLiteral("appended to %1 below %2")
            .arg(folderNames.value(a->folderId), QString(a->parentSubfolderPath.value_or("-")).remove(volume));
    if (const auto *t = std::get_if<FileAlreadyTracked>(&result))
        return QStringLiteral("tracked by %1").arg(folderNames.value(t->folderId));
    return std::holds_alternative<NoOwningFolder>(result) ? "no owner" : "unsupported";
}

// The trees of folders "F" and "F2", and each file's outcome, after the
// files (below the volume) went in at once or one call at a time.
QStringList arrive(const QStringList &files, bool oneByOne)
{
    OperationsRun run;
    const QString root = run.media("F");
    MediaFolder folder = folderValue(root);
    folder.files = {mediaFile(root, "b.mov"), mediaFile(root, "A.mov")}; // not in order
    folder.subfolders = {subfolder(root, "Event 2", {"x.mov"}), subfolder(root, "Event", {"Clip 2.mov", "clip.mov"})};
    folder.recalculateCachedCounts();
    MediaFolder second = folderValue(run.media("F2"));
    second.files = {mediaFile(run.media("F2"), "a.mov")};
    second.recalculateCachedCounts();
    run.registry->setFolders({folder, second});
    const QHash<QUuid, QString> names{{folder.id, "F"}, {second.id, "F2"}};

    QStringList paths;
    for (const QString &file : files)
        paths.append(run.media(file));
    QHash<QString, AppendResult> results;
    if (oneByOne) {
        for (const QString &path : std::as_const(paths))
            results.insert(path, appendArriving(run.ops, {path}).value(path));
    } else {
        results = appendArriving(run.ops, paths);
    }
    const QString volume = run.media();
    QStringList out;
    for (const QString &path : std::as_const(paths))
        out.append(QString(path).remove(volume) + ": " + outcomeText(results.value(path), names, volume));
    for (const QUuid &id : {folder.id, second.id}) {
        const MediaFolder after = run.folder(id);
        out.append(QStringLiteral("%1: %2 files").arg(names.value(id)).arg(after.cachedTotalFileCount));
        describe(after.subfolders, after.files, volume, 1, out);
    }
    return out;
}

} // namespace

class TestFolderOperations : public QObject
{
    Q_OBJECT

private slots:
    void usageIsAppliedByPathToTheTreeAsItIsThen()
    {
        OperationsRun run;
        const QString root = run.media("F");
        MediaFolder folder = folderValue(root);
        MediaSubfolder day = subfolder(root, "Day", {"a.mov", "b.mov"});
        day.files[1].isUsed = true; // no longer used
        folder.subfolders = {day};
        run.registry->setFolders({folder});
        run.more.usage.used = {root + "/Day/a.mov", root + "/Day/c.mov"};

        // The pool is held so that the pass cannot judge the tree and apply
        // its flags before the tree has changed.
        std::optional<GlobalPoolBlocker> pool(std::in_place);
        auto pass = run.ops.usage().updateFileUsageStatus(folder.id);
        // Meanwhile the tree gains c.mov (used) and loses a.mov's sibling order.
        run.registry->updateFolder(folder.id, [&](MediaFolder &f) {
            f.subfolders[0].files.append(mediaFile(root + "/Day", "c.mov"));
        });
        pool.reset();
        await(std::move(pass));

        const MediaFolder after = run.folder(folder.id);
        QCOMPARE(after.subfolders[0].files.size(), 3); // nothing set back from a copy
        QVERIFY(flagOf(after, root + "/Day/a.mov"));
        QVERIFY(!flagOf(after, root + "/Day/b.mov"));
        QVERIFY(flagOf(after, root + "/Day/c.mov"));
    }

    void usageThroughACachedVolumeKey()
    {
        OperationsRun run;
        const QString root = run.media("F");
        MediaFolder folder = folderValue(root);
        folder.files = {mediaFile(root, "k.mov"), mediaFile(root, "n.mov")};
        run.registry->setFolders({folder});
        PathCacheQueue::shared().barrierAsync([&] { setCachedVolumeKey(root + "/k.mov", QStringLiteral("Media:F/k.mov")); });
        PathCacheQueue::shared().drain();
        run.more.usage.usedKeys = {QStringLiteral("Media:F/k.mov"), QStringLiteral("Media:F/n.mov")};
        await(run.ops.usage().updateFileUsageStatus(folder.id));
        QVERIFY(flagOf(run.folder(folder.id), root + "/k.mov"));
        QVERIFY(!flagOf(run.folder(folder.id), root + "/n.mov")); // no cached key: not used
    }

    void reanalysisStopsTheRunningScanAndAnalysisFirst()
    {
        OperationsRun run;
        const QString root = run.env.makeFolder("F", {"A/a.mov"});
        MediaFolder folder = folderValue(root);
        folder.subfolders = {subfolder(root, "A", {"a.mov"})};
        folder.recalculateCachedCounts();
        run.registry->setFolders({folder});
        run.setLibraries({{run.media("L.fcpbundle"), libraryRecord({libraryFile(root + "/A/a.mov")})}});
        run.stores.folderAnalyses.saveAnalysis(root, run.clock.now(), FolderAnalysisResult{});
        run.stores.folderAnalyses.saveAnalysis(root + "/A", run.clock.now(), FolderAnalysisResult{});

        // The pool is held so that the run is still under way when the
        // reanalysis comes: this tiny folder's analysis would otherwise be
        // able to end within its own launch.
        std::optional<GlobalPoolBlocker> pool(std::in_place);
        await(run.launcher->launchPhase3Analysis(folder.id, root, true, std::nullopt));
        QVERIFY(run.launcher->hasTask(folder.id));
        auto reanalysis = run.ops.reanalysis().reanalyzeFolder(folder.id);
        pool.reset();
        await(std::move(reanalysis));

        QCOMPARE(run.scanning.withdrawn, QList<QUuid>{folder.id});
        QVERIFY(!run.launcher->hasTask(folder.id));
        QCOMPARE(run.scanning.enqueued.size(), 1);
        QCOMPARE(run.usageHooks.usageCleared, QList<QUuid>{folder.id});
        drainEvents();
        // The cancelled run stored nothing after the purge.
        QVERIFY(!run.stores.folderAnalyses.getFromMemory(root, true));
        QVERIFY(!run.stores.folderAnalyses.getFromMemory(root + "/A", true));
        const MediaFolder after = run.folder(folder.id);
        QCOMPARE(after.loadState, FolderLoadState::registered);
        QVERIFY(after.subfolders.isEmpty());
        QCOMPARE(run.registry->folderSaveGeneration(folder.id), 1u);
    }

    void reanalysisOfAnUnknownOrUnresolvedFolder()
    {
        OperationsRun run;
        MediaFolder unresolved = folderValue(run.media("U"));
        unresolved.resolvedURL.reset();
        run.registry->setFolders({unresolved});
        const QUuid unknown = QUuid::createUuid();
        await(run.ops.reanalysis().reanalyzeFolder(unknown));
        await(run.ops.reanalysis().reanalyzeFolder(unresolved.id));
        QCOMPARE(run.registry->folderSaveGeneration(unknown), 1u);
        QCOMPARE(run.registry->folderSaveGeneration(unresolved.id), 1u);
        QVERIFY(run.scanning.enqueued.isEmpty());
        QVERIFY(run.scanning.withdrawn.isEmpty());
    }

    void appendAndRemove_data()
    {
        QTest::addColumn<QString>("file"); // below the volume
        QTest::addColumn<QString>("expected");
        QTest::newRow("root file") << "F/new.mov" << "appended";
        QTest::newRow("into a new nested folder") << "F/Day 2/Cam/new.mov" << "appended";
        QTest::newRow("already tracked") << "F/Day/a.mov" << "alreadyTracked";
        QTest::newRow("sibling sharing the prefix") << "F2/new.mov" << "noOwningFolder";
        QTest::newRow("root differing only in case") << "f/new.mov" << "noOwningFolder";
        QTest::newRow("the folder's own path") << "F" << "noOwningFolder";
        QTest::newRow("not media") << "F/notes.txt" << "unsupportedExtension";
    }
    void appendAndRemove()
    {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        OperationsRun run;
        const QString root = run.media("F");
        MediaFolder folder = folderValue(root);
        folder.subfolders = {subfolder(root, "Day", {"a.mov"})};
        folder.recalculateCachedCounts();
        run.registry->setFolders({folder});
        const QString path = run.media(file);
        const auto results = appendArriving(run.ops, {path});
        const AppendResult result = results.value(path);
        const QString kind = std::holds_alternative<FileAppended>(result)        ? "appended"
                             : std::holds_alternative<FileAlreadyTracked>(result) ? "alreadyTracked"
                             : std::holds_alternative<NoOwningFolder>(result)     ? "noOwningFolder"
                                                                                 : "unsupportedExtension";
        QCOMPARE(kind, expected);
        if (kind != "appended")
            return;
        QCOMPARE(run.folder(folder.id).cachedTotalFileCount, 2);
        const FileAppended appended = std::get<FileAppended>(result);
        QCOMPARE(appended.parentSubfolderPath.has_value(), file != "F/new.mov");
        // Taken out again: the folder holds its one file, an emptied
        // subfolder stays.
        const auto removed = run.ops.fileEdits().removeFile({path});
        QVERIFY(std::holds_alternative<FileRemoved>(removed.value(path)));
        QCOMPARE(run.folder(folder.id).cachedTotalFileCount, 1);
        QVERIFY(std::holds_alternative<FileNotTracked>(run.ops.fileEdits().removeFile({path}).value(path)));
    }

    // A batch goes into each folder in one pass and sorts each list once;
    // the trees and outcomes must be those of the same files added one
    // call at a time.
    void aBatchEndsAsOneFileAtATime_data()
    {
        QTest::addColumn<QStringList>("files"); // below the volume
        QTest::newRow("root, known and new subfolders")
            << QStringList{"F/c.mov", "F/Event/a.mov", "F/New/x.mov", "F/New/Deeper/y.mov", "F/aa.mov"};
        QTest::newRow("twice, tracked, another spelling of a path")
            << QStringList{"F/c.mov", "F/c.mov", "F/b.mov", "F/Event/clip.mov", "F/Event/n.mov", "F/Event//n.mov",
                           "F/Event/./m.mov"};
        QTest::newRow("names equal but for case, siblings sharing a prefix")
            << QStringList{"F/B.mov", "F/b2.mov", "F/event/z.mov", "F/Event 2/z.mov", "F/EVENT/q.mov",
                           "F/Event/CLIP.mov", "F2/z.mov", "F2/A.mov"};
        QTest::newRow("chains sharing levels, at several depths")
            << QStringList{"F/N/A/1.mov", "F/N/B/2.mov", "F/N/A/3.mov", "F/M/1.mov", "F/N/a/4.mov",
                           "F/Event/Sub/5.mov", "F/Event 2/Sub/6.mov", "F/N/A/Z/7.mov", "F/N/0.mov"};
        QTest::newRow("not media, outside every folder")
            << QStringList{"F/notes.txt", "G/a.mov", "F2/a.mov", "F", "F/Event/b.mov", "F2/notes.txt"};
    }
    void aBatchEndsAsOneFileAtATime()
    {
        QFETCH(QStringList, files);
        const QStringList oneByOne = arrive(files, true);
        const QStringList batch = arrive(files, false);
        QCOMPARE(batch, oneByOne);
    }

    // An edit saves the folder's tree in the background. The registry going
    // away waits for that conversion, so that it reads the volumes while
    // they are still in place, not those installed afterwards.
    void aTreeConversionEndsWithItsRegistry()
    {
        LogCapture log;
        std::optional<GlobalPoolBlocker> pool(std::in_place);
        {
            OperationsRun run;
            const QString root = run.media("F");
            MediaFolder folder = folderValue(root);
            folder.subfolders = {subfolder(root, "Day", {"a.mov"})};
            folder.recalculateCachedCounts();
            run.registry->setFolders({folder});
            const QString path = root + "/new.mov";
            QVERIFY(std::holds_alternative<FileAppended>(appendArriving(run.ops, {path}).value(path)));
        }
        FakeVolumeInfo later; // the next test's, say
        later.install();
        pool.reset();
        QThreadPool::globalInstance()->waitForDone();
        drainEvents();
        QCOMPARE(log.linesContaining(QStringLiteral("[convertToCacheStatic]")).size(), 1);
        QCOMPARE(later.volumeNameQueries(), 0);
    }

    void aLinkIsNoMediaFile()
    {
        OperationsRun run;
        const QString root = run.env.makeFolder("F", {"real.mov"});
        run.registry->setFolders({folderValue(root)});
        QVERIFY(QFile::link(root + "/real.mov", root + "/link.mov"));
        const auto results = appendArriving(run.ops, {root + "/link.mov"});
        QVERIFY(std::holds_alternative<UnsupportedExtension>(results.value(root + "/link.mov")));
    }

    void aNewRootFileIsMatchedLikeTheRest()
    {
        OperationsRun run;
        const QString root = run.env.makeFolder("F", {"Day/a.mov", "new.mov", "spare.mov"});
        MediaFolder folder = folderValue(root);
        folder.subfolders = {subfolder(root, "Day", {"a.mov"})};
        folder.recalculateCachedCounts();
        run.registry->setFolders({folder});
        await(run.registry->convertToCacheStatic(folder, 0, true));
        FolderAnalysisResult stored;
        stored.totalFiles = 1;
        run.stores.folderAnalyses.saveAnalysis(root, run.clock.now(), stored);
        const QString lib = run.media("L.fcpbundle");
        run.setLibraries({{lib, libraryRecord({libraryFile(root + "/new.mov"),
                                               libraryFile(run.media("Other/spare.mov"))})}});
        run.rescan.changes.files = {diskFile(root + "/new.mov"), diskFile(root + "/spare.mov")};
        QSignalSpy invalidated(&run.stores.bus, &MediaFolderEventBus::foldersInvalidated);
        QSignalSpy published(&run.ops.refresh(), &FolderIncrementalRefresh::refreshPublished);

        await(run.ops.refresh().incrementalRefresh(folder.id));

        const auto after = run.stores.folderAnalyses.getFromMemory(root, true);
        QVERIFY(after);
        QCOMPARE(usedPathsOf(after->analysisResult), QStringList{root + "/new.mov"});
        QCOMPARE(after->analysisResult.reusableFilePaths, QStringList{root + "/spare.mov"});
        QCOMPARE(after->analysisResult.totalFiles, 3);
        QCOMPARE(run.more.usage.updates.size(), 1);
        QCOMPARE(invalidated.count(), 1);
        QCOMPARE(run.folder(folder.id).incrementalUpdateState, IncrementalUpdateState::completed);
        run.clock.advance(std::chrono::milliseconds(500));
        QTRY_COMPARE(published.count(), 1);
        QCOMPARE(run.folder(folder.id).incrementalUpdateState, IncrementalUpdateState::upToDate);
    }

    void refreshWithNothingChangedTouchesNoStore()
    {
        OperationsRun run;
        const QString root = run.env.makeFolder("F", {"Day/a.mov"});
        MediaFolder folder = folderValue(root);
        folder.subfolders = {subfolder(root, "Day", {"a.mov"})};
        folder.recalculateCachedCounts();
        run.registry->setFolders({folder});
        await(run.registry->convertToCacheStatic(folder, 0, true));
        QSignalSpy invalidated(&run.stores.bus, &MediaFolderEventBus::foldersInvalidated);
        await(run.ops.refresh().incrementalRefresh(folder.id));
        QCOMPARE(run.folder(folder.id).incrementalUpdateState, IncrementalUpdateState::upToDate);
        QCOMPARE(invalidated.count(), 0);
        QVERIFY(run.more.usage.updates.isEmpty());
    }

    void healedSizesReachTheFirstFolderHoldingTheFile()
    {
        OperationsRun run;
        const QString root = run.media("F");
        MediaFolder outer = folderValue(root);
        outer.subfolders = {subfolder(root, "In", {"a.mov"})};
        MediaFolder inner = folderValue(root + "/In");
        inner.files = {mediaFile(root + "/In", "a.mov")};
        run.registry->setFolders({outer, inner});
        run.ops.healedSizes().applyHealedSizes({{root + "/In/a.mov", 2048, run.clock.now()},
                                                {root + "/In/zero.mov", 0, run.clock.now()},
                                                {run.media("Lib/x.mov"), 10, run.clock.now()}});
        QCOMPARE(run.folder(outer.id).subfolders[0].files[0].sizeBytes, 2048);
        QCOMPARE(run.folder(inner.id).files[0].sizeBytes, 16);
        // The library's file too reaches the duplicate tracker.
        QCOMPARE(run.more.usage.locations.size(), 2);
    }

    void prefetchProgress_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<double>("expected");
        QTest::newRow("the folder and what is below it") << "/V/A" << 0.5;
        QTest::newRow("a child") << "/V/A/B" << 0.5;
        QTest::newRow("a sibling sharing the prefix") << "/V/AB" << 0.0;
        QTest::newRow("a parent") << "/V" << 0.5;
    }
    void prefetchProgress()
    {
        QFETCH(QString, folder);
        QFETCH(double, expected);
        FolderPrefetchManager prefetch;
        prefetch.setFolderProgress({{"/V/A", {5, 10}}, {"/V/A/B", {5, 10}}, {"/V/ZERO", {0, 0}}});
        QCOMPARE(prefetch.progressForFolder(folder), expected);
        QSignalSpy changed(&prefetch, &FolderPrefetchManager::isPrefetchingChanged);
        prefetch.cancel();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(prefetch.progressForFolder("/V/A"), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestFolderOperations)
#include "tst_folderoperations.moc"
