#include "metadata/MetadataSelfHealService.h"
#include "metadata/SelfHealRules.h"
#include "metadata/SelfHealSweep.h"

#include "storage/FCPLibraryStorageManager.h"
#include "storage/GlobalFileMetadataCache.h"
#include "storage/P2RestartProfiler.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace rc;
using namespace std::chrono_literals;

namespace {

MediaFile mediaFile(const QString &path, qint64 size)
{
    MediaFile f;
    f.id = QUuid::createUuid();
    f.url = path;
    f.sizeBytes = size;
    return f;
}

FCPMediaFile libraryFile(const QString &path, qint64 size, std::optional<QDateTime> date = std::nullopt)
{
    FCPMediaFile f;
    f.id = QUuid::createUuid();
    f.url = path;
    f.sizeBytes = size;
    f.modificationDate = std::move(date);
    return f;
}

QDateTime modifiedOf(const QString &path)
{
    return QFileInfo(path).lastModified().toUTC();
}

} // namespace

class TestSelfHeal : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<rc::test::TestEnvironment> m_env;
    std::unique_ptr<rc::test::FakeClock> m_clock;
    std::unique_ptr<GlobalFileMetadataCache> m_cache;
    std::unique_ptr<P2RestartProfiler> m_profiler;
    std::unique_ptr<FCPLibraryStorageManager> m_libraries;
    std::unique_ptr<MetadataSelfHealService> m_service;
    QList<MediaFolder> m_folders;
    QList<QList<HealedSize>> m_applied;
    bool m_gateActive = false;
    int m_duplicateFlushes = 0;

    QString volume(const QString &name) const { return m_env->volumesFolder() + u'/' + name; }
    QString write(const QString &path, qint64 size)
    {
        rc::test::TestEnvironment::writeFile(path, size);
        return path;
    }
    void makeService()
    {
        MetadataSelfHealService::Options options;
        options.neighbours.mediaFolders = [this] { return m_folders; };
        options.neighbours.applyHealedSizes = [this](const QList<HealedSize> &healed) { m_applied.append(healed); };
        options.neighbours.flushDuplicates = [this] { ++m_duplicateFlushes; };
        options.neighbours.isFirstPaintActive = [this] { return m_gateActive; };
        options.volumesFolder = m_env->volumesFolder();
        m_service = std::make_unique<MetadataSelfHealService>(
            MetadataSelfHealService::Stores{*m_libraries, *m_cache, *m_clock}, options);
    }
    // Lets the listings finish and the clock move, until the pass has ended.
    bool finishPass(std::chrono::milliseconds step = 200ms)
    {
        for (int round = 0; round < 2000 && m_service->isRunning(); ++round) {
            QThreadPool::globalInstance()->waitForDone();
            QTest::qWait(1);
            m_clock->advance(step);
        }
        return !m_service->isRunning();
    }
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(1);
            rc::test::drainEvents();
        }
    }
    // Until the pass sleeps on the clock (its listings are done).
    bool waitForSleeper()
    {
        for (int i = 0; i < 5000 && m_clock->pendingSleepers() == 0; ++i)
            QTest::qWait(1);
        return m_clock->pendingSleepers() > 0;
    }

