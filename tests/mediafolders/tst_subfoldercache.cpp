#include "mediafolders/SubfolderAnalysisCache.h"

#include "RegistryTesting.h"
#include "support/LogCapture.h"

#include <QtTest>

using namespace rc;
using namespace rc::test;

using namespace std::chrono_literals;

namespace {

SubfolderAnalysisProgress progressOf(const QString &path, SubfolderAnalysisState state, qint64 done = 4,
                                     qint64 total = 5)
{
    return {path, state, done, total};
}

QJsonObject entryJson(const QUuid &id, qint64 version, const QJsonArray &summaries)
{
    return QJsonObject{{QStringLiteral("version"), version},
                       {QStringLiteral("folderId"), json::uuidText(id)},
                       {QStringLiteral("cachedAt"), QStringLiteral("2026-01-01T00:00:00Z")},
                       {QStringLiteral("summaries"), summaries}};
}

QJsonObject summaryJson(const QString &path, bool completed)
{
    return QJsonObject{{QStringLiteral("path"), path},
                       {QStringLiteral("totalFiles"), 5},
                       {QStringLiteral("filesAnalyzed"), 4},
                       {QStringLiteral("isCompleted"), completed}};
}

} // namespace

class SubfolderCacheTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RegistryTestRun> m_run;

    MediaFoldersManager &registry() { return m_run->registry(); }
    void advance(std::chrono::milliseconds by) { m_run->advance(by); }
    QString cacheFile() const { return m_run->env.storageFile(QStringLiteral("subfolder_analysis_cache.json")); }
    QStringList cachedPaths(const QUuid &id)
    {
        QStringList paths;
        for (const CachedSubfolderSummary &s : registry().subfolderCache().store().value(json::uuidText(id)).summaries)
            paths.append(s.path);
        paths.sort();
        return paths;
    }

