#include "core/VolumePaths.h"
#include "support/FakeVolumeInfo.h"
#include "support/TestEnvironment.h"

#include <QSemaphore>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace rc;

namespace {

using OptionalText = std::optional<QString>;

// Table cells for an optional text: a null QString is "nothing".
OptionalText fromCell(const QString &cell)
{
    return cell.isNull() ? std::nullopt : OptionalText(cell);
}

void clearCachesNow()
{
    PathCacheQueue::shared().barrierAsync(clearPathCaches);
    PathCacheQueue::shared().drain();
}

CachedVolumeKey::State cachedState(const QString &path)
{
    return PathCacheQueue::shared().sync([&] { return cachedVolumeKey(path).state; });
}

OptionalText known(const QString &path)
{
    return PathCacheQueue::shared().sync([&] { return knownVolumeKey(path); });
}

void setCached(const QString &path, const OptionalText &key)
{
    PathCacheQueue::shared().barrierAsync([path, key] { setCachedVolumeKey(path, key); });
}

QHash<QString, QString> keysOf(const QStringList &paths, bool skipExistenceCheck)
{
    return QCoro::waitFor(makeVolumeKeys(paths, skipExistenceCheck));
}

} // namespace

class TestVolumePaths : public QObject
{
    Q_OBJECT

    test::FakeVolumeInfo m_volumes; // volumes folder "/Volumes"

private slots:
    void init()
    {
        m_volumes.setVolumesFolder(QStringLiteral("/Volumes"));
        m_volumes.setVolume(QStringLiteral("/"), QStringLiteral("Macintosh HD"));
        m_volumes.setVolume(QStringLiteral("/Volumes/Media"), QStringLiteral("Media"));
        m_volumes.setVolume(QStringLiteral("/Volumes/Other"), QStringLiteral("Other"));
        m_volumes.setVolume(QStringLiteral("/Volumes/NAS"), QStringLiteral("NAS"), false);
        m_volumes.setVolume(QStringLiteral("/Volumes/Macintosh HD"), QStringLiteral("Macintosh HD"));
        // Not mounted and never seen, and a made-up first piece: no answer.
        m_volumes.setVolumeName(QStringLiteral("/Volumes/Gone"), std::nullopt);
        m_volumes.setVolumeIsLocal(QStringLiteral("/Volumes/Gone"), std::nullopt);
        m_volumes.setVolumeName(QStringLiteral("/madeup"), std::nullopt);
        m_volumes.install();
        clearCachesNow();
    }

    void cleanup()
    {
        clearCachesNow();
        m_volumes.uninstall();
    }

    // ---- pure rules ---------------------------------------------------------