private slots:
    void init()
    {
        m_env = std::make_unique<rc::test::TestEnvironment>();
        m_clock = std::make_unique<rc::test::FakeClock>();
        m_cache = std::make_unique<GlobalFileMetadataCache>(*m_clock);
        m_profiler = std::make_unique<P2RestartProfiler>(*m_clock);
        m_libraries = std::make_unique<FCPLibraryStorageManager>(*m_clock, *m_profiler);
        m_folders.clear();
        m_applied.clear();
        m_gateActive = false;
        m_duplicateFlushes = 0;
        makeService();
    }
    void cleanup()
    {
        m_gateActive = false;
        finishPass();
        m_service.reset();
        m_libraries->waitForWrites();
        m_libraries.reset();
        m_cache->waitUntilWritten();
        m_cache.reset();
        m_env.reset();
    }

    void pathFilter_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("passes");
        QTest::newRow("file on the volume") << "/Volumes/Media/a.mov" << true;
        QTest::newRow("the volume itself") << "/Volumes/Media" << true;
        QTest::newRow("sibling sharing the prefix") << "/Volumes/Media2/a.mov" << false;
        QTest::newRow("shorter name") << "/Volumes/Medi" << false;
        QTest::newRow("elsewhere") << "/Users/a.mov" << false;
        QTest::newRow("other case") << "/Volumes/media/a.mov" << false;
    }
    void pathFilter()
    {
        QFETCH(QString, path);
        QFETCH(bool, passes);
        QCOMPARE(passesPathFilter(path, QStringLiteral("/Volumes/Media")), passes);
        QVERIFY(passesPathFilter(path, std::nullopt));
    }

    void mountRule_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("mounted");
        QTest::newRow("on a listed volume") << "/V/X/a.mov" << true;
        QTest::newRow("the listed volume itself") << "/V/X" << true;
        QTest::newRow("on an unlisted volume") << "/V/Y/a.mov" << false;
        QTest::newRow("sibling sharing the prefix") << "/V/X2/a.mov" << false;
        QTest::newRow("outside the volumes folder") << "/home/a.mov" << true;
        QTest::newRow("the volumes folder itself") << "/V" << true;
        QTest::newRow("a folder named like it") << "/Vx/Y/a.mov" << true;
    }
    void mountRule()
    {
        QFETCH(QString, path);
        QFETCH(bool, mounted);
        const QSet<QString> roots{QStringLiteral("/"), QStringLiteral("/V/X")};
        QCOMPARE(isOnMountedVolume(path, roots, QStringLiteral("/V")), mounted);
    }

    void mountedRootsListHiddenEntriesToo()
    {
        QDir().mkpath(volume(QStringLiteral("Media")));
        QDir().mkpath(volume(QStringLiteral(".Hidden")));
        QCOMPARE(mountedVolumeRoots(m_env->volumesFolder()),
                 (QSet<QString>{"/", volume(QStringLiteral("Media")), volume(QStringLiteral(".Hidden"))}));
        QCOMPARE(mountedVolumeRoots(m_env->root() + QStringLiteral("/no-such-folder")), QSet<QString>{"/"});
    }

    void mediaFolderTargetsOfTheTrees()
    {
        MediaFolder online;
        online.files = {mediaFile("/m/a.mov", 0), mediaFile("/m/b.mov", 5), mediaFile("/m/c.mov", -1)};
        MediaSubfolder sub;
        sub.files = {mediaFile("/m/s/d.mov", 0), mediaFile("/m/a.mov", 0)}; // a.mov twice: once
        MediaSubfolder deeper;
        deeper.files = {mediaFile("/m/s/t/e.mov", 0)};
        sub.subfolders = {deeper};
        MediaSubfolder later;
        later.files = {mediaFile("/m/z/f.mov", 0)};
        online.subfolders = {sub, later};
        MediaFolder offline;
        offline.isOffline = true;
        offline.files = {mediaFile("/o/x.mov", 0)};
        MediaFolder inaccessible;
        inaccessible.isAccessible = false;
        inaccessible.files = {mediaFile("/i/x.mov", 0)};
        const SelfHealScope scope{std::nullopt, {QStringLiteral("/")}, QStringLiteral("/V")};
        QCOMPARE(mediaFolderTargets({online, offline, inaccessible}, scope),
                 (QStringList{"/m/a.mov", "/m/c.mov", "/m/s/d.mov", "/m/s/t/e.mov", "/m/z/f.mov"}));
    }

    void libraryTargets()
    {
        StoredLibraryData record;
        FCPMediaFile missing = libraryFile("/m/missing.mov", 0);
        missing.isMissingReference = true;
        const QDateTime date = QDateTime::currentDateTimeUtc();
        record.originalFiles = QList<FCPMediaFile>{libraryFile("/m/nosize.mov", 0, date), libraryFile("/m/nodate.mov", 9),
                                                   libraryFile("/m/complete.mov", 9, date), missing};
        FCPMediaFile link = libraryFile("/lib/link.mov", 0, date);
        link.isSymlink = true;
        link.symlinkTarget = QStringLiteral("/m/target.mov");
        FCPMediaFile sizedLink = link;
        sizedLink.sizeBytes = 4;
        FCPMediaFile noTarget = libraryFile("/lib/dangling.mov", 0);
        noTarget.isSymlink = true;
        record.symbolicLinkFiles = QList<FCPMediaFile>{noTarget, link, sizedLink};
        const SelfHealScope scope{std::nullopt, {QStringLiteral("/")}, QStringLiteral("/V")};
        QStringList originals, links;
        for (const auto &t : originalFileTargets(record, scope))
            originals << QStringLiteral("%1:%2").arg(t.index).arg(t.url);
        for (const auto &t : symlinkTargets(record, scope))
            links << QStringLiteral("%1:%2").arg(t.index).arg(t.url);
        QCOMPARE(originals, (QStringList{"0:/m/nosize.mov", "1:/m/nodate.mov"}));
        QCOMPARE(links, QStringList{"1:/m/target.mov"});
    }

    void healDirectoryMatchesByComposedName()
    {
        const QString folder = m_env->root() + QStringLiteral("/listing");
        const QString composed = QString::fromUtf8("caf\u00e9.mov");
        write(folder + u'/' + composed, 10);
        write(folder + QStringLiteral("/clip.mov"), 20);
        write(folder + QStringLiteral("/empty.mov"), 0);
        write(folder + QStringLiteral("/.hidden.mov"), 30);
        write(m_env->root() + QStringLiteral("/elsewhere/linked.mov"), 40);
        QVERIFY(QFile::link(m_env->root() + QStringLiteral("/elsewhere/linked.mov"), folder + QStringLiteral("/linked.mov")));
        const QString decomposedWanted = folder + u'/' + composed.normalized(QString::NormalizationForm_D);
        const QStringList wanted{decomposedWanted, folder + QStringLiteral("/Clip.MOV"), folder + QStringLiteral("/empty.mov"),
                                 folder + QStringLiteral("/.hidden.mov"), folder + QStringLiteral("/linked.mov")};
        const DirStat stat = healDirectory(folder, wanted);
        QCOMPARE(stat.dirsListed, 1);
        QCOMPARE(stat.entriesListed, 4); // the hidden file is not listed
        QCOMPARE(stat.matched, 3);       // café, empty, linked
        QCOMPARE(stat.wanted, 5);
        QCOMPARE(stat.healed.size(), 1);
        QCOMPARE(stat.healed[0].url, decomposedWanted); // as the record asked for it
        QCOMPARE(stat.healed[0].sizeBytes, 10);
        QVERIFY(qAbs(stat.healed[0].modDate.msecsTo(modifiedOf(folder + u'/' + composed))) < 1000);

        const DirStat failed = healDirectory(m_env->root() + QStringLiteral("/absent"), wanted);
        QCOMPARE(failed.dirsThrew, 1);
        QCOMPARE(failed.dirsListed, 0);
        QVERIFY(failed.healed.isEmpty());
    }

    void launchPassWaitsThreeSecondsThenRepairsTheTrees()
    {
        const QString a = write(volume(QStringLiteral("Media")) + QStringLiteral("/a.mov"), 111);
        const QString b = write(volume(QStringLiteral("Media")) + QStringLiteral("/sub/b.mov"), 222);
        MediaFolder folder;
        folder.files = {mediaFile(a, 0)};
        MediaSubfolder sub;
        sub.files = {mediaFile(b, 0)};
        folder.subfolders = {sub};
        m_folders = {folder};
        m_service->scheduleHeal(QStringLiteral("bootstrap"));
        QVERIFY(m_service->isRunning());
        m_clock->advance(2999ms);
        settle();
        QVERIFY(m_applied.isEmpty());
        QVERIFY(finishPass());
        QCOMPARE(m_applied.size(), 1);
        QList<HealedSize> healed = m_applied[0];
        std::sort(healed.begin(), healed.end(), [](const HealedSize &x, const HealedSize &y) { return x.url < y.url; });
        QCOMPARE(healed.size(), 2);
        QCOMPARE(healed[0].url, a);
        QCOMPARE(healed[0].sizeBytes, 111);
        QCOMPARE(healed[1].url, b);
        QCOMPARE(healed[1].sizeBytes, 222);
        QCOMPARE(m_duplicateFlushes, 1);
    }

    void requestDuringAPassIsDropped()
    {
        QSignalSpy finished(m_service.get(), &MetadataSelfHealService::passFinished);
        m_service->scheduleHeal(QStringLiteral("bootstrap"));
        m_service->scheduleHeal(QStringLiteral("again"));
        m_service->scheduleHealAfterMount(volume(QStringLiteral("Media")));
        QVERIFY(finishPass());
        settle();
        QCOMPARE(finished.count(), 1);
        m_service->scheduleHealAfterMount(volume(QStringLiteral("Media")));
        QVERIFY(finishPass());
        QCOMPARE(finished.count(), 2);
    }

    void mountPassStaysOnItsVolume()
    {
        const QString on = write(volume(QStringLiteral("Media")) + QStringLiteral("/a.mov"), 1);
        const QString sibling = write(volume(QStringLiteral("Media2")) + QStringLiteral("/a.mov"), 2);
        const QString outside = write(m_env->root() + QStringLiteral("/home/a.mov"), 3);
        MediaFolder folder;
        folder.files = {mediaFile(on, 0), mediaFile(sibling, 0), mediaFile(outside, 0)};
        m_folders = {folder};
        m_service->scheduleHealAfterMount(volume(QStringLiteral("Media")) + QStringLiteral("/."));
        QVERIFY(finishPass());
        QCOMPARE(m_applied.size(), 1);
        QCOMPARE(m_applied[0], (QList<HealedSize>{{on, 1, modifiedOf(on)}}));
    }

    void unmountedVolumeIsSkipped()
    {
        // A file under the volumes folder on a volume that is not there.
        const QString gone = volume(QStringLiteral("Gone")) + QStringLiteral("/a.mov");
        const QString outside = write(m_env->root() + QStringLiteral("/home/b.mov"), 3);
        MediaFolder folder;
        folder.files = {mediaFile(gone, 0), mediaFile(outside, 0)};
        m_folders = {folder};
        m_service->scheduleHealAfterMount(m_env->root());
        QVERIFY(finishPass());
        QCOMPARE(m_applied.size(), 1);
        QCOMPARE(m_applied[0].size(), 1);
        QCOMPARE(m_applied[0][0].url, outside);
    }

    void unproductiveSweepsEndAfterThreePauses()
    {
        const QString missing = m_env->root() + QStringLiteral("/nowhere/a.mov");
        MediaFolder folder;
        folder.files = {mediaFile(missing, 0)};
        m_folders = {folder};
        m_service->scheduleHealAfterMount(m_env->root());
        // Three sweeps, each followed by a 3 s pause; the third pause ends the call.
        for (int pause = 0; pause < 3; ++pause) {
            QVERIFY(waitForSleeper());
            m_clock->advance(2999ms);
            rc::test::drainEvents();
            QVERIFY(m_service->isRunning());
            QCOMPARE(m_clock->pendingSleepers(), 1);
            m_clock->advance(1ms);
        }
        for (int i = 0; i < 5000 && m_service->isRunning(); ++i)
            QTest::qWait(1);
        QVERIFY(!m_service->isRunning());
        QVERIFY(m_applied.isEmpty());
    }

    void productiveSweepsGoOnUntilEverythingIsRepaired()
    {
        const QString now = write(m_env->root() + QStringLiteral("/media/now.mov"), 5);
        const QString later = m_env->root() + QStringLiteral("/media/later.mov");
        MediaFolder folder;
        folder.files = {mediaFile(now, 0), mediaFile(later, 0)};
        m_folders = {folder};
        m_service->scheduleHealAfterMount(m_env->root());
        // The first sweep repairs now.mov, the second finds no later.mov and
        // pauses.
        QVERIFY(waitForSleeper());
        write(later, 6);
        QVERIFY(finishPass());
        QCOMPARE(m_applied.size(), 1);
        QCOMPARE(m_applied[0].size(), 2);
    }

    void libraryRecordsAreRepaired()
    {
        const QString noSize = write(m_env->root() + QStringLiteral("/media/nosize.mov"), 100);
        const QString noDate = write(m_env->root() + QStringLiteral("/media/nodate.mov"), 200);
        const QString complete = write(m_env->root() + QStringLiteral("/media/complete.mov"), 300);
        const QString target = write(m_env->root() + QStringLiteral("/media/target.mov"), 400);
        const QDateTime old = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
        StoredLibraryData record;
        record.version = 8;
        record.storedAt = old;
        FCPMediaFile missing = libraryFile(m_env->root() + QStringLiteral("/media/missing.mov"), 0);
        missing.isMissingReference = true;
        record.originalFiles = QList<FCPMediaFile>{libraryFile(noSize, 0, old), libraryFile(noDate, 7),
                                                   libraryFile(complete, 5, old), missing};
        FCPMediaFile link = libraryFile(m_env->root() + QStringLiteral("/lib/link.mov"), 0, old);
        link.isSymlink = true;
        link.symlinkTarget = target;
        record.symbolicLinkFiles = QList<FCPMediaFile>{link};
        const QString key = m_env->root() + QStringLiteral("/lib/A.fcpbundle");
        m_libraries->saveLibraryData(key, record);

        m_service->scheduleHealAfterMount(m_env->root());
        QVERIFY(finishPass());
        const auto saved = m_libraries->libraryData(key);
        QVERIFY(saved);
        QCOMPARE(saved->version, 9);
        QCOMPARE(saved->storedAt, old);
        const QList<FCPMediaFile> &files = *saved->originalFiles;
        QCOMPARE(files[0].sizeBytes, 100);
        QVERIFY(qAbs(files[0].modificationDate->msecsTo(modifiedOf(noSize))) < 1000);
        QCOMPARE(files[1].sizeBytes, 200);
        QVERIFY(files[1].modificationDate);
        QCOMPARE(files[2].sizeBytes, 5); // size and date: left alone
        QCOMPARE(files[3].sizeBytes, 0); // missing reference: never touched
        const FCPMediaFile &healedLink = saved->symbolicLinkFiles->at(0);
        QCOMPARE(healedLink.sizeBytes, 400);
        QCOMPARE(healedLink.modificationDate, std::optional(old)); // its own date
        // The cache learns the sizes and dates of the repaired files.
        QCOMPARE(m_cache->memoryRecord(GlobalFileMetadataCache::recordKey(target))->sizeBytes, 400);
        QCOMPARE(m_cache->memoryRecord(GlobalFileMetadataCache::recordKey(noSize))->sizeBytes, 100);
    }

    // The pass waits between its snapshot and its save; a save made
    // meanwhile is kept, only the repaired entries change.
    void writeBackKeepsWhatWasSavedMeanwhile()
    {
        const QString clip = write(m_env->root() + QStringLiteral("/media/clip.mov"), 100);
        StoredLibraryData record;
        record.originalFiles = QList<FCPMediaFile>{libraryFile(clip, 0)};
        const QString key = m_env->root() + QStringLiteral("/lib/B.fcpbundle");
        m_libraries->saveLibraryData(key, record);

        m_gateActive = true;
        m_service->scheduleHealAfterMount(m_env->root()); // snapshot taken, now waiting for the gate
        StoredLibraryData newer = *m_libraries->libraryData(key);
        const FCPMediaFile added = libraryFile(m_env->root() + QStringLiteral("/media/new.mov"), 55, QDateTime::currentDateTimeUtc());
        newer.originalFiles->prepend(added);
        newer.validSymlinkCount = 3;
        m_libraries->saveLibraryData(key, newer);
        m_gateActive = false;
        QVERIFY(finishPass());
        const auto saved = m_libraries->libraryData(key);
        QCOMPARE(saved->originalFiles->size(), 2);
        QCOMPARE(saved->originalFiles->at(0).id, added.id);
        QCOMPARE(saved->originalFiles->at(1).sizeBytes, 100);
        QCOMPARE(saved->validSymlinkCount, std::optional<qint64>(3));
    }

    void removedLibraryIsNotWrittenBack()
    {
        const QString clip = write(m_env->root() + QStringLiteral("/media/clip.mov"), 100);
        StoredLibraryData record;
        record.originalFiles = QList<FCPMediaFile>{libraryFile(clip, 0)};
        const QString key = m_env->root() + QStringLiteral("/lib/C.fcpbundle");
        m_libraries->saveLibraryData(key, record);
        m_gateActive = true;
        m_service->scheduleHealAfterMount(m_env->root());
        QCoro::waitFor(m_libraries->loadAsync());
        m_libraries->removeLibraryData(key);
        m_gateActive = false;
        QVERIFY(finishPass());
        QCOMPARE(m_libraries->libraryData(key), std::nullopt);
    }

    void cachedMetadataOfAnUnchangedFileIsKept()
    {
        const QString clip = write(m_env->root() + QStringLiteral("/media/kept.mov"), 100);
        const MediaMetadata known = MediaMetadata::audio(AudioMetadata({.duration = 3}));
        m_cache->storeMetadata(clip, 100, modifiedOf(clip), known);
        StoredLibraryData record;
        record.originalFiles = QList<FCPMediaFile>{libraryFile(clip, 0)};
        m_libraries->saveLibraryData(m_env->root() + QStringLiteral("/lib/D.fcpbundle"), record);
        m_service->scheduleHealAfterMount(m_env->root());
        QVERIFY(finishPass());
        QCOMPARE(m_cache->memoryRecord(GlobalFileMetadataCache::recordKey(clip))->metadata, std::optional(known));
    }

    void unrepairedLibraryIsNeitherSavedNorCached()
    {
        const QString gone = m_env->root() + QStringLiteral("/media/gone.mov");
        StoredLibraryData record;
        record.version = 8;
        record.originalFiles = QList<FCPMediaFile>{libraryFile(gone, 0)};
        const QString key = m_env->root() + QStringLiteral("/lib/E.fcpbundle");
        m_libraries->saveLibraryData(key, record);
        m_service->scheduleHealAfterMount(m_env->root());
        QVERIFY(finishPass(1000ms));
        QCOMPARE(m_libraries->libraryData(key)->version, 8);
        QCOMPARE(m_cache->memoryRecord(GlobalFileMetadataCache::recordKey(gone)), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestSelfHeal)
#include "tst_selfheal.moc"
