#include "mediafolders/AppStorageDirectory.h"
#include "mediafolders/FolderExpansionState.h"
#include "storage/TerminationFlush.h"

#include "RegistryTesting.h"
#include "support/LogCapture.h"

#include <QtTest>

using namespace rc;
using namespace rc::test;

using namespace std::chrono_literals;

class FolderListFilesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RegistryTestRun> m_run;

    MediaFoldersManager &registry() { return m_run->registry(); }
    void advance(std::chrono::milliseconds by) { m_run->advance(by); }
    QString uiStateFile() const { return m_run->env.storageFile(QStringLiteral("media_folders_ui_state.json")); }
    QJsonObject listJson() const { return readJsonDocument(m_run->listFile()).object(); }

private slots:
    void init() { m_run = std::make_unique<RegistryTestRun>(); }
    void cleanup() { m_run.reset(); }

    // ---- what the files hold -------------------------------------------------------------

    void anEmptyRegistryWritesAnEmptyList()
    {
        registry().saveAsync();
        advance(500ms);
        QCOMPARE(readBytes(m_run->listFile()), QByteArrayLiteral("{\"folders\":[],\"version\":1}"));
    }

    void theListKeepsIdentityPlaceAndCountsOnly()
    {
        MediaFolder placed = folderValue(m_run->env.makeFolder(QStringLiteral("A")));
        placed.lastKnownVolumeName = QStringLiteral("Media");
        placed.subfolders.append(subfolder(*placed.resolvedURL, QStringLiteral("Day"), {QStringLiteral("a.mov")}));
        placed.recalculateCachedCounts();
        placed.isLocalVolume = false;
        MediaFolder nowhere = folderValue(QStringLiteral("/x"));
        nowhere.lastKnownPath.reset();
        nowhere.lastKnownVolumeName.reset();
        registry().setFolders({placed, nowhere});
        registry().toggleFolderExpanded(placed.id);
        registry().toggleSubfolderExpanded(*placed.resolvedURL + QStringLiteral("/Day"));
        registry().saveAsync();
        advance(900ms);

        const QJsonObject file = listJson();
        QCOMPARE(file.keys(), (QStringList{QStringLiteral("folders"), QStringLiteral("version")}));
        const QJsonArray folders = file.value(QStringLiteral("folders")).toArray();
        const QJsonObject first = folders.at(0).toObject();
        QCOMPARE(first.keys(),
                 (QStringList{QStringLiteral("addedAt"), QStringLiteral("bookmarkData"), QStringLiteral("id"),
                              QStringLiteral("isLocalVolume"), QStringLiteral("lastKnownPath"),
                              QStringLiteral("lastKnownVolumeName"), QStringLiteral("savedAudioCount"),
                              QStringLiteral("savedImageCount"), QStringLiteral("savedTotalFileCount"),
                              QStringLiteral("savedVideoCount")}));
        QCOMPARE(first.value(QStringLiteral("savedTotalFileCount")).toInteger(), 1);
        QCOMPARE(first.value(QStringLiteral("isLocalVolume")).toBool(), false);
        QVERIFY(!folders.at(1).toObject().contains(QStringLiteral("lastKnownPath")));
        QVERIFY(!folders.at(1).toObject().contains(QStringLiteral("lastKnownVolumeName")));
        // Expansion was asked to be saved, and the file holds only its version.
        QCOMPARE(readBytes(uiStateFile()), QByteArrayLiteral("{\"version\":1}"));
    }

    // ---- when they are written -----------------------------------------------------------

    void aBurstOfSavesWritesOnceWithTheStateAtWriteTime()
    {
        const MediaFolder a = folderValue(QStringLiteral("/a"));
        registry().setFolders({a});
        registry().saveAsync();
        advance(300ms);
        registry().saveAsync();
        advance(300ms);
        registry().appendFolder(folderValue(QStringLiteral("/b")));
        registry().saveAsync();
        advance(499ms);
        QVERIFY(!QFile::exists(m_run->listFile()));
        registry().appendFolder(folderValue(QStringLiteral("/c"))); // after the last request
        advance(1ms);
        QCOMPARE(m_run->listedPaths(), (QStringList{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")}));
    }

    void theDeferredRegistrationSaveWaitsForIdleScans_data()
    {
        QTest::addColumn<bool>("scanStillRunning");
        QTest::newRow("scans ended") << false;
        QTest::newRow("a scan still runs") << true;
    }
    void theDeferredRegistrationSaveWaitsForIdleScans()
    {
        QFETCH(bool, scanStillRunning);
        registry().setFolders({folderValue(QStringLiteral("/a"))});
        m_run->rig.scanning.scanTasksRunning = true;
        registry().scheduleDeferredRegistrationSave();
        advance(7999ms);
        m_run->rig.scanning.scanTasksRunning = scanStillRunning;
        advance(1ms);
        advance(499ms);
        QVERIFY(!QFile::exists(m_run->listFile()));
        advance(1ms);
        QCOMPARE(QFile::exists(m_run->listFile()), !scanStillRunning);
    }

    void terminationWritesTheListAtOnceButNotTheUIState()
    {
        registry().setFolders({folderValue(QStringLiteral("/a"))});
        registry().saveAsync();
        registry().toggleSubfolderExpanded(QStringLiteral("/a/x"));
        LogCapture log;
        TerminationFlush::shared().flushAll();
        QCOMPARE(m_run->listedPaths(), QStringList{QStringLiteral("/a")});
        QVERIFY(QFile::exists(m_run->env.storageFile(QStringLiteral("media_folder_analysis_checkpoint.json"))));
        QCOMPARE(log.linesContaining(QStringLiteral("✅ [AnalysisCheckpoint] 앱 종료 시 동기 저장 완료")).size(), 1);
        QVERIFY(!QFile::exists(uiStateFile()));
        // The pending debounced save was dropped: nothing writes the list again.
        QFile::remove(m_run->listFile());
        advance(1000ms);
        QVERIFY(!QFile::exists(m_run->listFile()));
    }

    void nothingIsWrittenOnceTheFactoryResetBegan()
    {
        registry().setFolders({folderValue(QStringLiteral("/a"))});
        registry().saveAsync();
        registry().scheduleCheckpointSave();
        registry().toggleSubfolderExpanded(QStringLiteral("/a/x"));
        registry().factoryReset();
        registry().saveSynchronously();
        registry().saveAsync();
        registry().saveUIStateAsync();
        registry().scheduleCheckpointSave();
        registry().saveCheckpointsSynchronously();
        registry().scheduleDeferredRegistrationSave();
        TerminationFlush::shared().flushAll();
        advance(10s);
        for (const char *name : {"media_folders.json", "media_folders_ui_state.json",
                                 "media_folder_analysis_checkpoint.json", "subfolder_analysis_cache.json"})
            QVERIFY2(!QFile::exists(m_run->env.storageFile(QString::fromLatin1(name))), name);
    }

    void aFailedWriteIsOneLogLine()
    {
        makeStorageUnwritable(m_run->env.storageFolder(), UnwritableBy::fileInPlaceOfFolder);
        LogCapture log;
        registry().saveSynchronously();
        QCOMPARE(log.linesContaining(QStringLiteral("미디어 폴더 저장 실패: ")).size(), 1);
    }

    void localVolumeFlagsSaveOnlyWhatChanged_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("saved");
        QTest::newRow("the same value") << true << false;
        QTest::newRow("a changed value") << false << true;
    }
    void localVolumeFlagsSaveOnlyWhatChanged()
    {
        QFETCH(bool, local);
        QFETCH(bool, saved);
        const MediaFolder folder = folderValue(QStringLiteral("/a"));
        registry().setFolders({folder});
        const quint64 revision = registry().stateRevision();
        registry().applyLocalVolumeFlags({{folder.id, local}, {QUuid::createUuid(), false}});
        advance(500ms);
        QCOMPARE(QFile::exists(m_run->listFile()), saved);
        QCOMPARE(registry().stateRevision(), revision + (saved ? 1 : 0));
        QCOMPARE(registry().folderList().at(0).isLocalVolume, local);
    }

    void needsGlobalAnalysisPublishesEvenWithoutAValue()
    {
        const MediaFolder folder = folderValue(QStringLiteral("/a"));
        registry().setFolders({folder});
        registry().setNeedsGlobalAnalysis(folder.id, true);
        QVERIFY(registry().folderList().at(0).needsGlobalAnalysis);
        advance(300ms);
        registry().setNeedsGlobalAnalysis(folder.id, std::nullopt);
        QVERIFY(registry().folderList().at(0).needsGlobalAnalysis);
        QCOMPARE(registry().stateRevision(), quint64(2));
        registry().setNeedsGlobalAnalysis(QUuid::createUuid(), false);
        advance(300ms);
        QCOMPARE(registry().stateRevision(), quint64(2));
    }

    // ---- reading the list back -------------------------------------------------------------

    void aListTheRegistryCannotUseWholeIsKeptAsideBeforeItIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QString>("logged");
        const QByteArray good = *json::sharedJSONEncoder().encode(folderValue(QStringLiteral("/good")));
        QTest::newRow("not JSON") << QByteArrayLiteral("{\"version\":1,\"folders\":[") << QStringList()
                                  << QStringLiteral("미디어 폴더 로드 실패: ");
        QTest::newRow("a newer version") << QByteArray("{\"version\":2,\"folders\":[" + good + "]}") << QStringList()
                                         << QStringLiteral("미디어 폴더 버전 불일치, 초기화");
        QTest::newRow("an older version") << QByteArray("{\"version\":0,\"folders\":[" + good + "]}") << QStringList()
                                          << QStringLiteral("미디어 폴더 버전 불일치, 초기화");
        QTest::newRow("no folders array") << QByteArrayLiteral("{\"version\":1,\"folders\":{}}") << QStringList()
                                          << QStringLiteral("미디어 폴더 로드 실패: ");
        QTest::newRow("one bad entry among good ones")
            << QByteArray("{\"version\":1,\"folders\":[" + good + ",{\"id\":\"nope\"}]}")
            << QStringList{QStringLiteral("/good")} << QStringLiteral("읽지 못한 기록 1개를 건너뜀");
    }
    void aListTheRegistryCannotUseWholeIsKeptAsideBeforeItIsReplaced()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, loaded);
        QFETCH(QString, logged);
        writeBytes(m_run->listFile(), content);
        LogCapture log;
        await(registry().loadFolders());
        QVERIFY(registry().didLoadFoldersStorage());
        QStringList paths;
        for (const MediaFolder &folder : registry().folderList())
            paths.append(*folder.lastKnownPath);
        QCOMPARE(paths, loaded);
        QCOMPARE(log.linesContaining(logged).size(), 1);
        QCOMPARE(readBytes(m_run->listFile()), content); // reading touches nothing

        registry().saveAsync();
        advance(500ms);
        const QStringList aside = movedAsideFiles(m_run->listFile());
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readBytes(aside.at(0)), content);
        QCOMPARE(m_run->listedPaths(), loaded);
        // Kept once: the next save just replaces the file.
        registry().saveAsync();
        advance(500ms);
        QCOMPARE(movedAsideFiles(m_run->listFile()).size(), 1);
    }

    void noListIsAnEmptyRegistryWithoutAWord()
    {
        LogCapture log;
        await(registry().loadFolders());
        QVERIFY(registry().didLoadFoldersStorage());
        QVERIFY(registry().folderList().isEmpty());
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(registry().stateRevision(), quint64(1));
    }

    void theStorageFolderIsMadeOnDemandExceptDuringAReset()
    {
        QDir(m_run->env.storageFolder()).removeRecursively();
        setGlobalFactoryResetInProgress();
        QCOMPARE(appStorageDirectory(), m_run->env.storageFolder());
        QVERIFY(!QFileInfo::exists(m_run->env.storageFolder()));
        resetGlobalFactoryResetFlagForTesting();
        QCOMPARE(appStorageDirectory(), m_run->env.storageFolder());
        QVERIFY(QFileInfo(m_run->env.storageFolder()).isDir());
    }
};

QTEST_GUILESS_MAIN(FolderListFilesTest)
#include "tst_folderlistfiles.moc"
