#include "mediafolders/FolderLookups.h"

#include "RegistryTesting.h"
#include "core/Localizable.h"
#include "support/LogCapture.h"

#include <QtTest>

using namespace rc;
using namespace rc::test;

using namespace std::chrono_literals;

namespace {

struct ProgressCall {
    QString caller;
    QString detail;
    double fraction = 0;
};

// The trees of a folder, as paths (ids are new after a restore).
QStringList treePaths(const MediaFolder &folder)
{
    QStringList paths;
    for (const MediaFile &file : folder.files)
        paths.append(file.url);
    QStringList subfolders;
    collectSubfolderPaths(folder.subfolders, subfolders);
    paths += subfolders;
    std::function<void(const QList<MediaSubfolder> &)> files = [&](const QList<MediaSubfolder> &subs) {
        for (const MediaSubfolder &sub : subs) {
            for (const MediaFile &file : sub.files)
                paths.append(file.url + u'@' + file.size);
            files(sub.subfolders);
        }
    };
    files(folder.subfolders);
    return paths;
}

} // namespace

class RegistryRestoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RegistryTestRun> m_run;

    MediaFoldersManager &registry() { return m_run->registry(); }
    void advance(std::chrono::milliseconds by) { m_run->advance(by); }
    // What a scan leaves: the tree, the load state, the saved structure.
    void scanned(const QUuid &id, const QList<MediaSubfolder> &subfolders, const QStringList &rootFiles,
                 FolderLoadState state = FolderLoadState::complete)
    {
        registry().updateFolder(id, [&](MediaFolder &folder) {
            folder.subfolders = subfolders;
            folder.files.clear();
            for (const QString &name : rootFiles)
                folder.files.append(mediaFile(*folder.resolvedURL, name));
            folder.recalculateCachedCounts();
            folder.loadState = state;
            folder.loadingProgress = state == FolderLoadState::complete ? 1.0 : 0.4;
            folder.scannedFileCount = folder.cachedTotalFileCount;
            folder.estimatedFileCount = folder.cachedTotalFileCount + 1;
        });
        await(registry().convertToCacheStatic(*firstFolderWithId(registry().folderList(), id),
                                              registry().folderSaveGeneration(id), false));
        registry().scheduleCheckpointSave();
    }
    QStringList rootFileNames(int count)
    {
        QStringList names;
        for (int i = 0; i < count; ++i)
            names.append(QStringLiteral("r%1.mov").arg(i));
        return names;
    }

