#include "ScannerTesting.h"

#include "mediafolders/VolumeMountHandling.h"
#include "model/CachedTreeConversion.h"
#include "support/LogCapture.h"

#include <QTemporaryDir>

using namespace rc;
using namespace rc::test;

class TestVolumeMountHandling : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_run = std::make_unique<ScannerTestRun>();
        run().holdScans(); // registration queues scans; none runs here
    }
    void cleanup() { m_run.reset(); }

    void anUnmountTakesOfflineOnlyTheFoldersOnThatVolume_data();
    void anUnmountTakesOfflineOnlyTheFoldersOnThatVolume();
    void anOfflineFolderKeepsItsPlaceAndTree();
    void anUnmountWithNoVolumeNameChangesNothing();
    void aMountRestoresTheStoredTreeAndAsksForARescan_data();
    void aMountRestoresTheStoredTreeAndAsksForARescan();
    void aMountOfAnotherVolumeRestoresNothing();
    void aVolumeOfTheSameNameMustBeTheSameFileSystem_data();
    void aVolumeOfTheSameNameMustBeTheSameFileSystem();
    void aStructureWithoutFilesOnlyReconnects();
    void aMountWithoutAVolumeNameDoesNothing();
    void foldersStillUnreachableTryTheirBookmarks();

private:
    ScannerTestRun &run() { return *m_run; }
    QString volume(const QString &name)
    {
        const QString root = QFileInfo(run().env.media()).path() + u'/' + name;
        QDir().mkpath(root);
        run().env.volumes().setVolume(root, name);
        return root;
    }
    MediaFolder addAt(const QString &path)
    {
        QDir().mkpath(path);
        TestEnvironment::writeFile(path + QStringLiteral("/a.mov"), 16);
        return run().add(path);
    }
    CachedMediaFolderStructure storeStructure(const MediaFolder &folder, const QString &volumeName,
                                              const QString &relativePath, bool withFiles = true)
    {
        CachedMediaFolderStructure structure;
        structure.folderId = folder.id;
        structure.volumeName = volumeName;
        structure.relativePath = relativePath;
        structure.folderPath = *folder.resolvedURL;
        structure.lastScanDate = run().clock.now();
        CachedMediaSubfolder sub;
        sub.name = QStringLiteral("Day 1");
        sub.folderPath = *folder.resolvedURL + QStringLiteral("/Day 1");
        if (withFiles) {
            CachedMediaFile file;
            file.name = QStringLiteral("stored.mov");
            file.filePath = sub.folderPath + QStringLiteral("/stored.mov");
            file.relativePath = QStringLiteral("/Day 1/stored.mov");
            file.sizeBytes = 99;
            sub.files.append(file);
        }
        structure.subfolders.append(sub);
        run().rig.stores().structures.save(folder.id, structure);
        return structure;
    }
    void takeOffline(const QUuid &id)
    {
        run().registry().updateFolder(id, [](MediaFolder &f) {
            f.isOffline = true;
            f.isAccessible = false;
        });
    }
    VolumeMountHandling &volumes() { return run().scanner->volumes(); }
    std::unique_ptr<ScannerTestRun> m_run;
};

void TestVolumeMountHandling::anUnmountTakesOfflineOnlyTheFoldersOnThatVolume_data()
{
    QTest::addColumn<QString>("folderVolume"); // a volume of the volumes folder, or "" for a plain folder
    QTest::addColumn<QString>("unmounted");    // a volume name, "*outside*" for the plain folder's mount
    QTest::addColumn<bool>("offline");
    QTest::newRow("a folder on the volume") << "Media" << "Media" << true;
    QTest::newRow("a folder on a sibling sharing the prefix") << "Media 2" << "Media" << false;
    QTest::newRow("a folder on a volume differing in case") << "media" << "Media" << false;
    QTest::newRow("an internal folder, a volume named like the disk") << "" << "Macintosh HD" << false;
    QTest::newRow("an internal folder, a mount outside the volumes folder") << "" << "*elsewhere*" << false;
    QTest::newRow("a folder inside a mount outside the volumes folder") << "" << "*outside*" << true;
}

