// The file rows' size loader against a temporary folder: what a file's own
// attributes give (an empty file, a file, a missing path, a dangling link),
// six reads at a time served in order, one read for two rows of a path,
// late results dropped, and the metadata cache written only where it
// lacks a size, with the file's real date.

#include "pages/mediafolders/views/FileSizeLoading.h"
#include "storage/GlobalFileMetadataCache.h"

#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QWaitCondition>

using namespace rc;

namespace {

// A reader whose reads of gated paths wait until the test opens them.
struct GatedReader {
    QMutex mutex;
    QWaitCondition opened;
    QStringList started;
    QHash<QString, int> calls;
    QSet<QString> gated;
    QSet<QString> open;

    FileSizeRead read(const QString &path)
    {
        QMutexLocker lock(&mutex);
        started.append(path);
        ++calls[path];
        while (gated.contains(path) && !open.contains(path))
            opened.wait(&mutex);
        lock.unlock();
        return readOwnAttributes(path);
    }
    void release(const QString &path)
    {
        QMutexLocker lock(&mutex);
        open.insert(path);
        opened.wakeAll();
    }
    void releaseAll()
    {
        QMutexLocker lock(&mutex);
        open.unite(gated);
        opened.wakeAll();
    }
    QStringList startedNow()
    {
        QMutexLocker lock(&mutex);
        return started;
    }
    int callsOf(const QString &path)
    {
        QMutexLocker lock(&mutex);
        return calls.value(path);
    }
};

} // namespace

class FileSizeLoadingTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ownAttributes_data();
    void ownAttributes();
    void sixReadsAtATimeInOrder();
    void twoObserversShareOneRead();
    void aRestartOrAStopDropsTheLateResult();
    void aCachedRecordKeepsItsMetadata();
    void aLoadStoresTheFilesOwnDate();
    void aKnownSizeIsPublishedWithoutALoad();

private:
    QString file(const QString &name, qint64 size) const
    {
        return test::TestEnvironment::writeFile(m_env->root() + u"/media/"_qs + name, size);
    }

    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<test::FakeClock> m_clock;
    std::unique_ptr<GlobalFileMetadataCache> m_cache;
    std::shared_ptr<GatedReader> m_reader;
    std::unique_ptr<FileSizeLoadCoordinator> m_sizes;
};

void FileSizeLoadingTest::init()
{
    m_env = std::make_unique<test::TestEnvironment>();
    m_clock = std::make_unique<test::FakeClock>();
    m_cache = std::make_unique<GlobalFileMetadataCache>(*m_clock);
    m_reader = std::make_shared<GatedReader>();
    m_sizes = std::make_unique<FileSizeLoadCoordinator>(
        [reader = m_reader](const QString &path) { return reader->read(path); });
}

void FileSizeLoadingTest::cleanup()
{
    m_reader->releaseAll();
    m_sizes.reset();
    test::drainEvents();
    m_cache.reset();
    m_clock.reset();
    m_env.reset();
}

void FileSizeLoadingTest::ownAttributes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("size");
    QTest::newRow("empty file") << "empty" << qint64(0);
    QTest::newRow("file") << "file" << qint64(4321);
    QTest::newRow("missing path") << "missing" << qint64(-1);
    QTest::newRow("dangling link reports itself") << "link" << qint64(QByteArray("/nowhere/at/all").size());
}

void FileSizeLoadingTest::ownAttributes()
{
    QFETCH(QString, kind);
    QString path;
    if (kind == u"empty")
        path = file(u"empty.mov"_qs, 0);
    else if (kind == u"file")
        path = file(u"clip.mov"_qs, 4321);
    else if (kind == u"missing")
        path = m_env->root() + u"/media/gone.mov"_qs;
    else {
        path = m_env->root() + u"/link.mov"_qs;
        QVERIFY(QFile::link(u"/nowhere/at/all"_qs, path));
    }
    const FileSizeRead read = readOwnAttributes(path);
    QTEST(read.sizeBytes, "size");
    QCOMPARE(read.modificationDate.has_value(), read.sizeBytes >= 0);
}

