#include "mediafolders/FolderExpansionState.h"
#include "mediafolders/FolderRemoval.h"
#include "storage/TerminationFlush.h"

#include "RegistryTesting.h"
#include "support/LogCapture.h"

#include <QtTest>

using namespace rc;
using namespace rc::test;

using namespace std::chrono_literals;

class FolderRemovalTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RegistryTestRun> m_run;

    MediaFoldersManager &registry() { return m_run->registry(); }
    void advance(std::chrono::milliseconds by) { m_run->advance(by); }
    // The purge's store work hops to other threads: wait for its end.
    bool purgeEnded(const QString &path)
    {
        return QTest::qWaitFor([&] { return !registry().removal().hasPurgeOverlapping(path); });
    }
    MediaFolder withTree(const QString &path)
    {
        MediaFolder folder = folderValue(path);
        folder.subfolders.append(subfolder(path, QStringLiteral("Day"), {QStringLiteral("a.mov")}));
        folder.subfolders.append(subfolder(path, QStringLiteral("Empty")));
        folder.recalculateCachedCounts();
        return folder;
    }

private slots:
    void init()
    {
        m_run = std::make_unique<RegistryTestRun>();
        await(m_run->rig.stores().folderAnalyses.loadAsync());
        await(m_run->rig.stores().fileAnalyses.loadAsync());
    }
    void cleanup() { m_run.reset(); }

    // ---- the registry's state ------------------------------------------------------------

    void aScanningFolderFreesItsSlotAQueuedOneDoesNot_data()
    {
        QTest::addColumn<bool>("heldSlot");
        QTest::newRow("scanning") << true;
        QTest::newRow("only queued") << false;
    }
    void aScanningFolderFreesItsSlotAQueuedOneDoesNot()
    {
        QFETCH(bool, heldSlot);
        const MediaFolder folder = folderValue(QStringLiteral("/a"));
        registry().setFolders({folder, folderValue(QStringLiteral("/b"))});
        if (heldSlot)
            m_run->rig.scanning.heldSlots.insert(folder.id);
        registry().removeFolder(folder.id);
        QCOMPARE(m_run->rig.scanning.withdrawn, QList<QUuid>{folder.id});
        QCOMPARE(m_run->rig.analysis.cancelled, QList<QUuid>{folder.id});
        QCOMPARE(m_run->rig.scanning.drains, heldSlot ? 1 : 0);
        QCOMPARE(registry().folderList().size(), 1);
    }

    void theFolderLeavesTheRegistryAtOnceAndTheStoresSoonAfter()
    {
        const QString path = m_run->env.makeFolder(QStringLiteral("Shoot"));
        const MediaFolder folder = withTree(path);
        registry().setFolders({folder});
        registry().toggleFolderExpanded(folder.id);
        registry().toggleSubfolderExpanded(path + QStringLiteral("/Day"));
        registry().setSubfolderAnalysisState({{path + QStringLiteral("/Day"),
                                               {path + QStringLiteral("/Day"), SubfolderAnalysisState::completed(), 1, 1}}});
        m_run->rig.stores().folderAnalyses.saveAnalysis(path + QStringLiteral("/Day"), m_run->clock.now(), {});
        await(registry().convertToCacheStatic(folder, 0, true));
        const quint64 revision = registry().stateRevision();

        registry().removeFolder(folder.id);
        QVERIFY(registry().folderList().isEmpty());
        QCOMPARE(registry().stateRevision(), revision + 1);
        QVERIFY(registry().expandedFolderIDs().isEmpty());
        QCOMPARE(registry().folderSaveGeneration(folder.id), quint64(1));
        QCOMPARE(m_run->rig.usage.locationsRemoved, QStringList{path});
        QCOMPARE(m_run->rig.usage.foldersGone, 1);
        QCOMPARE(m_run->rig.metadata.cancelledFolders, QStringList{path});
        QCOMPARE(m_run->rig.stores().dirtyQueue.drainBatch(10, 10).folderRemove, QStringList{path});
        // The stored data waits for the purge.
        QVERIFY(registry().expandedSubfolderPaths().contains(path + QStringLiteral("/Day")));

        QVERIFY(purgeEnded(path));
        advance(500ms);
        QVERIFY(registry().expandedSubfolderPaths().isEmpty());
        QVERIFY(registry().subfolderAnalysisState().isEmpty());
        QVERIFY(m_run->storedFolderAnalyses().isEmpty());
        QVERIFY(!m_run->rig.stores().structures.loadStructure(folder.id));
        QCOMPARE(m_run->rig.usage.usageCleared, QList<QUuid>{folder.id});
        QCOMPARE(m_run->listedPaths(), QStringList());
    }

    void aFolderWithoutAResolvedPathGoesByItsLastKnownPath()
    {
        MediaFolder offline = withTree(QStringLiteral("/Volumes/Gone/Shoot"));
        offline.resolvedURL.reset();
        registry().setFolders({offline});
        registry().toggleSubfolderExpanded(QStringLiteral("/Volumes/Gone/Shoot/Day"));
        m_run->rig.stores().folderAnalyses.saveAnalysis(QStringLiteral("/Volumes/Gone/Shoot/Day"), m_run->clock.now(), {});
        registry().removeFolder(offline.id);
        QVERIFY(purgeEnded(QStringLiteral("/Volumes/Gone/Shoot")));
        advance(500ms);
        QCOMPARE(m_run->rig.usage.locationsRemoved, QStringList{QStringLiteral("/Volumes/Gone/Shoot")});
        QCOMPARE(m_run->rig.stores().dirtyQueue.drainBatch(10, 10).folderRemove,
                 QStringList{QStringLiteral("/Volumes/Gone/Shoot")});
        QVERIFY(m_run->rig.metadata.cancelledFolders.isEmpty());
        QVERIFY(registry().expandedSubfolderPaths().isEmpty());
        QVERIFY(m_run->storedFolderAnalyses().isEmpty());
    }

    void anUnknownIdStillRunsTheRemoval()
    {
        const QUuid unknown = QUuid::createUuid();
        LogCapture log;
        registry().removeFolder(unknown);
        QCOMPARE(registry().folderSaveGeneration(unknown), quint64(1));
        QCOMPARE(registry().stateRevision(), quint64(1));
        advance(500ms);
        QCOMPARE(log.linesContaining(QStringLiteral("저장소 삭제: ") + json::uuidText(unknown)).size(), 1);
        QCOMPARE(readBytes(m_run->listFile()), QByteArrayLiteral("{\"folders\":[],\"version\":1}"));
    }

    void aSiblingSharingAPrefixKeepsItsExpansionAndAnalyses()
    {
        const MediaFolder b = withTree(QStringLiteral("/a/b"));
        const MediaFolder bc = withTree(QStringLiteral("/a/bc"));
        registry().setFolders({b, bc});
        registry().toggleSubfolderExpanded(QStringLiteral("/a/b/Day"));
        registry().toggleSubfolderExpanded(QStringLiteral("/a/bc/Day"));
        m_run->rig.stores().folderAnalyses.saveAnalysis(QStringLiteral("/a/b/Day"), m_run->clock.now(), {});
        m_run->rig.stores().folderAnalyses.saveAnalysis(QStringLiteral("/a/bc/Day"), m_run->clock.now(), {});
        registry().removeFolder(b.id);
        QVERIFY(purgeEnded(QStringLiteral("/a/b")));
        advance(500ms);
        QCOMPARE(registry().expandedSubfolderPaths(), QSet<QString>{QStringLiteral("/a/bc/Day")});
        QCOMPARE(m_run->storedFolderAnalyses(), QStringList{QStringLiteral("/a/bc/Day")});
    }

    void removingAChildKeepsWhatItsRegisteredParentStored()
    {
        const MediaFolder parent = withTree(QStringLiteral("/p"));
        const MediaFolder child = withTree(QStringLiteral("/p/Day"));
        registry().setFolders({parent, child});
        m_run->rig.stores().folderAnalyses.saveAnalysis(QStringLiteral("/p/Day/Day"), m_run->clock.now(), {});
        registry().removeFolder(child.id);
        QVERIFY(purgeEnded(QStringLiteral("/p/Day")));
        advance(500ms);
        QCOMPARE(m_run->storedFolderAnalyses(), QStringList{QStringLiteral("/p/Day/Day")});
        QCOMPARE(m_run->rig.usage.usageKept, QList<QStringList>{QStringList{QStringLiteral("/p")}});
    }

    // The enclosing folder goes: the usage of the one registered inside it,
    // and of its sibling sharing the name's start, is its own and stays.
    void removingAParentKeepsTheUsageOfTheFoldersInsideIt()
    {
        const MediaFolder parent = withTree(QStringLiteral("/p"));
        const MediaFolder child = withTree(QStringLiteral("/p/Day"));
        const MediaFolder sibling = withTree(QStringLiteral("/p/Day 2"));
        registry().setFolders({parent, child, sibling});
        registry().removeFolder(parent.id);
        QVERIFY(purgeEnded(QStringLiteral("/p")));
        advance(500ms);
        QCOMPARE(m_run->rig.usage.usageCleared, QList<QUuid>{parent.id});
        const QList<QStringList> kept{{QStringLiteral("/p/Day"), QStringLiteral("/p/Day 2")}};
        QCOMPARE(m_run->rig.usage.usageKept, kept);
    }

    void aRemovalDuringASaveReachesTheFile_data()
    {
        QTest::addColumn<int>("afterMs"); // when the removal comes, after the save was asked
        QTest::newRow("while the save waits") << 200;
        QTest::newRow("while the save writes") << 500;
    }
    void aRemovalDuringASaveReachesTheFile()
    {
        QFETCH(int, afterMs);
        const MediaFolder a = folderValue(QStringLiteral("/a"));
        registry().setFolders({a, folderValue(QStringLiteral("/b"))});
        registry().saveAsync();
        m_run->clock.advance(std::chrono::milliseconds(afterMs)); // the write may still run
        registry().removeFolder(a.id);
        advance(1s);
        QCOMPARE(m_run->listedPaths(), QStringList{QStringLiteral("/b")});
    }

    void assigningAnEmptyAnalysisStateStillCounts()
    {
        const quint64 before = registry().subfolderAnalysisRevisionCounter();
        QSignalSpy summaries(&registry(), &MediaFoldersService::subfolderAnalysisSummaryChanged);
        registry().setSubfolderAnalysisState({});
        QCOMPARE(registry().subfolderAnalysisRevisionCounter(), before + 1);
        QCOMPARE(registry().subfolderAnalysisSummary().revision, before + 1);
        QCOMPARE(registry().subfolderAnalysisSummary().totalCount, 0);
        QCOMPARE(summaries.size(), 1);
    }

    // ---- the factory reset ----------------------------------------------------------------------

    void afterAFactoryResetNothingRunsOrIsWritten()
    {
        const QString path = m_run->env.makeFolder(QStringLiteral("Shoot"));
        const MediaFolder folder = withTree(path);
        registry().setFolders({folder});
        registry().addPauseReason(folder.id, QStringLiteral("x"));
        registry().saveAsync();
        registry().scheduleCheckpointSave();
        registry().saveUIStateAsync();
        registry().bumpStateRevision();
        registry().bumpStateRevision(); // one published, one scheduled
        const quint64 revision = registry().stateRevision();

        registry().factoryReset();
        QVERIFY(registry().folderList().isEmpty());
        QVERIFY(registry().pausedTasks().isEmpty());
        QCOMPARE(m_run->rig.scanning.cancelAllCalls, 1);
        QCOMPARE(m_run->rig.metadata.cancelAllCalls, 1);
        TerminationFlush::shared().flushAll(); // the observer is gone
        advance(10s);
        QCOMPARE(registry().stateRevision(), revision);
        for (const char *name : {"media_folders.json", "media_folders_ui_state.json",
                                 "media_folder_analysis_checkpoint.json", "subfolder_analysis_cache.json"})
            QVERIFY2(!QFile::exists(m_run->env.storageFile(QString::fromLatin1(name))), name);
    }
};

QTEST_GUILESS_MAIN(FolderRemovalTest)
#include "tst_folderremoval.moc"