    void rootPathRules_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("root");
        QTest::newRow("file on a volume") << "/Volumes/Media/a/b.mov" << "/Volumes/Media";
        QTest::newRow("volume folder itself") << "/Volumes/Media" << "/Volumes/Media";
        QTest::newRow("volumes folder with slash: empty name") << "/Volumes/" << "/Volumes/";
        QTest::newRow("volumes folder without slash") << "/Volumes" << "/Volumes";
        QTest::newRow("volume named like the internal disk") << "/Volumes/Macintosh HD/x" << "/Volumes/Macintosh HD";
        QTest::newRow("dots are not resolved") << "/Volumes/Media/../Other/a" << "/Volumes/Media";
        QTest::newRow("Users") << "/Users/joe/x" << "/";
        QTest::newRow("Applications") << "/Applications/X.app" << "/";
        QTest::newRow("System") << "/System/x" << "/";
        QTest::newRow("Library") << "/Library/x" << "/";
        QTest::newRow("Users without slash") << "/Users" << "/Users";
        QTest::newRow("Usersx is its own root") << "/Usersx/y" << "/Usersx";
        QTest::newRow("other top folder") << "/opt/x/a.mov" << "/opt";
        QTest::newRow("private") << "/private/tmp" << "/private";
        QTest::newRow("case-sensitive prefix") << "/volumes/Media/a" << "/volumes";
        QTest::newRow("repeated slashes") << "//opt//x" << "/opt";
        QTest::newRow("root") << "/" << "/";
        QTest::newRow("empty") << "" << "/";
    }
    void rootPathRules()
    {
        QFETCH(QString, path);
        QFETCH(QString, root);
        QCOMPARE(volumeRootPath(path), root);
    }

    void rootPathFollowsTheVolumesFolder()
    {
        m_volumes.setVolumesFolder(QStringLiteral("/media/joe"));
        QCOMPARE(volumeRootPath(QStringLiteral("/media/joe/Card/a.mov")), QStringLiteral("/media/joe/Card"));
        QCOMPARE(volumeRootURL(QStringLiteral("/media/joe/Card/x/../a.mov")), OptionalText("/media/joe/Card"));
        QCOMPARE(volumeRootPath(QStringLiteral("/Volumes/Media/a.mov")), QStringLiteral("/Volumes"));
    }

    void rootURLRules_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("root"); // null: nothing
        QTest::newRow("root has none") << "/" << QString();
        QTest::newRow("empty has none") << "" << QString();
        QTest::newRow("dot-dot above the root") << "/.." << QString();
        QTest::newRow("standardized first") << "/Volumes/Media/../Other/a" << "/Volumes/Other";
        QTest::newRow("trailing slash") << "/Volumes/Media/" << "/Volumes/Media";
        QTest::newRow("volumes folder with slash") << "/Volumes/" << "/Volumes";
        QTest::newRow("Users") << "/Users/joe/a.mov" << "/";
        QTest::newRow("dot piece") << "/opt/./x" << "/opt";
        QTest::newRow("climb above root") << "/../opt/a" << "/opt";
        QTest::newRow("internal-disk name under volumes") << "/Volumes/Macintosh HD/a" << "/Volumes/Macintosh HD";
    }
    void rootURLRules()
    {
        QFETCH(QString, path);
        QFETCH(QString, root);
        QCOMPARE(volumeRootURL(path), fromCell(root));
    }

    void relativePathRules_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("relative");
        QTest::newRow("root itself") << "/Volumes/Media" << "/Volumes/Media" << "/";
        QTest::newRow("root with slash") << "/Volumes/Media/" << "/Volumes/Media" << "/";
        QTest::newRow("directly below") << "/Volumes/Media/a.mov" << "/Volumes/Media" << "a.mov";
        QTest::newRow("deeper") << "/Volumes/Media/P/a.mov" << "/Volumes/Media" << "P/a.mov";
        QTest::newRow("outside the root") << "/Volumes/Other/a.mov" << "/Volumes/Media" << "/Volumes/Other/a.mov";
        QTest::newRow("below the disk root") << "/Users/joe/a.mov" << "/" << "Users/joe/a.mov";
        QTest::newRow("the disk root") << "/" << "/" << "/";
        QTest::newRow("both standardized") << "/Volumes/Media/./x/../a" << "/Volumes/Media/" << "a";
        // The test is on text, not on whole pieces (callers pass the path's own root).
        QTest::newRow("text prefix") << "/Volumes/Media2/a" << "/Volumes/Media" << "2/a";
    }
    void relativePathRules()
    {
        QFETCH(QString, path);
        QFETCH(QString, root);
        QFETCH(QString, relative);
        QCOMPARE(volumeRelativePath(path, root), relative);
    }

    void withinOrEqualRules_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("within");
        QTest::newRow("equal") << "/a/b" << "/a/b" << true;
        QTest::newRow("equal after standardizing") << "/a/b/" << "/a/./b" << true;
        QTest::newRow("below") << "/a/b/c" << "/a/b" << true;
        QTest::newRow("below a base with slash") << "/a/b/c" << "/a/b/" << true;
        QTest::newRow("anything within root") << "/x/y" << "/" << true;
        QTest::newRow("root within root") << "/" << "/" << true;
        QTest::newRow("sibling sharing a prefix") << "/a/bc" << "/a/b" << false;
        QTest::newRow("dots leave the base") << "/a/b/../c" << "/a/b" << false;
        QTest::newRow("base below path") << "/a" << "/a/b" << false;
    }
    void withinOrEqualRules()
    {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QFETCH(bool, within);
        QCOMPARE(isURLWithinOrEqual(path, base), within);
    }

    // ---- volume names and keys ----------------------------------------------

    void volumeKeyRules_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key"); // null: nothing
        QTest::newRow("file on a volume") << "/Volumes/Media/Projects/a.mov" << "Media:Projects/a.mov";
        QTest::newRow("volume folder") << "/Volumes/Media" << "Media:/";
        QTest::newRow("volume folder with slash") << "/Volumes/Media/" << "Media:/";
        QTest::newRow("disk root has none") << "/" << QString();
        QTest::newRow("Users on the disk") << "/Users/joe/a.mov" << "Macintosh HD:Users/joe/a.mov";
        QTest::newRow("top folder on the disk") << "/opt/x/a.mov" << "Macintosh HD:x/a.mov";
        QTest::newRow("volume named like the disk") << "/Volumes/Macintosh HD/x" << "Macintosh HD:x";
        QTest::newRow("unmounted, never seen") << "/Volumes/Gone/a.mov" << QString();
        QTest::newRow("made-up first piece") << "/madeup/a" << QString();
        // Name and relative part both from the standardized path.
        QTest::newRow("dots cross volumes") << "/Volumes/Media/../Other/a" << "Other:a";
    }
    void volumeKeyRules()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        QCOMPARE(makeVolumeKey(path), fromCell(key));
    }

    void volumeNameIsAskedOncePerRoot()
    {
        const int before = m_volumes.volumeNameQueries();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(cachedVolumeName(QStringLiteral("/Volumes/Media/f%1.mov").arg(i)), OptionalText("Media"));
        QCOMPARE(cachedVolumeName(QStringLiteral("/Volumes/Media")), OptionalText("Media"));
        QCOMPARE(m_volumes.volumeNameQueries() - before, 1);
    }

    void failedNameQueryIsNotRemembered()
    {
        const int before = m_volumes.volumeNameQueries();
        QCOMPARE(cachedVolumeName(QStringLiteral("/Volumes/Gone/a.mov")), std::nullopt);
        QCOMPARE(cachedVolumeName(QStringLiteral("/Volumes/Gone/b.mov")), std::nullopt);
        QCOMPARE(m_volumes.volumeNameQueries() - before, 2);
        // Mounted later: found on the next call.
        m_volumes.setVolume(QStringLiteral("/Volumes/Gone"), QStringLiteral("Back"));
        QCOMPARE(cachedVolumeName(QStringLiteral("/Volumes/Gone/a.mov")), OptionalText("Back"));
    }

    void emptyNameCountsAsNone()
    {
        m_volumes.setVolume(QStringLiteral("/Volumes/Blank"), QStringLiteral(""));
        QCOMPARE(cachedVolumeName(QStringLiteral("/Volumes/Blank/a.mov")), std::nullopt);
        QCOMPARE(makeVolumeKey(QStringLiteral("/Volumes/Blank/a.mov")), std::nullopt);
    }

    void nameIsRememberedAfterUnmountUntilCleared()
    {
        const QString path = QStringLiteral("/Volumes/Media/a.mov");
        QCOMPARE(cachedVolumeName(path), OptionalText("Media"));
        m_volumes.setVolumeName(QStringLiteral("/Volumes/Media"), std::nullopt); // unmounted
        QCOMPARE(cachedVolumeName(path), OptionalText("Media"));
        QCOMPARE(makeVolumeKey(path), OptionalText("Media:a.mov"));

        PathCacheQueue::shared().barrierAsync(clearPathCaches); // posted, not drained
        QCOMPARE(cachedVolumeName(path), std::nullopt);
        QCOMPARE(makeVolumeKey(path), std::nullopt);

        m_volumes.setVolume(QStringLiteral("/Volumes/Media"), QStringLiteral("Media"));
        QCOMPARE(cachedVolumeName(path), OptionalText("Media"));
    }

    void isLocalIsCachedPerRoot()
    {
        const int before = m_volumes.volumeIsLocalQueries();
        QCOMPARE(cachedVolumeIsLocal(QStringLiteral("/Volumes/NAS/a.mov")), std::optional<bool>(false));
        QCOMPARE(cachedVolumeIsLocal(QStringLiteral("/Volumes/NAS/b/c.mov")), std::optional<bool>(false));
        QCOMPARE(cachedVolumeIsLocal(QStringLiteral("/Users/joe/a.mov")), std::optional<bool>(true));
        QCOMPARE(m_volumes.volumeIsLocalQueries() - before, 2);

        QCOMPARE(cachedVolumeIsLocal(QStringLiteral("/Volumes/Gone/a.mov")), std::nullopt);
        QCOMPARE(cachedVolumeIsLocal(QStringLiteral("/Volumes/Gone/a.mov")), std::nullopt);
        QCOMPARE(m_volumes.volumeIsLocalQueries() - before, 4);

        m_volumes.setVolumeIsLocal(QStringLiteral("/Volumes/NAS"), std::nullopt); // unmounted
        QCOMPARE(cachedVolumeIsLocal(QStringLiteral("/Volumes/NAS/a.mov")), std::optional<bool>(false));
        clearCachesNow();
        QCOMPARE(cachedVolumeIsLocal(QStringLiteral("/Volumes/NAS/a.mov")), std::nullopt);
    }

    // ---- the volume-key cache -----------------------------------------------

    void keyCacheTellsItsThreeAnswers()
    {
        const QString missing = QStringLiteral("/Volumes/Media/missing.mov");
        const QString absent = QStringLiteral("/Volumes/Gone/a.mov");
        const QString present = QStringLiteral("/Volumes/Media/a.mov");
        setCached(absent, std::nullopt);
        setCached(present, QStringLiteral("Media:a.mov"));

        QCOMPARE(cachedState(missing), CachedVolumeKey::State::notCached);
        QCOMPARE(cachedState(absent), CachedVolumeKey::State::cachedNoKey);
        QCOMPARE(cachedState(present), CachedVolumeKey::State::cachedKey);
        QCOMPARE(PathCacheQueue::shared().sync([&] { return cachedVolumeKey(present).key; }), QStringLiteral("Media:a.mov"));
        QCOMPARE(known(missing), std::nullopt);
        QCOMPARE(known(absent), std::nullopt);
        QCOMPARE(known(present), OptionalText("Media:a.mov"));

        // Replacing turns an absence into a key and back.
        setCached(absent, QStringLiteral("Gone:a.mov"));
        QCOMPARE(known(absent), OptionalText("Gone:a.mov"));
        setCached(absent, std::nullopt);
        QCOMPARE(cachedState(absent), CachedVolumeKey::State::cachedNoKey);
    }

    void readThroughRemembersKeysAndAbsences()
    {
        const QString onMedia = QStringLiteral("/Volumes/Media/P/a.mov");
        const QString onGone = QStringLiteral("/Volumes/Gone/a.mov");
        QCOMPARE(volumeKeyReadThrough(onMedia), OptionalText("Media:P/a.mov"));
        QCOMPARE(volumeKeyReadThrough(onGone), std::nullopt);
        QCOMPARE(cachedState(onGone), CachedVolumeKey::State::cachedNoKey);

        // A remembered absence is not recomputed, even once the volume is back.
        m_volumes.setVolume(QStringLiteral("/Volumes/Gone"), QStringLiteral("Gone"));
        const int before = m_volumes.volumeNameQueries();
        QCOMPARE(volumeKeyReadThrough(onGone), std::nullopt);
        QCOMPARE(volumeKeyReadThrough(onMedia), OptionalText("Media:P/a.mov"));
        QCOMPARE(m_volumes.volumeNameQueries(), before);
    }

    void keyCacheEmptiesAboveTheLimit()
    {
        QHash<QString, QString> batch;
        for (int i = 0; i < 100000; ++i)
            batch.insert(QStringLiteral("/Volumes/Media/%1.mov").arg(i), QStringLiteral("Media:%1.mov").arg(i));
        storeVolumeKeys(batch);
        QCOMPARE(known(QStringLiteral("/Volumes/Media/0.mov")), OptionalText("Media:0.mov"));
        QCOMPARE(known(QStringLiteral("/Volumes/Media/99999.mov")), OptionalText("Media:99999.mov"));

        // Replacing an entry at the limit adds nothing and keeps the cache.
        setCached(QStringLiteral("/Volumes/Media/5.mov"), std::nullopt);
        QCOMPARE(known(QStringLiteral("/Volumes/Media/0.mov")), OptionalText("Media:0.mov"));

        // The 100001st distinct path empties it, itself included.
        const QString extra = QStringLiteral("/Volumes/Media/extra.mov");
        setCached(extra, QStringLiteral("Media:extra.mov"));
        QCOMPARE(cachedState(extra), CachedVolumeKey::State::notCached);
        QCOMPARE(cachedState(QStringLiteral("/Volumes/Media/0.mov")), CachedVolumeKey::State::notCached);

        // A batch that alone exceeds the limit is dropped with everything else.
        setCached(extra, QStringLiteral("Media:extra.mov"));
        batch.insert(QStringLiteral("/Volumes/Media/one-more.mov"), QStringLiteral("Media:one-more.mov"));
        storeVolumeKeys(batch);
        QCOMPARE(cachedState(extra), CachedVolumeKey::State::notCached);
        QCOMPARE(cachedState(QStringLiteral("/Volumes/Media/one-more.mov")), CachedVolumeKey::State::notCached);
    }

    // A large batch goes in as steps of 2000 keys: every key lands, at the
    // edges of the steps too, over an empty cache and over one that holds
    // other keys and an older key of one of the batch's paths.
    void largeBatchesLandWhole_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("filled");
        for (const int size : {2000, 2001, 4000, 4001}) {
            QTest::addRow("%d keys into an empty cache", size) << size << false;
            QTest::addRow("%d keys into a filled cache", size) << size << true;
        }
    }
    void largeBatchesLandWhole()
    {
        QFETCH(int, size);
        QFETCH(bool, filled);
        const QString other = QStringLiteral("/Volumes/Other/kept.mov");
        const QString path = [](int i) { return QStringLiteral("/Volumes/Media/%1.mov").arg(i); }(size - 1);
        if (filled) {
            setCached(other, QStringLiteral("Other:kept.mov"));
            setCached(path, QStringLiteral("Media:older.mov"));
        }
        QHash<QString, QString> batch;
        for (int i = 0; i < size; ++i)
            batch.insert(QStringLiteral("/Volumes/Media/%1.mov").arg(i), QStringLiteral("Media:%1.mov").arg(i));
        storeVolumeKeys(batch);
        int found = 0;
        for (auto it = batch.cbegin(); it != batch.cend(); ++it)
            found += known(it.key()) == OptionalText(it.value()) ? 1 : 0;
        QCOMPARE(found, size);
        QCOMPARE(known(path), OptionalText(QStringLiteral("Media:%1.mov").arg(size - 1)));
        QCOMPARE(known(other), filled ? OptionalText(QStringLiteral("Other:kept.mov")) : std::nullopt);
    }

    // ---- batches --------------------------------------------------------------

    void batchOfNothingIsEmpty()
    {
        QVERIFY(keysOf({}, true).isEmpty());
        QVERIFY(keysOf({}, false).isEmpty());
    }

    void batchKeysEveryNamedVolume()
    {
        const QStringList paths{
            QStringLiteral("/Volumes/Media/P/a.mov"),  QStringLiteral("/Volumes/Media"),
            QStringLiteral("/Volumes/Other/b.mov"),    QStringLiteral("/Volumes/Gone/c.mov"),
            QStringLiteral("/Volumes/Gone/d.mov"),     QStringLiteral("/Users/joe/e.mov"),
            QStringLiteral("/"),                       QStringLiteral("/opt/x/f.mov"),
            QStringLiteral("/Volumes/Media/x/../g"),   QStringLiteral("/Volumes/Media/P/a.mov"),
        };
        const int before = m_volumes.volumeNameQueries();
        const QHash<QString, QString> keys = keysOf(paths, true);

        const QHash<QString, QString> expected{
            {QStringLiteral("/Volumes/Media/P/a.mov"), QStringLiteral("Media:P/a.mov")},
            {QStringLiteral("/Volumes/Media"), QStringLiteral("Media:/")},
            {QStringLiteral("/Volumes/Other/b.mov"), QStringLiteral("Other:b.mov")},
            {QStringLiteral("/Users/joe/e.mov"), QStringLiteral("Macintosh HD:Users/joe/e.mov")},
            // Unlike makeVolumeKey, the batch keys the disk root.
            {QStringLiteral("/"), QStringLiteral("Macintosh HD:/")},
            {QStringLiteral("/opt/x/f.mov"), QStringLiteral("Macintosh HD:x/f.mov")},
            // The batch works on the text as given.
            {QStringLiteral("/Volumes/Media/x/../g"), QStringLiteral("Media:x/../g")},
        };
        QCOMPARE(keys, expected);
        // One question per root: Media, Other, Gone, "/" and /opt.
        QCOMPARE(m_volumes.volumeNameQueries() - before, 5);

        // Not cached until stored.
        QCOMPARE(cachedState(QStringLiteral("/Volumes/Media/P/a.mov")), CachedVolumeKey::State::notCached);
        storeVolumeKeys(keys);
        QCOMPARE(known(QStringLiteral("/Volumes/Media/P/a.mov")), OptionalText("Media:P/a.mov"));
        QCOMPARE(cachedState(QStringLiteral("/Volumes/Gone/c.mov")), CachedVolumeKey::State::notCached);
    }

    void batchChecksExistenceWhenAsked()
    {
        test::TestEnvironment env;
        const QString media = env.makeVolume(QStringLiteral("Media"));
        const QString there = test::TestEnvironment::writeFile(media + QStringLiteral("/P/a.mov"), 4);
        const QString missing = media + QStringLiteral("/P/missing.mov");
        m_volumes.setVolumesFolder(env.volumesFolder());
        m_volumes.setVolume(media, QStringLiteral("Media"));

        const QHash<QString, QString> checked = keysOf({there, missing, media}, false);
        const QHash<QString, QString> expected{{there, QStringLiteral("Media:P/a.mov")}, {media, QStringLiteral("Media:/")}};
        QCOMPARE(checked, expected);

        const QHash<QString, QString> unchecked = keysOf({there, missing}, true);
        QCOMPARE(unchecked.value(missing), QStringLiteral("Media:P/missing.mov"));
    }

    // ---- the queue -----------------------------------------------------------

    void readsRunTogether()
    {
        PathCacheQueue queue;
        QSemaphore firstInside, secondInside;
        bool firstSawSecond = false;
        std::thread first([&] {
            queue.sync([&] {
                firstInside.release();
                // Only possible if the second read gets in while this one holds the lock.
                firstSawSecond = secondInside.tryAcquire(1, 5000);
            });
        });
        const bool firstEntered = firstInside.tryAcquire(1, 5000);
        queue.sync([&] { secondInside.release(); });
        first.join();
        QVERIFY(firstEntered);
        QVERIFY(firstSawSecond);
    }

    void writesAreExclusivePostedAndSeenByLaterReads()
    {
        PathCacheQueue queue;
        QSemaphore readerInside, letReaderGo;
        int value = 0;
        int readerSaw = -1;
        std::atomic<bool> readerDone{false};
        std::thread reader([&] {
            queue.sync([&] {
                readerInside.release();
                letReaderGo.tryAcquire(1, 5000);
                readerSaw = value;
            });
            readerDone = true;
        });
        const bool readerEntered = readerInside.tryAcquire(1, 5000);
        // Returns at once although a read holds the lock; the write waits for it.
        queue.barrierAsync([&] { value = 1; });
        queue.barrierAsync([&] { value *= 10; }); // in posting order
        const bool postedWhileReading = !readerDone;
        letReaderGo.release();
        reader.join();
        QVERIFY(readerEntered);
        QVERIFY(postedWhileReading);
        QCOMPARE(readerSaw, 0);
        QCOMPARE(queue.sync([&] { return value; }), 10);
    }

    void blocksMayNest()
    {
        PathCacheQueue queue;
        int value = 0;
        const int inner = queue.sync([&] {
            queue.barrierAsync([&] { value = 7; }); // runs after this read
            return queue.sync([&] { return value; });
        });
        QCOMPARE(inner, 0);
        QCOMPARE(queue.sync([&] { return value; }), 7);

        queue.barrierAsync([&] {
            queue.barrierAsync([&] { value += 1; });
            value = queue.sync([&] { return value * 2; });
        });
        QCOMPARE(queue.sync([&] { return value; }), 15);
    }

    void concurrentWritersAndReadersLoseNothing()
    {
        PathCacheQueue queue;
        QHash<int, int> map;
        std::atomic<int> unseen{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 2000; ++i) {
                    queue.barrierAsync([&map, t, i] { map.insert(t * 10000 + i, i); });
                    if (queue.sync([&] { return map.value(t * 10000 + i, -1); }) != i)
                        ++unseen; // a read after this thread's own posted write missed it
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        queue.drain();
        QCOMPARE(unseen.load(), 0);
        QCOMPARE(queue.sync([&] { return map.size(); }), 8000);
    }
};

QTEST_GUILESS_MAIN(TestVolumePaths)
#include "tst_volumepaths.moc"
