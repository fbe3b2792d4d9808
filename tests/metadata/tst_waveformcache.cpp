#include "metadata/WaveformCacheKey.h"
#include "metadata/WaveformCacheStore.h"

#include "core/BookmarkResolution.h"
#include "support/RecordText.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMutex>
#include <QSemaphore>
#include <QTest>

#include <atomic>

using namespace rc;

namespace {

// Counts its extractions; can hold each one until the test lets it go, and
// can ignore cancellation to stand for a load that finishes anyway.
struct FakeExtractor {
    std::atomic<int> calls{0};
    std::atomic<bool> holding{false};
    std::atomic<bool> ignoreCancel{false};
    std::atomic<bool> noAudio{false};
    QSemaphore started;
    QSemaphore gate;
    QMutex lock;
    QStringList paths;

    WaveformCacheStore::Extractor function()
    {
        return [this](const QString &path, qint64 wanted, const CancellationToken &token) -> std::optional<WaveformData> {
            ++calls;
            {
                QMutexLocker l(&lock);
                paths.append(path);
            }
            started.release();
            // A cancelled extraction stops at once, as the real one does at
            // its next block of audio.
            while (holding && !gate.tryAcquire(1, 5))
                if (token.isCancelled() && !ignoreCancel)
                    return std::nullopt;
            if (noAudio || (token.isCancelled() && !ignoreCancel))
                return std::nullopt;
            return WaveformData{QList<float>(qsizetype(wanted), 0.5f), 12.5, 3};
        };
    }
};

FCPMediaFile mediaFile(const QString &path, qint64 size, std::optional<QDateTime> date = std::nullopt)
{
    FCPMediaFile f;
    f.url = path;
    f.sizeBytes = size;
    f.modificationDate = std::move(date);
    return f;
}

} // namespace

