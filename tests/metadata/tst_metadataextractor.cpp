#include "metadata/MediaMetadataExtractor.h"

#include "storage/GlobalFileMetadataCache.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"
#include "support/media/WaveFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace rc;

namespace {

MediaMetadata fakeAudio(double duration)
{
    return MediaMetadata::audio(AudioMetadata({.duration = duration, .sampleRate = 1, .channels = 1}));
}

} // namespace

class TestMetadataExtractor : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<rc::test::TestEnvironment> m_env;
    std::unique_ptr<rc::test::FakeClock> m_clock;
    std::unique_ptr<GlobalFileMetadataCache> m_cache;
    int m_counter = 0;

    // A 1 s mono WAV under a fresh name (the lookup table is process-wide).
    QString writeSound()
    {
        const QString path = m_env->root() + QStringLiteral("/media/sound%1.wav").arg(++m_counter);
        QDir().mkpath(QFileInfo(path).path());
        rc::test::writeWaveFile(path, QList<int16_t>(11025, 0), 11025, 1);
        return path;
    }
    FCPMediaFile libraryFile(const QString &path, MediaKind kind = MediaKind::audio)
    {
        FCPMediaFile f;
        f.url = path;
        f.mediaType = kind;
        f.sizeBytes = 777;
        return f;
    }
    MediaMetadata extract(const FCPMediaFile &file)
    {
        return QCoro::waitFor(MediaMetadataExtractor::extractMetadata(file, *m_cache));
    }
    void storeRecord(const QString &path, qint64 size, const QDateTime &date, const std::optional<MediaMetadata> &m)
    {
        m_cache->storeMetadata(path, size, date, m);
    }