void TestVolumeMountHandling::anUnmountTakesOfflineOnlyTheFoldersOnThatVolume()
{
    QFETCH(QString, folderVolume);
    QFETCH(QString, unmounted);
    QFETCH(bool, offline);
    QTemporaryDir outside;
    const QString mountOutside = outside.path() + QStringLiteral("/mnt/usb");
    QString folderPath;
    if (folderVolume.isEmpty())
        folderPath = unmounted == QLatin1String("*outside*") ? mountOutside + QStringLiteral("/Clips")
                                                              : outside.path() + QStringLiteral("/home/Clips");
    else
        folderPath = volume(folderVolume) + QStringLiteral("/Shoot");
    const MediaFolder folder = addAt(folderPath);
    QString mountPoint;
    if (unmounted == QLatin1String("*outside*"))
        mountPoint = mountOutside;
    else if (unmounted == QLatin1String("*elsewhere*"))
        mountPoint = outside.path() + QStringLiteral("/mnt/other");
    else
        mountPoint = volume(unmounted);

    LogCapture log;
    const quint64 revision = volumes().volumeEventRevision();
    QCoro::waitFor(volumes().handleVolumeUnmounted(mountPoint));
    const MediaFolder after = *run().registry().folderAtPath(folderPath);
    QCOMPARE(after.isOffline, offline);
    QCOMPARE(after.isAccessible, !offline);
    QCOMPARE(volumes().folderVolumeEventRevisions().contains(folder.id), offline);
    QCOMPARE(volumes().volumeEventRevision(), revision + (offline ? 1 : 0));
    QCOMPARE(log.linesContaining(QStringLiteral("🔴 [MediaFoldersManager] 1개 폴더 오프라인 전환 완료")).size(),
             offline ? 1 : 0);
    QCOMPARE(log.linesContaining(QStringLiteral("🔴 [MediaFoldersManager] 매칭되는 폴더 없음")).size(), offline ? 0 : 1);
}

void TestVolumeMountHandling::anOfflineFolderKeepsItsPlaceAndTree()
{
    const MediaFolder partly = addAt(run().env.media() + QStringLiteral("/Partly"));
    const MediaFolder full = addAt(run().env.media() + QStringLiteral("/Full"));
    run().registry().updateFolder(partly.id, [](MediaFolder &f) {
        f.isFullyLoaded = false;
        f.loadState = FolderLoadState::enriching;
        f.files.append(MediaFile{QUuid::createUuid(), f.resolvedURL.value() + QStringLiteral("/x.mov")});
    });
    run().registry().updateFolder(full.id, [](MediaFolder &f) {
        f.isFullyLoaded = true;
        f.loadState = FolderLoadState::complete;
    });
    const QByteArray bookmark = partly.bookmarkData;
    QCoro::waitFor(volumes().handleVolumeUnmounted(run().env.media()));
    const MediaFolder p = *run().registry().folderAtPath(*partly.resolvedURL);
    QVERIFY(p.isOffline && !p.isAccessible);
    QCOMPARE(p.scanCompletionReason, std::optional<ScanCompletionReason>(ScanCompletionReason::volumeLost));
    QCOMPARE(p.loadState, FolderLoadState::degraded);
    QCOMPARE(p.resolvedURL, partly.resolvedURL);
    QCOMPARE(p.bookmarkData, bookmark);
    QCOMPARE(p.files.size(), 1);
    const MediaFolder f = *run().registry().folderAtPath(*full.resolvedURL);
    QCOMPARE(f.loadState, FolderLoadState::complete); // fully loaded: kept
    QVERIFY(f.isOffline);
    // Their scans were stopped and forgotten.
    QVERIFY(!run().queue().hasFolderScanTask(partly.id));
    QVERIFY(run().rig.analysis.cancelled.contains(partly.id));
}

