#include "mediafolders/CheckpointRestore.h"
#include "mediafolders/FolderAnalysisCheckpoint.h"

#include "RegistryTesting.h"
#include "support/LogCapture.h"
#include "support/RecordText.h"

#include <QtTest>

using namespace rc;
using namespace rc::test;

using namespace std::chrono_literals;

namespace {

MediaFolder stateOf(const QString &path, FolderLoadState state, double progress, qint64 scanned, qint64 estimated)
{
    MediaFolder folder = folderValue(path);
    folder.loadState = state;
    folder.loadingProgress = progress;
    folder.scannedFileCount = scanned;
    folder.estimatedFileCount = estimated;
    return folder;
}

} // namespace

class AnalysisCheckpointsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RegistryTestRun> m_run;

    MediaFoldersManager &registry() { return m_run->registry(); }
    void advance(std::chrono::milliseconds by) { m_run->advance(by); }
    QString checkpointFile() const { return m_run->env.storageFile(QStringLiteral("media_folder_analysis_checkpoint.json")); }

private slots:
    void init() { m_run = std::make_unique<RegistryTestRun>(); }
    void cleanup() { m_run.reset(); }

    // ---- writing -------------------------------------------------------------------------

    void oneCheckpointPerFolderInFolderOrder()
    {
        registry().setFolders({stateOf(QStringLiteral("/a"), FolderLoadState::complete, 1.0, 10, 10),
                               stateOf(QStringLiteral("/b"), FolderLoadState::indexing, 0.25, 3, 12)});
        registry().scheduleCheckpointSave();
        // The snapshot is the request's: a later change waits for the next request.
        registry().updateFolderAt(1, [](MediaFolder &f) { f.loadState = FolderLoadState::failed; });
        advance(299ms);
        QVERIFY(!QFile::exists(checkpointFile()));
        advance(1ms);
        const QJsonArray file = readJsonDocument(checkpointFile()).array();
        QCOMPARE(file.size(), 2);
        const QJsonObject second = file.at(1).toObject();
        QCOMPARE(second.value(QStringLiteral("folderId")).toString(), json::uuidText(registry().folderList().at(1).id));
        QCOMPARE(second.value(QStringLiteral("loadState")).toString(), QStringLiteral("indexing"));
        QCOMPARE(second.value(QStringLiteral("loadingProgress")).toDouble(), 0.25);
        QCOMPARE(second.value(QStringLiteral("scannedFileCount")).toInteger(), 3);
        QCOMPARE(second.value(QStringLiteral("estimatedFileCount")).toInteger(), 12);
        QCOMPARE(second.value(QStringLiteral("updatedAt")).toString(), QStringLiteral("2026-01-01T12:00:00Z"));
        QCOMPARE(file.at(0).toObject().value(QStringLiteral("loadState")).toString(), QStringLiteral("complete"));
    }

    // ---- the record's text ---------------------------------------------------------------

    void aCheckpointWritesItsMembersInKeyOrder()
    {
        const FolderAnalysisCheckpoint checkpoint{QUuid(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")),
                                                  FolderLoadState::indexing, 0.25, 3, 12,
                                                  QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC)};
        QCOMPARE(writtenText(checkpoint), QByteArrayLiteral(R"({"estimatedFileCount":12,"folderId":"6F9619FF-8B86-D011-B42D-00C04FC964FF","loadState":"indexing","loadingProgress":0.25,"scannedFileCount":3,"updatedAt":"2026-01-01T12:00:00Z"})"));
    }

    void aCheckpointIsReadWholeOrNotAtAll_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("read");
        const QString whole = QStringLiteral(R"({"estimatedFileCount":12,"folderId":"6F9619FF-8B86-D011-B42D-00C04FC964FF","loadState":"indexing","loadingProgress":0.25,"scannedFileCount":3,"updatedAt":"2026-01-01T12:00:00Z"})");
        QTest::newRow("any order, unknown keys ignored")
            << QByteArrayLiteral(R"({"updatedAt":"2026-01-01T12:00:00Z","more":1,"scannedFileCount":3,"loadingProgress":0.25,"loadState":"indexing","folderId":"6F9619FF-8B86-D011-B42D-00C04FC964FF","estimatedFileCount":12})")
            << whole;
        QTest::newRow("the first missing member in reading order is named")
            << QByteArrayLiteral(R"({"estimatedFileCount":12,"loadingProgress":0.25})")
            << QStringLiteral("error: missing key at folderId");
        QTest::newRow("null reads as missing")
            << QByteArrayLiteral(R"({"estimatedFileCount":12,"folderId":"6F9619FF-8B86-D011-B42D-00C04FC964FF","loadState":"indexing","loadingProgress":0.25,"scannedFileCount":3,"updatedAt":null})")
            << QStringLiteral("error: missing key at updatedAt");
        QTest::newRow("a load state of no known name")
            << QByteArrayLiteral(R"({"estimatedFileCount":12,"folderId":"6F9619FF-8B86-D011-B42D-00C04FC964FF","loadState":"Indexing","loadingProgress":0.25,"scannedFileCount":3,"updatedAt":"2026-01-01T12:00:00Z"})")
            << QStringLiteral(R"(error: corrupted value at loadState: no case named "Indexing")");
        QTest::newRow("a count with a fraction")
            << QByteArrayLiteral(R"({"estimatedFileCount":12.5,"folderId":"6F9619FF-8B86-D011-B42D-00C04FC964FF","loadState":"indexing","loadingProgress":0.25,"scannedFileCount":3,"updatedAt":"2026-01-01T12:00:00Z"})")
            << QStringLiteral("error: corrupted value at estimatedFileCount: number is not a 64-bit integer");
        QTest::newRow("progress as text")
            << QByteArrayLiteral(R"({"estimatedFileCount":12,"folderId":"6F9619FF-8B86-D011-B42D-00C04FC964FF","loadState":"indexing","loadingProgress":"0.25","scannedFileCount":3,"updatedAt":"2026-01-01T12:00:00Z"})")
            << QStringLiteral("error: type mismatch at loadingProgress: expected number");
        QTest::newRow("not an object") << QByteArrayLiteral("[]") << QStringLiteral("error: type mismatch: expected object");
    }

    void aCheckpointIsReadWholeOrNotAtAll()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, read);
        QCOMPARE(readBack<FolderAnalysisCheckpoint>(text), read);
    }

    void anEmptyRegistryWritesAnEmptyArray()
    {
        registry().saveCheckpointsSynchronously();
        QCOMPARE(readBytes(checkpointFile()), QByteArrayLiteral("[]"));
    }

    void neitherWriterWritesDuringAFactoryReset()
    {
        registry().setFolders({stateOf(QStringLiteral("/a"), FolderLoadState::complete, 1.0, 1, 1)});
        registry().scheduleCheckpointSave(); // asked before: dropped by the reset
        registry().factoryReset();
        registry().scheduleCheckpointSave();
        registry().saveCheckpointsSynchronously();
        advance(1s);
        QVERIFY(!QFile::exists(checkpointFile()));
    }

    // ---- reading and applying --------------------------------------------------------------

    void aRestoredLoadStateDecidesWhetherTheFolderIsFullyLoaded_data()
    {
        QTest::addColumn<FolderLoadState>("state");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::newRow("complete") << FolderLoadState::complete << false << true;
        QTest::newRow("degraded") << FolderLoadState::degraded << true << false;
        QTest::newRow("usable") << FolderLoadState::usable << true << false;
        QTest::newRow("enriching") << FolderLoadState::enriching << true << false;
        QTest::newRow("failed keeps it") << FolderLoadState::failed << true << true;
        QTest::newRow("indexing keeps it") << FolderLoadState::indexing << false << false;
        QTest::newRow("registered keeps it") << FolderLoadState::registered << true << true;
    }
    void aRestoredLoadStateDecidesWhetherTheFolderIsFullyLoaded()
    {
        QFETCH(FolderLoadState, state);
        QFETCH(bool, before);
        QFETCH(bool, after);
        MediaFolder folder = folderValue(QStringLiteral("/a"));
        folder.isFullyLoaded = before;
        registry().setFolders({folder, folderValue(QStringLiteral("/b"))});
        checkpointrestore::applyCheckpoints(
            registry(), {FolderAnalysisCheckpoint{folder.id, state, 0.5, 7, 9, m_run->clock.now()},
                         FolderAnalysisCheckpoint{QUuid::createUuid(), FolderLoadState::complete, 1, 1, 1,
                                                  m_run->clock.now()}});
        const MediaFolder &applied = registry().folderList().at(0);
        QCOMPARE(applied.loadState, state);
        QCOMPARE(applied.loadingProgress, 0.5);
        QCOMPARE(applied.scannedFileCount, 7);
        QCOMPARE(applied.estimatedFileCount, 9);
        QCOMPARE(applied.isFullyLoaded, after);
        // The checkpoint of a folder that is not registered changes nothing.
        QCOMPARE(registry().folderList().at(1).loadState, FolderLoadState::registered);
    }

    void unusableFilesChangeNothingAndSayNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("damaged") << QByteArrayLiteral("[{\"folderId\":");
        QTest::newRow("a member missing") << QByteArrayLiteral("[{\"folderId\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\"}]");
    }
    void unusableFilesChangeNothingAndSayNothing()
    {
        QFETCH(QByteArray, content);
        if (!content.isEmpty())
            writeBytes(checkpointFile(), content);
        writeBytes(m_run->env.storageFile(QStringLiteral("media_folders_ui_state.json")), "garbage");
        registry().setFolders({folderValue(QStringLiteral("/a"))});
        registry().toggleFolderExpanded(registry().folderList().at(0).id);
        registry().toggleSubfolderExpanded(QStringLiteral("/a/x"));
        LogCapture log;
        await(registry().loadCheckpoints());
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(registry().folderList().at(0).loadState, FolderLoadState::registered);
        QVERIFY(registry().expandedFolderIDs().isEmpty());
        QVERIFY(registry().expandedSubfolderPaths().isEmpty());
    }

    // ---- acting on the restored state ------------------------------------------------------

    void onlyReachableUnfinishedFoldersAreRefreshed()
    {
        MediaFolder offline = stateOf(QStringLiteral("/off"), FolderLoadState::usable, 0.5, 1, 2);
        offline.isOffline = true;
        MediaFolder unreachable = stateOf(QStringLiteral("/no"), FolderLoadState::indexing, 0.5, 1, 2);
        unreachable.isAccessible = false;
        MediaFolder unresolved = stateOf(QStringLiteral("/un"), FolderLoadState::enriching, 0.5, 1, 2);
        unresolved.resolvedURL.reset();
        const MediaFolder usable = stateOf(QStringLiteral("/ok"), FolderLoadState::usable, 0.5, 1, 2);
        const MediaFolder complete = stateOf(QStringLiteral("/done"), FolderLoadState::complete, 1, 2, 2);
        const MediaFolder enriching = stateOf(QStringLiteral("/more"), FolderLoadState::enriching, 0.7, 1, 2);
        registry().setFolders({offline, unreachable, unresolved, usable, complete, enriching});
        QSignalSpy refreshes(&m_run->rig.stores().bus, &MediaFolderEventBus::folderNeedsRefresh);
        LogCapture log;
        registry().resumeUnfinishedFolders();
        QCOMPARE(refreshes.size(), 2);
        QCOMPARE(refreshes.at(0).at(0).value<QUuid>(), usable.id);
        QCOMPARE(refreshes.at(1).at(0).value<QUuid>(), enriching.id);
        QCOMPARE(log.lines(), QStringList{QStringLiteral("♻️ [AnalysisCheckpoint] 미완료 폴더 자동 새로고침: 2개")});
    }

    void theBackgroundAnalysisStartsOnlyWhereNothingIsKnown()
    {
        MediaFolder scanned = folderValue(QStringLiteral("/Volumes/Media/a"));
        scanned.isScanComplete = true;
        MediaFolder analysed = folderValue(QStringLiteral("/Volumes/Media/b"));
        analysed.isScanComplete = true;
        MediaFolder unscanned = folderValue(QStringLiteral("/Volumes/Media/c"));
        MediaFolder second = folderValue(QStringLiteral("/Volumes/Media/d"));
        second.isScanComplete = true;
        m_run->rig.stores().folderAnalyses.saveAnalysis(*analysed.resolvedURL, m_run->clock.now(), FolderAnalysisResult{});
        registry().setFolders({scanned, analysed, unscanned, second});
        await(registry().launchBackgroundAnalysis());
        QCOMPARE(m_run->rig.analysis.launched, (QList<QUuid>{scanned.id, second.id}));
        QVERIFY(registry().subfolderAnalysisCacheIndex().contains(analysed.id));
        QCOMPARE(registry().backgroundAnalysisFolderIds(), (QSet<QUuid>{scanned.id, second.id}));
    }

    void cancellingStopsBeforeTheNextFolder()
    {
        QList<MediaFolder> folders;
        for (const char *path : {"/a", "/b", "/c"}) {
            MediaFolder folder = folderValue(QString::fromLatin1(path));
            folder.isScanComplete = true;
            folders.append(folder);
        }
        registry().setFolders(folders);
        CancellationToken token;
        m_run->rig.analysis.onLaunch = [&token](const QUuid &) { token.cancel(); };
        await(registry().launchBackgroundAnalysis(token));
        QCOMPARE(m_run->rig.analysis.launched, QList<QUuid>{folders.at(0).id});
    }
};

QTEST_GUILESS_MAIN(AnalysisCheckpointsTest)
#include "tst_analysischeckpoints.moc"