void FileSizeLoadingTest::sixReadsAtATimeInOrder()
{
    QStringList paths;
    for (int i = 0; i < 8; ++i) {
        paths.append(file(u"clip %1.mov"_qs.arg(i), 100 + i));
        m_reader->gated.insert(paths.last());
    }
    QList<std::shared_ptr<std::optional<qint64>>> results;
    for (const QString &path : std::as_const(paths)) {
        auto result = std::make_shared<std::optional<qint64>>();
        results.append(result);
        m_sizes->request(path, this, [result](const FileSizeAnswer &answer) { *result = answer.read.sizeBytes; });
    }
    QTRY_COMPARE(m_reader->startedNow().size(), 6);
    test::drainEvents();
    QCOMPARE(m_reader->startedNow().size(), 6);
    QCOMPARE(m_sizes->queuedCount(), 2);
    QVERIFY(!m_reader->startedNow().contains(paths[6]));

    // One read ends: its permit goes to the oldest waiter, the seventh.
    m_reader->release(paths[2]);
    QTRY_COMPARE(m_reader->startedNow().size(), 7);
    QCOMPARE(m_reader->startedNow().last(), paths[6]);
    QVERIFY(results[2]->has_value());
    QCOMPARE(**results[2], 102);
    m_reader->release(paths[0]);
    QTRY_COMPARE(m_reader->startedNow().size(), 8);
    QCOMPARE(m_reader->startedNow().last(), paths[7]);
    m_reader->releaseAll();
    QTRY_VERIFY(std::all_of(results.cbegin(), results.cend(), [](const auto &r) { return r->has_value(); }));
    QCOMPARE(m_sizes->inFlightCount(), 0);
    QCOMPARE(m_sizes->limiter().availablePermits(), 6);
}

void FileSizeLoadingTest::twoObserversShareOneRead()
{
    const QString path = file(u"shared.mov"_qs, 777);
    m_reader->gated.insert(path);
    FileMetadataObserver first(*m_sizes, m_cache.get());
    FileMetadataObserver second(*m_sizes, m_cache.get());
    first.startObserving(path, 0);
    second.startObserving(path, std::nullopt);
    QVERIFY(first.isLoading() && second.isLoading());
    QTRY_COMPARE(m_sizes->inFlightCount(), 1);
    QTRY_COMPARE(m_reader->startedNow().size(), 1);
    m_reader->release(path);
    QTRY_VERIFY(first.sizeBytes() && second.sizeBytes());
    QCOMPARE(*first.sizeBytes(), 777);
    QCOMPARE(*second.sizeBytes(), 777);
    QCOMPARE(m_reader->callsOf(path), 1);

    // The read has ended: a later call reads again (no result is kept).
    m_cache->removeMetadata(path);
    FileMetadataObserver third(*m_sizes, m_cache.get());
    third.startObserving(path, 0);
    QTRY_VERIFY(third.sizeBytes().has_value());
    QCOMPARE(m_reader->callsOf(path), 2);
}

void FileSizeLoadingTest::aRestartOrAStopDropsTheLateResult()
{
    const QString slow = file(u"slow.mov"_qs, 5000);
    const QString quick = file(u"quick.mov"_qs, 12);
    m_reader->gated.insert(slow);
    FileMetadataObserver observer(*m_sizes, m_cache.get());
    QSignalSpy finished(&observer, &FileMetadataObserver::loadFinished);
    observer.startObserving(slow, 0);
    QTRY_COMPARE(m_reader->startedNow().size(), 1);
    observer.startObserving(quick, 0);
    QTRY_VERIFY(observer.sizeBytes().has_value());
    QCOMPARE(*observer.sizeBytes(), 12);
    m_reader->release(slow);
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(*observer.sizeBytes(), 12);
    // The dropped load stores nothing either.
    QVERIFY(!GlobalFileMetadataCache::lookupRecord(slow));

    // A stop: loading ends at once, the earlier size stays, the result of
    // the stopped load is neither shown nor stored.
    const QString later = file(u"later.mov"_qs, 99);
    m_reader->gated.insert(later);
    observer.startObserving(later, 0);
    QVERIFY(observer.isLoading());
    QTRY_VERIFY(m_reader->startedNow().contains(later));
    observer.stopObserving();
    QVERIFY(!observer.isLoading());
    QCOMPARE(*observer.sizeBytes(), 12);
    m_reader->release(later);
    QTRY_COMPARE(finished.size(), 3);
    QCOMPARE(*observer.sizeBytes(), 12);
    QVERIFY(!GlobalFileMetadataCache::lookupRecord(later));
}