void TestVolumeMountHandling::anUnmountWithNoVolumeNameChangesNothing()
{
    const MediaFolder folder = addAt(run().env.media() + QStringLiteral("/Shoot"));
    LogCapture log;
    QCoro::waitFor(volumes().handleVolumeUnmounted(QStringLiteral("/")));
    QCOMPARE(log.linesContaining(QStringLiteral("⚠️ [MediaFoldersManager] 볼륨 이름 추출 실패: /")).size(), 1);
    QVERIFY(!run().registry().folderAtPath(*folder.resolvedURL)->isOffline);
}

void TestVolumeMountHandling::aMountRestoresTheStoredTreeAndAsksForARescan_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::newRow("relative path without a leading slash") << "Shoot";
    QTest::newRow("relative path with a leading slash") << "/Shoot";
}

void TestVolumeMountHandling::aMountRestoresTheStoredTreeAndAsksForARescan()
{
    QFETCH(QString, relativePath);
    const MediaFolder folder = addAt(run().env.media() + QStringLiteral("/Shoot"));
    QTRY_COMPARE(run().held.started.size(), 1); // the registration's own scan
    storeStructure(folder, QStringLiteral("Media"), relativePath);
    QCoro::waitFor(volumes().handleVolumeUnmounted(run().env.media()));
    const qsizetype scansBefore = run().held.started.size();
    LogCapture log;
    QCoro::waitFor(volumes().handleVolumeMounted(run().env.media()));
    const MediaFolder after = *run().registry().folderAtPath(*folder.resolvedURL);
    QVERIFY(!after.isOffline && after.isAccessible);
    QCOMPARE(after.resolvedURL, folder.resolvedURL);
    QCOMPARE(after.lastKnownVolumeName, std::optional<QString>(QStringLiteral("Media")));
    QCOMPARE(after.subfolders.size(), 1);
    QCOMPARE(after.cachedTotalFileCount, 1); // the stored tree, recounted
    // Shown, but not complete until the rescan has compared it with the disk.
    QCOMPARE(after.loadState, FolderLoadState::usable);
    QVERIFY(!after.isFullyLoaded);
    QTRY_COMPARE(run().held.started.size(), scansBefore + 1);
    QCOMPARE(run().held.started.last().folderId, folder.id);
    QCOMPARE(log.linesContaining(QStringLiteral("🔵 [VolumeMounted] Media: 1개 폴더 복원")).size(), 1);
}

void TestVolumeMountHandling::aMountOfAnotherVolumeRestoresNothing()
{
    const MediaFolder folder = addAt(run().env.media() + QStringLiteral("/Shoot"));
    storeStructure(folder, QStringLiteral("Media 2"), QStringLiteral("Shoot"));
    takeOffline(folder.id);
    // The folder's own bookmark still resolves: the recovery brings it back,
    // without the stored tree.
    QCoro::waitFor(volumes().handleVolumeMounted(run().env.media()));
    const MediaFolder after = *run().registry().folderAtPath(*folder.resolvedURL);
    QVERIFY(!after.isOffline && after.isAccessible);
    QVERIFY(after.subfolders.isEmpty());
    QCOMPARE(after.loadState, FolderLoadState::registered);
    QVERIFY(!after.isFullyLoaded);
}

void TestVolumeMountHandling::aVolumeOfTheSameNameMustBeTheSameFileSystem_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("mounted");
    QTest::addColumn<bool>("restored");
    QTest::newRow("the same file system") << "uuid:1234-ABCD" << "uuid:1234-ABCD" << true;
    QTest::newRow("another card of the same name") << "uuid:1234-ABCD" << "uuid:9876-FEDC" << false;
    QTest::newRow("a serial differing in one digit") << "uuid:1234-ABCD" << "uuid:1234-ABCE" << false;
    QTest::newRow("written where no identity was known") << "" << "uuid:9876-FEDC" << true;
    QTest::newRow("mounted where none is known") << "uuid:1234-ABCD" << "" << true;
}