private slots:
    void init() { m_run = std::make_unique<RegistryTestRun>(); }
    void cleanup() { m_run.reset(); }

    // ---- keeping what an analysis finished -----------------------------------------------

    void onlyCompletedEntriesOfTheFolderItselfAreKept()
    {
        const MediaFolder folder = folderValue(QStringLiteral("/m/P"));
        registry().setFolders({folder});
        registry().setSubfolderAnalysisState({
            {QStringLiteral("/m/P"), progressOf(QStringLiteral("/m/P"), SubfolderAnalysisState::completed())},
            {QStringLiteral("/m/P/Day"), progressOf(QStringLiteral("/m/P/Day"), SubfolderAnalysisState::completed())},
            {QStringLiteral("/m/P2"), progressOf(QStringLiteral("/m/P2"), SubfolderAnalysisState::completed())},
            {QStringLiteral("/m/P/q"), progressOf(QStringLiteral("/m/P/q"), SubfolderAnalysisState::queued())},
            {QStringLiteral("/m/P/a"), progressOf(QStringLiteral("/m/P/a"), SubfolderAnalysisState::analyzing())},
            {QStringLiteral("/m/P/f"), progressOf(QStringLiteral("/m/P/f"), SubfolderAnalysisState::failed({}))},
        });
        LogCapture log;
        registry().updateSubfolderCacheInMemory(folder.id);
        QCOMPARE(cachedPaths(folder.id), (QStringList{QStringLiteral("/m/P"), QStringLiteral("/m/P/Day")}));
        QVERIFY(registry().subfolderAnalysisCacheIndex().contains(folder.id));
        QCOMPARE(log.lines(), QStringList{QStringLiteral("✅ [SubfolderCache] 메모리 갱신: ") + json::uuidText(folder.id)
                                          + QStringLiteral(", 2개 항목")});
        advance(300ms);
        QCOMPARE(readJsonDocument(cacheFile()).object().keys(), QStringList{json::uuidText(folder.id)});
    }

    void nothingIsKeptWithoutACompletedEntryOrARegisteredFolder_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<bool>("completed");
        QTest::newRow("registered, nothing completed") << true << false;
        QTest::newRow("not registered, entries completed") << false << true;
    }
    void nothingIsKeptWithoutACompletedEntryOrARegisteredFolder()
    {
        QFETCH(bool, registered);
        QFETCH(bool, completed);
        const MediaFolder folder = folderValue(QStringLiteral("/m/P"));
        if (registered)
            registry().setFolders({folder});
        // Another folder's entries: an unregistered id must not take them.
        registry().setSubfolderAnalysisState({{QStringLiteral("/m/Other/x"),
                                               progressOf(QStringLiteral("/m/Other/x"),
                                                          completed ? SubfolderAnalysisState::completed()
                                                                    : SubfolderAnalysisState::analyzing())}});
        LogCapture log;
        registry().updateSubfolderCacheInMemory(folder.id);
        QVERIFY(registry().subfolderCache().store().isEmpty());
        QVERIFY(!registry().subfolderAnalysisCacheIndex().contains(folder.id));
        QVERIFY(log.lines().isEmpty());
        advance(1s);
        QVERIFY(!QFile::exists(cacheFile()));
    }

    // ---- restoring -------------------------------------------------------------------------

    void validEntriesOfRegisteredFoldersAreRestored()
    {
        const MediaFolder p = folderValue(QStringLiteral("/m/P"));
        const MediaFolder newer = folderValue(QStringLiteral("/m/N"));
        const MediaFolder empty = folderValue(QStringLiteral("/m/E"));
        const QUuid unregistered = QUuid::createUuid();
        const QJsonObject file{
            {json::uuidText(p.id), entryJson(p.id, 1, {summaryJson(QStringLiteral("/m/P/a"), true),
                                                       summaryJson(QStringLiteral("/m/P/b"), false)})},
            {json::uuidText(newer.id), entryJson(newer.id, 2, {summaryJson(QStringLiteral("/m/N/a"), true)})},
            {json::uuidText(empty.id), entryJson(empty.id, 1, {})},
            {json::uuidText(unregistered), entryJson(unregistered, 1, {summaryJson(QStringLiteral("/u/a"), true)})},
        };
        writeJsonFile(cacheFile(), file);
        await(registry().cachedSubfolderAnalysis());
        // The background load indexes every valid entry, registered or not.
        QCOMPARE(registry().subfolderAnalysisCacheIndex(), (QSet<QUuid>{p.id, unregistered}));

        registry().setFolders({p, newer, empty});
        const quint64 revisionBefore = registry().subfolderAnalysisRevisionCounter();
        LogCapture log;
        registry().restoreSubfolderCache();
        QCOMPARE(registry().subfolderAnalysisCacheIndex(), QSet<QUuid>{p.id});
        QCOMPARE(registry().subfolderAnalysisState().keys(), QStringList{QStringLiteral("/m/P/a")});
        const SubfolderAnalysisProgress restored = registry().subfolderAnalysisState().value(QStringLiteral("/m/P/a"));
        QCOMPARE(restored.state, SubfolderAnalysisState::completed());
        QCOMPARE(restored.filesAnalyzed, 4);
        QCOMPARE(restored.totalFiles, 5);
        QCOMPARE(registry().subfolderAnalysisRevisionCounter(), revisionBefore + 1);
        QCOMPARE(registry().subfolderAnalysisSummary().totalCount, 1);
        QCOMPARE(log.lines(), QStringList{QStringLiteral("✅ [SubfolderCache] 복원 완료: 1개 항목")});

        // Entries that were not restored are written back as they were.
        registry().removeSubfolderCacheEntry(p.id);
        advance(300ms);
        const QJsonObject written = readJsonDocument(cacheFile()).object();
        QCOMPARE(written.value(json::uuidText(newer.id)).toObject().value(QStringLiteral("version")).toInteger(), 2);
        QVERIFY(written.contains(json::uuidText(empty.id)));
        QVERIFY(!written.contains(json::uuidText(p.id)));
    }

    void withoutAFileTheRestoreSaysNothing()
    {
        registry().setFolders({folderValue(QStringLiteral("/m/P"))});
        LogCapture log;
        registry().restoreSubfolderCache();
        QVERIFY(registry().subfolderAnalysisCacheIndex().isEmpty());
        QVERIFY(log.lines().isEmpty());
    }

    void aDamagedFileIsAnEmptyCacheWithOneLine()
    {
        writeBytes(cacheFile(), "{\"x\":");
        LogCapture log;
        await(registry().cachedSubfolderAnalysis());
        QVERIFY(registry().didLoadSubfolderAnalysisCacheIndex());
        QVERIFY(registry().subfolderCache().store().isEmpty());
        QCOMPARE(log.linesContaining(QStringLiteral("❌ [SubfolderCache] 로드 실패: ")).size(), 1);
    }

    // ---- removing and writing --------------------------------------------------------------

    void removingAnUnknownFolderSaysNothingAndWritesNothing()
    {
        LogCapture log;
        registry().removeSubfolderCacheEntry(QUuid::createUuid());
        advance(1s);
        QVERIFY(log.lines().isEmpty());
        QVERIFY(!QFile::exists(cacheFile()));
    }

    void theLastRemovalWritesAnEmptyObject_data()
    {
        QTest::addColumn<bool>("terminateBeforeTheDebounce");
        QTest::newRow("by the debounced write") << false;
        QTest::newRow("at termination, while the write is pending") << true;
    }
    void theLastRemovalWritesAnEmptyObject()
    {
        QFETCH(bool, terminateBeforeTheDebounce);
        const MediaFolder folder = folderValue(QStringLiteral("/m/P"));
        writeJsonFile(cacheFile(), {{json::uuidText(folder.id),
                                     entryJson(folder.id, 1, {summaryJson(QStringLiteral("/m/P/a"), true)})}});
        await(registry().cachedSubfolderAnalysis());
        registry().removeSubfolderCacheEntry(folder.id);
        if (terminateBeforeTheDebounce)
            registry().flushAtTermination();
        else
            advance(300ms);
        QCOMPARE(readBytes(cacheFile()), QByteArrayLiteral("{}"));
    }

    void terminationWithAnEmptyStoreAndNothingPendingLeavesTheFile()
    {
        writeBytes(cacheFile(), "{\"kept\":1}"); // never read: the store is empty
        registry().flushAtTermination();
        QCOMPARE(readBytes(cacheFile()), QByteArrayLiteral("{\"kept\":1}"));
    }

    void aFactoryResetDropsTheCacheAndItsWrites()
    {
        const MediaFolder folder = folderValue(QStringLiteral("/m/P"));
        registry().setFolders({folder});
        registry().setSubfolderAnalysisState(
            {{QStringLiteral("/m/P/a"), progressOf(QStringLiteral("/m/P/a"), SubfolderAnalysisState::completed())}});
        registry().updateSubfolderCacheInMemory(folder.id); // a write is pending
        registry().factoryReset();
        QVERIFY(registry().subfolderCache().store().isEmpty());
        QVERIFY(registry().subfolderAnalysisCacheIndex().isEmpty());
        registry().subfolderCache().scheduleSave();
        registry().saveSubfolderCacheSynchronously();
        advance(1s);
        QVERIFY(!QFile::exists(cacheFile()));
    }
};

QTEST_GUILESS_MAIN(SubfolderCacheTest)
#include "tst_subfoldercache.moc"