void FileSizeLoadingTest::aCachedRecordKeepsItsMetadata()
{
    const QString path = file(u"analysed.mov"_qs, 2048);
    const QDateTime modified = QFileInfo(path).lastModified().toUTC();
    m_cache->storeMetadata(path, 2048, modified, MediaMetadata::video(VideoMetadata()));
    const StoredFileMetadata before = *GlobalFileMetadataCache::lookupRecord(path);
    m_clock->advance(std::chrono::hours(1));

    FileMetadataObserver observer(*m_sizes, m_cache.get());
    QSignalSpy finished(&observer, &FileMetadataObserver::loadFinished);
    observer.startObserving(path, 0);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(*observer.sizeBytes(), 2048);
    QCOMPARE(m_reader->callsOf(path), 0); // a cache hit reads nothing
    const StoredFileMetadata after = *GlobalFileMetadataCache::lookupRecord(path);
    QVERIFY(after.metadata.has_value());
    QCOMPARE(after.metadata->kind(), MediaMetadata::Case::video);
    QCOMPARE(after.storedAt, before.storedAt);
}

void FileSizeLoadingTest::aLoadStoresTheFilesOwnDate()
{
    const QString path = file(u"new.mov"_qs, 640);
    QFile handle(path);
    QVERIFY(handle.open(QIODevice::ReadWrite));
    const QDateTime old(QDate(2020, 5, 6), QTime(7, 8, 9), Qt::UTC);
    QVERIFY(handle.setFileTime(old, QFileDevice::FileModificationTime));
    handle.close();
    const QString missing = m_env->root() + u"/media/absent.mov"_qs;
    const QString empty = file(u"empty.mov"_qs, 0);

    FileMetadataObserver observer(*m_sizes, m_cache.get());
    QSignalSpy finished(&observer, &FileMetadataObserver::loadFinished);
    observer.startObserving(path, 0);
    QTRY_COMPARE(finished.size(), 1);
    const auto record = GlobalFileMetadataCache::lookupRecord(path);
    QVERIFY(record);
    QCOMPARE(record->sizeBytes, 640);
    QCOMPARE(record->modificationDate, old);

    observer.startObserving(missing, 0);
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(*observer.sizeBytes(), -1);
    QVERIFY(!observer.isLoading());
    QVERIFY(!GlobalFileMetadataCache::lookupRecord(missing));

    // An empty file is stored with 0, which the next start does not trust.
    observer.startObserving(empty, 0);
    QTRY_COMPARE(finished.size(), 3);
    QCOMPARE(*observer.sizeBytes(), 0);
    QCOMPARE(GlobalFileMetadataCache::lookupRecord(empty)->sizeBytes, 0);
    observer.startObserving(empty, 0);
    QTRY_COMPARE(finished.size(), 4);
    QCOMPARE(m_reader->callsOf(empty), 2);
}

void FileSizeLoadingTest::aKnownSizeIsPublishedWithoutALoad()
{
    const QString path = file(u"known.mov"_qs, 10);
    FileMetadataObserver observer(*m_sizes, m_cache.get());
    observer.startObserving(path, 1234567);
    QCOMPARE(*observer.sizeBytes(), 1234567);
    QVERIFY(!observer.isLoading());
    test::drainEvents();
    QCOMPARE(m_reader->callsOf(path), 0);
    // Nothing was read, so nothing is written with a made-up date.
    QVERIFY(!GlobalFileMetadataCache::lookupRecord(path));
}

QTEST_MAIN(FileSizeLoadingTest)
#include "tst_filesizeloading.moc"