void TestVolumeMountHandling::aVolumeOfTheSameNameMustBeTheSameFileSystem()
{
    QFETCH(QString, stored);
    QFETCH(QString, mounted);
    QFETCH(bool, restored);
    const MediaFolder folder = addAt(run().env.media() + QStringLiteral("/Shoot"));
    CachedMediaFolderStructure structure = storeStructure(folder, QStringLiteral("Media"), QStringLiteral("Shoot"));
    if (!stored.isEmpty()) {
        structure.volumeIdentity = stored;
        run().rig.stores().structures.save(folder.id, structure);
    }
    run().env.volumes().setFileSystemIdentity(run().env.media(),
                                              mounted.isEmpty() ? std::nullopt : std::optional<QString>(mounted));
    takeOffline(folder.id);
    QCoro::waitFor(volumes().handleVolumeMounted(run().env.media()));
    const MediaFolder after = *run().registry().folderAtPath(*folder.resolvedURL);
    // Either way the folder's own bookmark brings it back; only the same file
    // system gets the stored tree.
    QVERIFY(!after.isOffline && after.isAccessible);
    QCOMPARE(after.subfolders.size(), restored ? 1 : 0);
    QCOMPARE(after.loadState, restored ? FolderLoadState::usable : FolderLoadState::registered);
}

void TestVolumeMountHandling::aStructureWithoutFilesOnlyReconnects()
{
    const MediaFolder folder = addAt(run().env.media() + QStringLiteral("/Shoot"));
    storeStructure(folder, QStringLiteral("Media"), QStringLiteral("Shoot"), false);
    takeOffline(folder.id);
    QCoro::waitFor(volumes().handleVolumeMounted(run().env.media()));
    const MediaFolder after = *run().registry().folderAtPath(*folder.resolvedURL);
    QVERIFY(!after.isOffline && after.isAccessible);
    QVERIFY(after.subfolders.isEmpty()); // the tree as it was
    QCOMPARE(after.loadState, FolderLoadState::registered);
    QCOMPARE(after.loadingProgress, 0.0);
}

void TestVolumeMountHandling::aMountWithoutAVolumeNameDoesNothing()
{
    const MediaFolder folder = addAt(run().env.media() + QStringLiteral("/Shoot"));
    takeOffline(folder.id);
    const QString unnamed = volume(QStringLiteral("Unnamed"));
    run().env.volumes().setVolumeName(unnamed, std::nullopt);
    clearPathCachesNow();
    LogCapture log;
    QCoro::waitFor(volumes().handleVolumeMounted(unnamed));
    QCOMPARE(log.lines().size(), 1);
    QVERIFY(run().registry().folderAtPath(*folder.resolvedURL)->isOffline);
}

void TestVolumeMountHandling::foldersStillUnreachableTryTheirBookmarks()
{
    const MediaFolder back = addAt(run().env.media() + QStringLiteral("/Back"));
    const MediaFolder gone = addAt(run().env.media() + QStringLiteral("/Gone"));
    const MediaFolder online = addAt(run().env.media() + QStringLiteral("/Online"));
    takeOffline(back.id);
    takeOffline(gone.id);
    QDir(*gone.resolvedURL).removeRecursively();
    // Offline but marked accessible: still tried.
    run().registry().updateFolder(back.id, [](MediaFolder &f) { f.isAccessible = true; });
    LogCapture log;
    QCoro::waitFor(volumes().recoverBookmarksOnMount({}));
    QVERIFY(!run().registry().folderAtPath(*back.resolvedURL)->isOffline);
    QVERIFY(run().registry().folderAtPath(*gone.resolvedURL)->isOffline);
    QVERIFY(!run().registry().folderAtPath(*online.resolvedURL)->isOffline);
    QCOMPARE(log.linesContaining(QStringLiteral("🟢 [VolumeMounted] 북마크 복구: 1개")).size(), 1);
}

QTEST_GUILESS_MAIN(TestVolumeMountHandling)
#include "tst_volumemounthandling.moc"