private slots:
    void init()
    {
        m_env = std::make_unique<rc::test::TestEnvironment>();
        m_clock = std::make_unique<rc::test::FakeClock>();
        m_cache = std::make_unique<GlobalFileMetadataCache>(*m_clock);
    }
    void cleanup()
    {
        m_cache->waitUntilWritten();
        m_cache.reset();
        m_clock.reset();
        m_env.reset();
    }

    void missIsReadAndRecordedWithTheFilesSizeAndDate()
    {
        const QString path = writeSound();
        const MediaMetadata got = extract(libraryFile(path));
        QVERIFY(got.audioData());
        QCOMPARE(got.audioData()->sampleRate(), 11025);
        const auto record = m_cache->memoryRecord(GlobalFileMetadataCache::recordKey(path));
        QVERIFY(record);
        QCOMPARE(record->metadata, std::optional(got));
        QCOMPARE(record->sizeBytes, QFileInfo(path).size());
        QVERIFY(qAbs(record->modificationDate.msecsTo(QFileInfo(path).lastModified().toUTC())) < 1000);
        QVERIFY(GlobalFileMetadataCache::lookupRecord(path));
    }

    // The cached value serves only while it still describes the file.
    void cachedRecordIsUsedWhileItMatches_data()
    {
        QTest::addColumn<qint64>("sizeDelta");
        QTest::addColumn<int>("dateDeltaMs");
        QTest::addColumn<int>("metadataCase"); // 0 fake audio, 1 loading, 2 absent
        QTest::addColumn<bool>("hit");
        QTest::newRow("same size and date") << 0ll << 0 << 0 << true;
        QTest::newRow("date half a second off (the file keeps whole seconds)") << 0ll << 500 << 0 << true;
        QTest::newRow("date two seconds off") << 0ll << 2000 << 0 << false;
        QTest::newRow("one byte more") << 1ll << 0 << 0 << false;
        QTest::newRow("one byte less") << -1ll << 0 << 0 << false;
        QTest::newRow("loading is no value") << 0ll << 0 << 1 << false;
        QTest::newRow("size and date only") << 0ll << 0 << 2 << false;
    }
    void cachedRecordIsUsedWhileItMatches()
    {
        QFETCH(qint64, sizeDelta);
        QFETCH(int, dateDeltaMs);
        QFETCH(int, metadataCase);
        QFETCH(bool, hit);
        const QString path = writeSound();
        const QFileInfo info(path);
        const std::optional<MediaMetadata> cached = metadataCase == 0 ? std::optional(fakeAudio(99))
            : metadataCase == 1                                        ? std::optional(MediaMetadata::loading())
                                                                       : std::nullopt;
        storeRecord(path, info.size() + sizeDelta, info.lastModified().toUTC().addMSecs(dateDeltaMs), cached);
        const MediaMetadata got = extract(libraryFile(path));
        QVERIFY(got.audioData());
        QCOMPARE(got.audioData()->duration() == 99, hit);
        if (!hit) // read again and recorded anew
            QCOMPARE(m_cache->memoryRecord(GlobalFileMetadataCache::recordKey(path))->metadata, std::optional(got));
    }

    void cachedErrorAndNoneAreAnswers()
    {
        for (const MediaMetadata &cached : {MediaMetadata::error(QStringLiteral("Cannot open image")), MediaMetadata::none()}) {
            const QString path = writeSound();
            const QFileInfo info(path);
            storeRecord(path, info.size(), info.lastModified().toUTC(), cached);
            QCOMPARE(extract(libraryFile(path)), cached);
        }
    }

    void transientFailureIsNotRecorded()
    {
        const QString gone = m_env->root() + QStringLiteral("/media/gone.wav");
        const MediaMetadata got = extract(libraryFile(gone));
        QCOMPARE(got.kind(), MediaMetadata::Case::error);
        QCOMPARE(m_cache->memoryRecord(GlobalFileMetadataCache::recordKey(gone)), std::nullopt);
        QCOMPARE(GlobalFileMetadataCache::lookupRecord(gone), std::nullopt);
    }

    void lastingFailureIsRecorded()
    {
        const QString notSound = m_env->root() + QStringLiteral("/media/notes.wav");
        rc::test::TestEnvironment::writeFile(notSound, 300, 'z');
        const MediaMetadata got = extract(libraryFile(notSound));
        QCOMPARE(got.kind(), MediaMetadata::Case::error);
        const auto record = m_cache->memoryRecord(GlobalFileMetadataCache::recordKey(notSound));
        QVERIFY(record);
        QCOMPARE(record->metadata, std::optional(got));
        QCOMPARE(record->sizeBytes, 300);
        // The next call answers from the record.
        QCOMPARE(extract(libraryFile(notSound)), got);
    }

    void linkIsReadKeyedAndMeasuredAtItsTarget()
    {
        const QString target = writeSound();
        const QString link = m_env->root() + QStringLiteral("/library/link.wav");
        QDir().mkpath(QFileInfo(link).path());
        QVERIFY(QFile::link(target, link));
        FCPMediaFile file = libraryFile(link);
        file.isSymlink = true;
        const MediaMetadata got = extract(file);
        QVERIFY(got.audioData());
        const auto record = m_cache->memoryRecord(GlobalFileMetadataCache::recordKey(target));
        QVERIFY(record);
        QCOMPARE(record->filePath, GlobalFileMetadataCache::recordKey(target));
        QCOMPARE(record->sizeBytes, QFileInfo(target).size());
        QVERIFY(GlobalFileMetadataCache::lookupRecord(target));
    }

    void imageFileIsReadAsAnImage()
    {
        const QString path = m_env->root() + QStringLiteral("/media/pixel.png");
        QDir().mkpath(QFileInfo(path).path());
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path));
        const MediaMetadata got = extract(libraryFile(path, MediaKind::image));
        QVERIFY(got.imageData());
        QCOMPARE(got.imageData()->width(), 3);
        QCOMPARE(got.imageData()->height(), 2);
    }

    void nothingIsRecordedDuringAFactoryReset()
    {
        const QString path = writeSound();
        m_cache->prepareForFactoryReset();
        QVERIFY(extract(libraryFile(path)).audioData());
        QCOMPARE(m_cache->memoryRecord(GlobalFileMetadataCache::recordKey(path)), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestMetadataExtractor)
#include "tst_metadataextractor.moc"
