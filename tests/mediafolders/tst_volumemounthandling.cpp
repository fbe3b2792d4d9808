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
    void eachVolumeEventWritesOneLine_data();
    void eachVolumeEventWritesOneLine();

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
    QCOMPARE(log.lines().size(), 1);
    QVERIFY(log.lines().first().startsWith(QStringLiteral("🔴 [MediaFoldersManager] 볼륨 언마운트 감지: ") + mountPoint));
    QCOMPARE(log.linesContaining(QStringLiteral("— 1개 폴더 오프라인 전환 완료: Shoot")).size()
                 + log.linesContaining(QStringLiteral("— 1개 폴더 오프라인 전환 완료: Clips")).size(),
             offline ? 1 : 0);
    QCOMPARE(log.linesContaining(QStringLiteral("— 매칭되는 폴더 없음")).size(), offline ? 0 : 1);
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
    run().rig.stores().structures.loadStructure(folder.id); // its one reading of the disk, logged once a run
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
    QCOMPARE(log.lines(), QStringList{QStringLiteral("🔵 [VolumeMounted] ") + run().env.media()
                                      + QStringLiteral(" — Media: 1개 폴더 복원")});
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
    QCOMPARE(QCoro::waitFor(volumes().recoverBookmarksOnMount({})), 1);
    QVERIFY(!run().registry().folderAtPath(*back.resolvedURL)->isOffline);
    QVERIFY(run().registry().folderAtPath(*gone.resolvedURL)->isOffline);
    QVERIFY(!run().registry().folderAtPath(*online.resolvedURL)->isOffline);
}

// A mount or an unmount anywhere on the machine (another program's bind or
// FUSE mount) writes one line, however many folders are registered and
// whatever it changes; a line per folder made each event a page of log.
void TestVolumeMountHandling::eachVolumeEventWritesOneLine_data()
{
    QTest::addColumn<bool>("mount");
    QTest::addColumn<bool>("onTheFoldersVolume");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("an unmount elsewhere") << false << false << "— 매칭되는 폴더 없음";
    QTest::newRow("an unmount of the folders' volume") << false << true << "— 3개 폴더 오프라인 전환 완료: ";
    // Every offline folder tries its bookmark at any mount: one comes back,
    // the others fail without a line each.
    QTest::newRow("a mount elsewhere") << true << false << "— 북마크 복구: 1개";
}

void TestVolumeMountHandling::eachVolumeEventWritesOneLine()
{
    QFETCH(bool, mount);
    QFETCH(bool, onTheFoldersVolume);
    QFETCH(QString, outcome);
    const QString media = volume(QStringLiteral("Media"));
    QList<MediaFolder> online;
    for (const char *name : {"A", "B", "C"})
        online.append(addAt(media + u'/' + QLatin1String(name)));
    // Offline ones whose bookmarks fail at every mount, and one that is back.
    for (const char *name : {"Gone 1", "Gone 2", "Gone 3"}) {
        const MediaFolder gone = addAt(media + u'/' + QLatin1String(name));
        takeOffline(gone.id);
        QDir(*gone.resolvedURL).removeRecursively();
    }
    const MediaFolder back = addAt(media + QStringLiteral("/Back"));
    takeOffline(back.id);
    QTemporaryDir elsewhere;
    const QString mountPoint = onTheFoldersVolume ? media : elsewhere.path() + QStringLiteral("/mnt/fuse");
    run().rig.stores().structures.loadStructure(back.id); // its one reading of the disk, logged once a run

    LogCapture log;
    if (mount)
        QCoro::waitFor(volumes().handleVolumeMounted(mountPoint));
    else
        QCoro::waitFor(volumes().handleVolumeUnmounted(mountPoint));
    const QStringList lines = log.lines();
    QCOMPARE(lines.size(), 1);
    const QString start = mount ? QStringLiteral("🔵 [VolumeMounted] ") + mountPoint
                                : QStringLiteral("🔴 [MediaFoldersManager] 볼륨 언마운트 감지: ") + mountPoint;
    QVERIFY2(lines.first().startsWith(start), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(outcome), qPrintable(lines.first()));
    for (const MediaFolder &folder : online)
        QCOMPARE(run().registry().folderAtPath(*folder.resolvedURL)->isOffline, !mount && onTheFoldersVolume);
    QCOMPARE(run().registry().folderAtPath(*back.resolvedURL)->isOffline, !mount);
}

QTEST_GUILESS_MAIN(TestVolumeMountHandling)
#include "tst_volumemounthandling.moc"
