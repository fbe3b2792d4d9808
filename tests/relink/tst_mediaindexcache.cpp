#include "relink/MediaIndexCache.h"

#include "storage/GlobalFileMetadataCache.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

using namespace rc;

namespace {

MediaFile mediaFile(const QString &path, qint64 size)
{
    MediaFile file;
    file.id = QUuid::createUuid();
    file.url = path;
    file.name = path.mid(path.lastIndexOf('/') + 1);
    file.sizeBytes = size;
    file.mediaType = *mediaKindForExtension(QFileInfo(path).suffix());
    return file;
}

// Builds the test finishes by hand, in the order it chooses.
class GatedBuilds
{
public:
    QCoro::Task<SharedMediaIndex> build(QList<MediaFolder> folders)
    {
        Q_UNUSED(folders);
        const int mine = started++;
        gates.append(std::make_shared<QFutureInterface<void>>());
        gates.last()->reportStarted();
        QFuture<void> gate = gates.last()->future();
        co_await gate;
        SharedMediaIndex index;
        index.nameIndex.insert(QString("build%1").arg(mine), {});
        co_return index;
    }
    void release(int build) { gates[build]->reportFinished(); }

    int started = 0;
    QList<std::shared_ptr<QFutureInterface<void>>> gates;
};

QString onlyKey(const SharedMediaIndex &index)
{
    return index.nameIndex.isEmpty() ? QString() : index.nameIndex.cbegin().key();
}

} // namespace

class MediaIndexCacheTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> m_env;