private slots:
    void init() { m_run = std::make_unique<RegistryTestRun>(); }
    void cleanup() { m_run.reset(); }

    // ---- register, restart, restore ------------------------------------------------------

    void aRestartBringsBackTheSameFoldersTreesAndCheckpoints()
    {
        const QString shoot = m_run->env.makeFolder(QStringLiteral("Shoot"));
        const QString nested = m_run->env.makeFolder(QStringLiteral("Shoot/Day 1"));
        const QString other = m_run->env.makeFolder(QStringLiteral("Other"));
        const MediaFolder a = m_run->add(shoot);
        const MediaFolder b = m_run->add(nested);
        const MediaFolder c = m_run->add(other);
        const MediaSubfolder card = subfolder(nested, QStringLiteral("Card"), {QStringLiteral("c1.mov"), QStringLiteral("c2.mov")});
        scanned(a.id, {subfolder(shoot, QStringLiteral("Day 1"), {QStringLiteral("d.mov")}, {card})},
                {QStringLiteral("top.mov")});
        scanned(b.id, {card}, {QStringLiteral("d.mov")}, FolderLoadState::usable);
        registry().toggleFolderExpanded(a.id);
        registry().setFolderTreeExpanded(b.id, true);
        const QList<MediaFolder> before = registry().folderList();

        m_run->rig.restart();
        await(registry().restoreLightweight());
        QVERIFY(registry().didBootstrapLoad());
        QVERIFY(registry().didLoadFoldersStorage());
        QCOMPARE(registry().folderList().size(), 3);
        for (int i = 0; i < 3; ++i) {
            const MediaFolder &now = registry().folderList().at(i);
            const MediaFolder &then = before.at(i);
            QCOMPARE(now.id, then.id);
            QCOMPARE(now.bookmarkData, then.bookmarkData);
            QCOMPARE(now.addedAt, then.addedAt);
            QCOMPARE(now.lastKnownPath, then.lastKnownPath);
            QCOMPARE(now.lastKnownVolumeName, then.lastKnownVolumeName);
            QCOMPARE(now.cachedTotalFileCount, then.cachedTotalFileCount);
            QCOMPARE(now.loadState, then.loadState); // from the checkpoints
            QCOMPARE(now.loadingProgress, then.loadingProgress);
            QCOMPARE(now.scannedFileCount, then.scannedFileCount);
            QCOMPARE(now.estimatedFileCount, then.estimatedFileCount);
            QVERIFY(now.subfolders.isEmpty()); // the light phase brings no trees
        }
        QVERIFY(registry().folderList().at(0).isFullyLoaded);  // complete
        QVERIFY(!registry().folderList().at(1).isFullyLoaded); // usable
        // Expansion does not survive a restart.
        QVERIFY(registry().expandedFolderIDs().isEmpty());
        QVERIFY(registry().expandedSubfolderPaths().isEmpty());

        await(registry().restoreFull());
        QVERIFY(registry().isFolderStructureRestored());
        for (int i = 0; i < 2; ++i) {
            const MediaFolder &now = registry().folderList().at(i);
            QCOMPARE(treePaths(now), treePaths(before.at(i)));
            QVERIFY(now.isScanComplete);
            QCOMPARE(now.loadState, FolderLoadState::complete);
            QCOMPARE(now.scannedFileCount, before.at(i).cachedTotalFileCount);
        }
        QCOMPARE(registry().folderList().at(0).cachedTotalFileCount, 4);
        // The folder that was never scanned has no stored tree and keeps its state.
        QCOMPARE(registry().folderList().at(2).loadState, FolderLoadState::registered);
        QCOMPARE(m_run->rig.scanning.accessibilityRefreshes, 1);
        QCOMPARE(m_run->rig.usage.restoreCompletions, 1);
    }

    // ---- the light phase -------------------------------------------------------------------

    void noFileGivesAnEmptyRegistryAndTheFullPhaseSavesIt()
    {
        LogCapture log;
        await(registry().restoreLightweight());
        QVERIFY(registry().folderList().isEmpty());
        QVERIFY(registry().didLoadFoldersStorage());
        QVERIFY(log.linesContaining(QStringLiteral("미디어 폴더")).isEmpty());
        int perFolder = 0;
        const MediaFoldersManager::FolderProgress progress = [&perFolder](QUuid, double) -> QCoro::Task<> {
            ++perFolder;
            co_return;
        };
        await(registry().restoreFull(progress));
        QVERIFY(registry().isScanComplete());
        QCOMPARE(perFolder, 0);
        advance(500ms);
        QCOMPARE(readBytes(m_run->env.storageFile(QStringLiteral("media_folders.json"))),
                 QByteArrayLiteral("{\"folders\":[],\"version\":1}"));
    }

    void twoLightRestoresReadTheListOnce()
    {
        QList<ProgressCall> calls;
        const auto reporter = [&calls](QString name) {
            return MediaFoldersManager::LightRestoreProgress(
                [&calls, name](QString, QString detail, double fraction) -> QCoro::Task<> {
                    calls.append({name, detail, fraction});
                    co_return;
                });
        };
        const MediaFoldersManager::LightRestoreProgress first = reporter(QStringLiteral("first"));
        const MediaFoldersManager::LightRestoreProgress second = reporter(QStringLiteral("second"));
        QCoro::Task<> one = registry().restoreLightweight(first);
        QCoro::Task<> two = registry().restoreLightweight(second);
        await(std::move(one));
        await(std::move(two));
        QCOMPARE(calls.size(), 4);
        QCOMPARE(calls.at(0).fraction, 0.15);
        QCOMPARE(calls.at(1).fraction, 0.5);
        QCOMPARE(calls.at(2).caller, QStringLiteral("first"));
        QCOMPARE(calls.at(2).detail, localized(QStringLiteral("미디어 폴더 경량 복원 완료")));
        QCOMPARE(calls.at(3).caller, QStringLiteral("second"));
        QCOMPARE(calls.at(3).detail, localized(QStringLiteral("미디어 폴더 복원 완료")));
        QCOMPARE(calls.at(3).fraction, 1.0);
        QCOMPARE(registry().stateRevision(), quint64(1)); // one read, one direct increment
        // A third one after the end only reports completion.
        const MediaFoldersManager::LightRestoreProgress third = reporter(QStringLiteral("third"));
        await(registry().restoreLightweight(third));
        QCOMPARE(calls.size(), 5);
        QCOMPARE(calls.at(4).fraction, 1.0);
    }

    // ---- the full phase -----------------------------------------------------------------------

    void aWaitingFullRestoreHearsOfReachableFoldersOnly()
    {
        MediaFolder reachable = folderValue(QStringLiteral("/a"));
        MediaFolder offline = folderValue(QStringLiteral("/b"));
        offline.isOffline = true;
        MediaFolder inaccessible = folderValue(QStringLiteral("/c"));
        inaccessible.isAccessible = false;
        registry().setFolders({reachable, offline, inaccessible});
        QList<QUuid> heard;
        const MediaFoldersManager::FolderProgress waiter = [&heard](QUuid id, double fraction) -> QCoro::Task<> {
            if (fraction == 1.0)
                heard.append(id);
            co_return;
        };
        QCoro::Task<> running = registry().restoreFull();
        QCoro::Task<> waiting = registry().restoreFull(waiter);
        await(std::move(running));
        await(std::move(waiting));
        QCOMPARE(heard, QList<QUuid>{reachable.id});
        // Once finished, a full restore does nothing at all.
        heard.clear();
        await(registry().restoreFull(waiter));
        QVERIFY(heard.isEmpty());
        QCOMPARE(m_run->rig.scanning.accessibilityRefreshes, 1);
    }

    void theFoldersWithTheFewestRootFilesAreRestoredFirst()
    {
        const MediaFolder big = m_run->add(m_run->env.makeFolder(QStringLiteral("Big")));
        const MediaFolder small1 = m_run->add(m_run->env.makeFolder(QStringLiteral("Small 1")));
        const MediaFolder small2 = m_run->add(m_run->env.makeFolder(QStringLiteral("Small 2")));
        scanned(big.id, {}, rootFileNames(50));
        scanned(small1.id, {}, rootFileNames(3));
        scanned(small2.id, {}, rootFileNames(3));
        m_run->rig.restart();
        await(registry().restoreLightweight());
        QList<QUuid> order;
        connect(&registry(), &MediaFoldersService::foldersChanged, this, [&] {
            for (const MediaFolder &folder : registry().folderList())
                if (!folder.files.isEmpty() && !order.contains(folder.id))
                    order.append(folder.id);
        });
        await(registry().restoreFull());
        QCOMPARE(order, (QList<QUuid>{small1.id, small2.id, big.id}));
    }

    void aFolderRemovedDuringTheRestoreGivesItsTreeToNoOther()
    {
        const MediaFolder big = m_run->add(m_run->env.makeFolder(QStringLiteral("Big")));
        const MediaFolder small = m_run->add(m_run->env.makeFolder(QStringLiteral("Small")));
        const MediaFolder last = m_run->add(m_run->env.makeFolder(QStringLiteral("Last")));
        scanned(big.id, {}, rootFileNames(50));
        scanned(small.id, {}, rootFileNames(1));
        scanned(last.id, {}, rootFileNames(2));
        m_run->rig.restart();
        await(registry().restoreLightweight());
        // When Small (position 1) is restored, Big (position 0) goes: Small
        // moves to 0, Last to 1, and the trees of positions 0 and 2 fit nobody.
        bool removed = false;
        connect(&registry(), &MediaFoldersService::foldersChanged, this, [&] {
            const MediaFolder *restored = firstFolderWithId(registry().folderList(), small.id);
            if (!removed && restored && !restored->files.isEmpty()) {
                removed = true;
                registry().removeFolder(big.id);
            }
        });
        await(registry().restoreFull());
        QVERIFY(removed);
        QCOMPARE(registry().folderList().size(), 2);
        QCOMPARE(firstFolderWithId(registry().folderList(), small.id)->files.size(), 1);
        // Last got neither Big's 50 files nor its own from position 2.
        QVERIFY(firstFolderWithId(registry().folderList(), last.id)->files.isEmpty());
    }

    void theRestoreIsBracketedForTheProfiler()
    {
        await(registry().restoreLightweight());
        await(registry().restoreFull());
        QStringList names;
        for (const ProfileEvent &event : m_run->rig.stores().profiler.events())
            if (event.name.startsWith(QStringLiteral("restore"))) // the stores mark their own steps too
                names.append(event.name);
        QCOMPARE(names, (QStringList{QStringLiteral("restore"), QStringLiteral("restore.step4.loadStructures"),
                                     QStringLiteral("restore.step4.loadStructures"),
                                     QStringLiteral("restore.step4b.ensureAnalysisStoragePreload"),
                                     QStringLiteral("restore.step4b.ensureAnalysisStoragePreload"),
                                     QStringLiteral("restore.step5.refreshAccessibility"),
                                     QStringLiteral("restore.step5.refreshAccessibility"),
                                     QStringLiteral("restore.step7.backgroundAnalysis.launched"),
                                     QStringLiteral("restore")}));
        QVERIFY(QFile::exists(m_run->env.storageFile(QStringLiteral("p2_restart_profile.json"))));
    }
};

QTEST_GUILESS_MAIN(RegistryRestoreTest)
#include "tst_registryrestore.moc"