class TestWaveformCache : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<rc::test::TestEnvironment> m_env;
    std::unique_ptr<FakeExtractor> m_fake;
    std::unique_ptr<WaveformCacheStore> m_store;

    QString folder() const { return m_env->storageFolder() + QStringLiteral("/waveform_cache"); }
    std::unique_ptr<WaveformCacheStore> makeStore()
    {
        return std::make_unique<WaveformCacheStore>(WaveformCacheStore::Options{QString(), m_fake->function()});
    }
    std::optional<WaveformData> waveform(const FCPMediaFile &file) { return QCoro::waitFor(m_store->waveform(file)); }
    QJsonObject recordOf(const FCPMediaFile &file)
    {
        QFile f(m_store->recordPath(WaveformCacheStore::cacheKey(file)));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

private slots:
    void init()
    {
        m_env = std::make_unique<rc::test::TestEnvironment>();
        m_fake = std::make_unique<FakeExtractor>();
        m_store = makeStore();
    }
    void cleanup()
    {
        m_fake->gate.release(100);
        m_store.reset();
        m_fake.reset();
        m_env.reset();
    }

    void keyText_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QDateTime>("date"); // invalid: no date
        QTest::addColumn<QString>("text");
        const QString path = QStringLiteral("/Volumes/Backup/a.wav");
        QTest::newRow("no date") << 1000ll << QDateTime() << path + ":1000:0";
        QTest::newRow("the epoch itself") << 1000ll << QDateTime::fromMSecsSinceEpoch(0, Qt::UTC) << path + ":1000:0.0";
        QTest::newRow("whole seconds end in .0")
            << 1000ll << QDateTime::fromMSecsSinceEpoch(1714556710000, Qt::UTC) << path + ":1000:1714556710.0";
        QTest::newRow("a quarter second") << 1000ll << QDateTime::fromMSecsSinceEpoch(1250, Qt::UTC) << path + ":1000:1.25";
        QTest::newRow("milliseconds") << 7ll << QDateTime::fromMSecsSinceEpoch(1714556710123, Qt::UTC)
                                      << path + ":7:1714556710.123";
        QTest::newRow("before 1970") << 1000ll << QDateTime::fromMSecsSinceEpoch(-86400000, Qt::UTC) << path + ":1000:-86400.0";
        QTest::newRow("unknown size") << -1ll << QDateTime() << path + ":-1:0";
    }
    void keyText()
    {
        QFETCH(qint64, size);
        QFETCH(QDateTime, date);
        QFETCH(QString, text);
        const std::optional<QDateTime> modified = date.isValid() ? std::optional(date) : std::nullopt;
        QCOMPARE(waveformCacheKeyText(QStringLiteral("/Volumes/Backup/a.wav"), size, modified), text);
        const FCPMediaFile file = mediaFile(QStringLiteral("/Volumes/Backup/a.wav"), size, modified);
        const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
        QCOMPARE(WaveformCacheStore::cacheKey(file), QString::fromLatin1(digest.left(16)));
    }

    void missThenMemoryThenFile()
    {
        const FCPMediaFile file = mediaFile(QStringLiteral("/media/a.wav"), 1000);
        QCOMPARE(QCoro::waitFor(m_store->cachedWaveform(file)), std::nullopt);
        QVERIFY(!QFileInfo::exists(folder())); // a miss creates nothing
        const auto first = waveform(file);
        QVERIFY(first);
        QCOMPARE(first->peaks.size(), 600);
        QCOMPARE(waveform(file), first);
        QCOMPARE(m_fake->calls.load(), 1);
        m_store->waitForWrites();
        const QJsonObject record = recordOf(file);
        QCOMPARE(record.value("version").toInteger(), 3);
        QCOMPARE(record.value("duration").toDouble(), 12.5);
        QCOMPARE(record.value("peaks").toArray().size(), 600);

        // A fresh store (a restart) answers from the file.
        m_store = makeStore();
        QCOMPARE(QCoro::waitFor(m_store->cachedWaveform(file)), first);
        QCOMPARE(waveform(file), first);
        QCOMPARE(m_fake->calls.load(), 1);
    }

    void concurrentRequestsShareOneExtraction()
    {
        m_fake->holding = true;
        const FCPMediaFile file = mediaFile(QStringLiteral("/media/b.wav"), 10);
        auto a = m_store->waveform(file);
        auto b = m_store->waveform(file);
        m_fake->gate.release(1);
        const auto ra = QCoro::waitFor(std::move(a));
        const auto rb = QCoro::waitFor(std::move(b));
        QVERIFY(ra);
        QCOMPARE(ra, rb);
        QCOMPARE(m_fake->calls.load(), 1);
        m_store->waitForWrites();
        QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 1);
    }

    void changedSizeOrDateIsANewKey()
    {
        const QString path = QStringLiteral("/media/c.wav");
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
        QVERIFY(waveform(mediaFile(path, 100, date)));
        QVERIFY(waveform(mediaFile(path, 101, date)));
        QVERIFY(waveform(mediaFile(path, 100, date.addSecs(1))));
        QVERIFY(waveform(mediaFile(path, 100, std::nullopt)));
        QCOMPARE(m_fake->calls.load(), 4);
        m_store->waitForWrites();
        QCOMPARE(QDir(folder()).entryList(QDir::Files).size(), 4); // the old records stay
    }

    void linkIsKeyedAndReadAtItsTarget()
    {
        const QString target = m_env->root() + QStringLiteral("/media/target.wav");
        rc::test::TestEnvironment::writeFile(target, 5);
        const QString link = m_env->root() + QStringLiteral("/library/link.wav");
        QDir().mkpath(m_env->root() + QStringLiteral("/library"));
        QVERIFY(QFile::link(target, link));
        FCPMediaFile marked = mediaFile(link, 5);
        marked.isSymlink = true;
        FCPMediaFile atTarget = mediaFile(target, 5);
        QCOMPARE(WaveformCacheStore::cacheKey(marked), WaveformCacheStore::cacheKey(atTarget));
        QVERIFY(WaveformCacheStore::cacheKey(mediaFile(link, 5)) != WaveformCacheStore::cacheKey(atTarget));
        QVERIFY(waveform(marked));
        QCOMPARE(m_fake->paths, QStringList{target});
        QVERIFY(waveform(atTarget));
        QCOMPARE(m_fake->calls.load(), 1);
    }

    void unusableRecordsAreReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("older version") << QByteArray(R"({"peaks":[0.5],"duration":1,"version":2})");
        QTest::newRow("newer version") << QByteArray(R"({"peaks":[0.5],"duration":1,"version":4})");
        QTest::newRow("no duration") << QByteArray(R"({"peaks":[0.5],"version":3})");
        QTest::newRow("peak of the wrong type") << QByteArray(R"({"peaks":["loud"],"duration":1,"version":3})");
        QTest::newRow("not JSON") << QByteArray("peaks");
        QTest::newRow("an array") << QByteArray("[1,2,3]");
    }
    void unusableRecordsAreReplaced()
    {
        QFETCH(QByteArray, content);
        const FCPMediaFile file = mediaFile(QStringLiteral("/media/d.wav"), 1);
        QDir().mkpath(folder());
        QFile out(m_store->recordPath(WaveformCacheStore::cacheKey(file)));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.close();
        QCOMPARE(QCoro::waitFor(m_store->cachedWaveform(file)), std::nullopt);
        QVERIFY(waveform(file));
        QCOMPARE(m_fake->calls.load(), 1);
        m_store->waitForWrites();
        QCOMPARE(recordOf(file).value("version").toInteger(), 3);
    }

    void extraKeysAndKeyOrderDoNotMatter()
    {
        const FCPMediaFile file = mediaFile(QStringLiteral("/media/e.wav"), 1);
        QDir().mkpath(folder());
        QFile out(m_store->recordPath(WaveformCacheStore::cacheKey(file)));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(R"({"version":3,"extra":true,"duration":2.5,"peaks":[0.25,1]})");
        out.close();
        const auto stored = QCoro::waitFor(m_store->cachedWaveform(file));
        QCOMPARE(stored, std::optional(WaveformData{{0.25f, 1.0f}, 2.5, 3}));
    }

    void cancelLoadGivesNothingAndAFreshLoadLater()
    {
        m_fake->holding = true;
        const FCPMediaFile file = mediaFile(QStringLiteral("/media/f.wav"), 1);
        auto waiting = m_store->waveform(file);
        m_fake->started.acquire();
        m_store->cancelLoad(file);
        QVERIFY(!m_store->isLoading(file));
        m_fake->gate.release();
        QCOMPARE(QCoro::waitFor(std::move(waiting)), std::nullopt);
        m_store->waitForWrites();
        QVERIFY(!QFileInfo::exists(m_store->recordPath(WaveformCacheStore::cacheKey(file))));
        m_fake->holding = false;
        QVERIFY(waveform(file));
        QCOMPARE(m_fake->calls.load(), 2);
    }

    // After a cancel a second load may stand under the key before the first
    // one has ended; the first one's end must not drop it, or a third
    // request would start a load of its own.
    void endOfACancelledLoadKeepsItsSuccessor()
    {
        m_fake->holding = true;
        const FCPMediaFile file = mediaFile(QStringLiteral("/media/g.wav"), 1);
        auto cancelled = m_store->waveform(file);
        m_fake->started.acquire();
        m_store->cancelLoad(file);
        auto successor = m_store->waveform(file);
        m_fake->started.acquire();
        QCOMPARE(QCoro::waitFor(std::move(cancelled)), std::nullopt);
        QVERIFY(m_store->isLoading(file));
        auto third = m_store->waveform(file);
        m_fake->gate.release(2);
        QVERIFY(QCoro::waitFor(std::move(successor)));
        QVERIFY(QCoro::waitFor(std::move(third)));
        QCOMPARE(m_fake->calls.load(), 2);
    }

    void clearAllForgetsEverything()
    {
        const FCPMediaFile file = mediaFile(QStringLiteral("/media/i.wav"), 1);
        QVERIFY(waveform(file));
        m_store->waitForWrites();
        QVERIFY(QFileInfo::exists(folder()));
        m_store->clearAll();
        m_store->waitForWrites();
        QVERIFY(!QFileInfo::exists(folder()));
        QCOMPARE(m_store->memory().count(), 0);
        QVERIFY(waveform(file));
        QCOMPARE(m_fake->calls.load(), 2);
        m_store->waitForWrites();
        QVERIFY(QFileInfo::exists(m_store->recordPath(WaveformCacheStore::cacheKey(file))));
    }

    // A load that clearAll() overtook but that still brought a waveform keeps
    // nothing: no record of the old cache lands after the removal.
    void loadOvertakenByClearAllKeepsNothing()
    {
        m_fake->holding = true;
        m_fake->ignoreCancel = true;
        const FCPMediaFile file = mediaFile(QStringLiteral("/media/j.wav"), 1);
        auto overtaken = m_store->waveform(file);
        m_fake->started.acquire();
        m_store->clearAll();
        m_fake->gate.release();
        QVERIFY(QCoro::waitFor(std::move(overtaken))); // the caller still gets it
        m_store->waitForWrites();
        QCOMPARE(m_store->memory().count(), 0);
        QVERIFY(!QFileInfo::exists(folder()));
    }

    void factoryResetStillAnswersButKeepsNothing()
    {
        m_store->resetForFactoryReset();
        const FCPMediaFile file = mediaFile(QStringLiteral("/media/k.wav"), 1);
        QVERIFY(waveform(file));
        QVERIFY(waveform(file));
        QCOMPARE(m_fake->calls.load(), 2);
        m_store->waitForWrites();
        QCOMPARE(m_store->memory().count(), 0);
        QVERIFY(!QFileInfo::exists(folder()));
    }

    void fileWithoutAudioIsAskedAgainEveryTime()
    {
        m_fake->noAudio = true;
        const FCPMediaFile file = mediaFile(QStringLiteral("/media/mute.mov"), 1);
        QCOMPARE(waveform(file), std::nullopt);
        QCOMPARE(waveform(file), std::nullopt);
        QCOMPARE(m_fake->calls.load(), 2);
        m_store->waitForWrites();
        QVERIFY(!QFileInfo::exists(folder()));
    }

    void peaksRoundTripThroughTheRecord()
    {
        const WaveformData data{{0.0f, 0.00021f, 0.849485f, 0.9999934f, 1.0f}, 3600.25, 3};
        const QByteArray bytes = QJsonDocument(data.toJson().toObject()).toJson(QJsonDocument::Compact);
        QVERIFY2(!bytes.contains(' ') && bytes.contains("0.849485") && !bytes.contains("0.84948"  "49"), bytes);
        const auto back = WaveformData::fromJson(QJsonDocument::fromJson(bytes).object(), QString());
        QVERIFY(back);
        QCOMPARE(*back, data);
    }

    void theRecordsText()
    {
        const WaveformData data{{0.0f, 0.00021f, 0.849485f, 1.0f}, 3600.25, 3};
        QCOMPARE(test::writtenText(data), QByteArrayLiteral(R"({"duration":3600.25,"peaks":[0,0.00021,0.849485,1],"version":3})"));
    }

    void whatReadingATextGives_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("read");
        QTest::newRow("no peaks at all") << QByteArrayLiteral(R"({"peaks":[],"duration":0,"version":1})")
                                         << QStringLiteral(R"({"duration":0,"peaks":[],"version":1})");
        QTest::newRow("the first missing member in reading order is named")
            << QByteArrayLiteral(R"({"version":3})") << QStringLiteral("error: missing key at peaks");
        QTest::newRow("a peak of the wrong type is named")
            << QByteArrayLiteral(R"({"peaks":[0.5,"loud"],"duration":1,"version":3})")
            << QStringLiteral("error: type mismatch at peaks[1]: expected number");
        QTest::newRow("peaks null") << QByteArrayLiteral(R"({"peaks":null,"duration":1,"version":3})")
                                    << QStringLiteral("error: missing key at peaks");
        QTest::newRow("a version with a fraction")
            << QByteArrayLiteral(R"({"peaks":[0.5],"duration":1,"version":3.5})")
            << QStringLiteral("error: corrupted value at version: number is not a 64-bit integer");
    }

    void whatReadingATextGives()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, read);
        QCOMPARE(test::readBack<WaveformData>(text), read);
    }
};

QTEST_GUILESS_MAIN(TestWaveformCache)
#include "tst_waveformcache.moc"