private slots:
    void initTestCase() { m_env = std::make_unique<test::TestEnvironment>(); }

    void callersOfOneRevisionShareOneBuild()
    {
        GatedBuilds gate;
        MediaIndexCache cache(MediaIndexCache::Services{
            nullptr, [] { return 2; }, [&](QList<MediaFolder> f) { return gate.build(std::move(f)); }});
        std::optional<SharedMediaIndex> first;
        std::optional<SharedMediaIndex> second;
        auto a = [&]() -> QCoro::Task<> { first = co_await cache.index({}, 3); };
        auto b = [&]() -> QCoro::Task<> { second = co_await cache.index({}, 3); };
        auto ta = a();
        auto tb = b();
        QCOMPARE(gate.started, 1);
        QVERIFY(cache.isBeingBuilt(3));
        cache.prewarm({}, 3);
        test::drainEvents();
        QCOMPARE(gate.started, 1);
        gate.release(0);
        test::drainEvents();
        QVERIFY(first && second);
        QCOMPARE(onlyKey(*first), QString("build0"));
        QCOMPARE(onlyKey(*second), QString("build0"));
        QVERIFY(cache.isCached(3));
        QVERIFY(!cache.isBeingBuilt(3));
        // The cached revision costs nothing, prewarmed or asked.
        cache.prewarm({}, 3);
        test::drainEvents();
        const SharedMediaIndex again = QCoro::waitFor(cache.index({}, 3));
        QCOMPARE(onlyKey(again), QString("build0"));
        // Handing the index out leaves it in the cache for the next caller.
        const SharedMediaIndex third = QCoro::waitFor(cache.index({}, 3));
        QCOMPARE(onlyKey(third), QString("build0"));
        QCOMPARE(gate.started, 1);
        // Another revision builds anew.
        cache.prewarm({}, 4);
        test::drainEvents();
        QCOMPARE(gate.started, 2);
        gate.release(1);
        test::drainEvents();
        QCOMPARE(cache.cachedRevision(), std::optional<quint64>(4));
    }

    void anOlderBuildNeverReplacesANewerIndex()
    {
        GatedBuilds gate;
        MediaIndexCache cache(MediaIndexCache::Services{
            nullptr, [] { return 2; }, [&](QList<MediaFolder> f) { return gate.build(std::move(f)); }});
        std::optional<SharedMediaIndex> five;
        std::optional<SharedMediaIndex> seven;
        auto a = [&]() -> QCoro::Task<> { five = co_await cache.index({}, 5); };
        auto ta = a();
        auto b = [&]() -> QCoro::Task<> { seven = co_await cache.index({}, 7); };
        auto tb = b();
        QCOMPARE(gate.started, 2);
        QVERIFY(!cache.isBeingBuilt(5)); // its handle was replaced by 7's
        gate.release(1); // revision 7 ends first and is cached ...
        test::drainEvents();
        QVERIFY(seven && !five);
        gate.release(0); // ... then revision 5 ends
        test::drainEvents();
        QVERIFY(five && seven);
        QCOMPARE(onlyKey(*five), QString("build0"));
        QCOMPARE(onlyKey(*seven), QString("build1"));
        QCOMPARE(cache.cachedRevision(), std::optional<quint64>(7));
        QVERIFY(!cache.isBeingBuilt(7));
    }

    void theIndexOfATree()
    {
        test::FakeClock clock;
        GlobalFileMetadataCache metadata(clock);
        // Its load and write end before it goes: their results come back to it.
        const auto settle = qScopeGuard([&] { metadata.waitUntilWritten(); });
        const QString root = m_env->root() + "/Index";
        const QString unread = test::TestEnvironment::writeFile(root + "/sub/unread.mov", 321);
        const QString cachedPath = root + "/sub/deeper/cached.wav";
        metadata.storeMetadata(cachedPath, 654, clock.now(), std::nullopt);
        const QString gone = root + "/gone.mov";

        MediaFolder usable;
        usable.files = {mediaFile(root + "/Clip (FCP2).MOV", 1000), mediaFile(gone, 0)};
        MediaSubfolder sub;
        sub.files = {mediaFile(unread, 0)};
        MediaSubfolder deeper;
        deeper.files = {mediaFile(cachedPath, 0), mediaFile(unread, 0)};
        sub.subfolders = {deeper};
        usable.subfolders = {sub};
        MediaFolder offline;
        offline.isOffline = true;
        offline.files = {mediaFile(root + "/offline.mov", 0)};
        MediaFolder inaccessible;
        inaccessible.isAccessible = false;
        inaccessible.files = {mediaFile(root + "/locked.mov", 0)};
        const QList<MediaFolder> folders{offline, usable, inaccessible};

        // Each unknown size once, in walk order; the cached one is known.
        QCOMPARE(pathsNeedingStat(folders), (QStringList{gone, unread}));

        MediaIndexCache cache(MediaIndexCache::Services{&metadata, [] { return 1; }, {}});
        const SharedMediaIndex index = QCoro::waitFor(cache.index(folders, 1));
        QCOMPARE(index.nameIndex.value("clip.mov").size(), 1);
        QCOMPARE(index.exactNameIndex.value("clip (fcp2).mov").size(), 1);
        QVERIFY(!index.nameIndex.contains("offline.mov"));
        QVERIFY(!index.nameIndex.contains("locked.mov"));
        QCOMPARE(index.nameIndex.value("unread.mov").size(), 2); // walk order keeps both entries
        QCOMPARE(index.nameIndex.value("unread.mov").first().sizeBytes, 321);
        QCOMPARE(index.nameIndex.value("cached.wav").first().sizeBytes, 654);
        QCOMPARE(index.nameIndex.value("gone.mov").first().sizeBytes, 0);
        QCOMPARE(index.sizeTypeIndex.value(SizeTypeKey{654, MediaKind::audio}).size(), 1);
        QCOMPARE(index.sizeTypeIndex.value(SizeTypeKey{654, MediaKind::video}).size(), 0);
        QVERIFY(!index.sizeTypeIndex.contains(SizeTypeKey{0, MediaKind::video}));
        // The read size is remembered for the next build.
        QCOMPARE(cachedFileSize(unread), 321);
    }

    void theIndexSharesTheTreesTextsAndKeepsWalkOrder()
    {
        MediaFolder folder;
        folder.files = {mediaFile("/m/Clip.mov", 10), mediaFile("/m/a/clip (fcp1).mov", 10),
                        mediaFile("/m/b/CLIP.MOV", 0), mediaFile("/m/c/clip (fcp12).mov", 0),
                        mediaFile("/m/d/clip (copy).mov", 0)};
        const SharedMediaIndex index = buildSharedMediaIndex({folder}, {});
        QStringList order;
        for (const IndexedFile &file : index.nameIndex.value("clip.mov"))
            order.append(file.path);
        QCOMPARE(order, (QStringList{"/m/Clip.mov", "/m/a/clip (fcp1).mov", "/m/b/CLIP.MOV", "/m/c/clip (fcp12).mov"}));
        QCOMPARE(index.exactNameIndex.value("clip.mov").size(), 2);
        QCOMPARE(index.nameIndex.value("clip (copy).mov").size(), 1); // not the editor's suffix
        // No path is copied: the index holds the tree's own texts.
        const IndexedFile first = index.nameIndex.value("clip.mov").first();
        QCOMPARE(first.path.constData(), folder.files[0].url.constData());
        QCOMPARE(first.url.constData(), folder.files[0].url.constData());
    }

    void statOfNothingTouchesNothing()
    {
        test::FakeClock clock;
        GlobalFileMetadataCache metadata(clock);
        // Its load and write end before it goes: their results come back to it.
        const auto settle = qScopeGuard([&] { metadata.waitUntilWritten(); });
        MediaIndexCache cache(MediaIndexCache::Services{&metadata, [] { return 4; }, {}});
        QSignalSpy written(&metadata, &GlobalFileMetadataCache::writeFinished);
        QVERIFY(QCoro::waitFor(cache.statFileSizes({})).isEmpty());
        QCOMPARE(metadata.memoryCount(), 0);
        QVERIFY(!metadata.isBatchProcessing());
    }
};

QTEST_GUILESS_MAIN(MediaIndexCacheTest)
#include "tst_mediaindexcache.moc"
