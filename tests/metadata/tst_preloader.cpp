#include "metadata/MediaMetadataPreloader.h"

#include "core/StandardizedPath.h"
#include "storage/GlobalFileMetadataCache.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QTest>

#include <atomic>

using namespace rc;
using namespace std::chrono_literals;

namespace {

const QString kProgress = QStringLiteral("📊 [MetadataPreloader] 진행률: ");

// Reads nothing: answers at once, or holds each read of a kind until the
// test lets it go. Counts reads per kind.
struct FakeReader {
    std::atomic<bool> holdVideo{false};
    std::atomic<bool> holdImages{false};
    std::atomic<bool> transient{false};
    QSemaphore videoGate, imageGate;
    std::atomic<int> videoReads{0}, audioReads{0}, imageReads{0};

    MediaMetadataPreloader::Extractor function()
    {
        return [this](const QString &, MediaKind kind, const CancellationToken &) {
            if (kind == MediaKind::image) {
                ++imageReads;
                if (holdImages)
                    imageGate.acquire();
            } else {
                ++(kind == MediaKind::video ? videoReads : audioReads);
                if (holdVideo)
                    videoGate.acquire();
            }
            if (transient)
                return ExtractedMetadata::failed(QStringLiteral("Input/output error"), true);
            return ExtractedMetadata{MediaMetadata::audio(AudioMetadata({.duration = 1})), false};
        };
    }
    int reads() const { return videoReads + audioReads + imageReads; }
};

} // namespace

class TestPreloader : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<rc::test::TestEnvironment> m_env;
    std::unique_ptr<rc::test::FakeClock> m_clock;
    std::unique_ptr<GlobalFileMetadataCache> m_cache;
    std::unique_ptr<FakeReader> m_reader;
    std::unique_ptr<MediaMetadataPreloader> m_preloader;
    std::vector<QCoro::Task<>> m_batches;
    int m_counter = 0;

    PreloadFile file(MediaKind kind, const QString &folder = QStringLiteral("media"), qint64 size = 10)
    {
        const QString path = m_env->root() + u'/' + folder + QStringLiteral("/file%1.%2")
                                                                  .arg(++m_counter)
                                                                  .arg(kind == MediaKind::image ? "jpg" : "mov");
        rc::test::TestEnvironment::writeFile(path, size);
        return PreloadFile{QUuid::createUuid(), path, kind, size, false};
    }
    QList<PreloadFile> files(MediaKind kind, int n, const QString &folder = QStringLiteral("media"))
    {
        QList<PreloadFile> list;
        for (int i = 0; i < n; ++i)
            list.append(file(kind, folder));
        return list;
    }
    void start(QList<PreloadFile> batch) { m_batches.push_back(m_preloader->preload(std::move(batch))); }
    // Lets workers finish and moves the clock on, until `done` holds.
    bool pump(const std::function<bool()> &done)
    {
        for (int round = 0; round < 3000; ++round) {
            if (done())
                return true;
            QTest::qWait(1);
            m_clock->advance(100ms);
        }
        return done();
    }
    // Moves the clock on by `polls` poll intervals, letting everything due run.
    void idle(int polls)
    {
        for (int i = 0; i < polls; ++i) {
            rc::test::drainEvents();
            m_clock->advance(MediaMetadataPreloader::pollInterval);
        }
        rc::test::drainEvents();
    }
    bool stored(const PreloadFile &f) const { return bool(GlobalFileMetadataCache::lookupRecord(f.url)); }

private slots:
    void init()
    {
        m_env = std::make_unique<rc::test::TestEnvironment>();
        m_clock = std::make_unique<rc::test::FakeClock>();
        m_cache = std::make_unique<GlobalFileMetadataCache>(*m_clock);
        m_reader = std::make_unique<FakeReader>();
        m_preloader = std::make_unique<MediaMetadataPreloader>(
            MediaMetadataPreloader::Options{*m_cache, *m_clock, m_reader->function()});
    }
    void cleanup()
    {
        m_reader->holdVideo = false;
        m_reader->holdImages = false;
        m_reader->videoGate.release(100);
        m_reader->imageGate.release(100);
        m_preloader->cancelAll();
        m_preloader->waitForReads();
        QThreadPool::globalInstance()->waitForDone();
        rc::test::drainEvents();
        m_batches.clear();
        m_preloader.reset();
        m_cache->waitUntilWritten();
        m_cache.reset();
        m_reader.reset();
        m_env.reset();
    }

    void batchIsStoredAndEnds()
    {
        rc::test::LogCapture log;
        const QList<PreloadFile> batch = files(MediaKind::video, 3) + files(MediaKind::audio, 2) + files(MediaKind::image, 4);
        m_reader->holdVideo = true; // the batch runs until the test lets it go
        start(batch);
        QVERIFY(m_preloader->isPreloading());
        QCOMPARE(m_preloader->totalFiles(), 9);
        m_reader->holdVideo = false;
        m_reader->videoGate.release(5);
        // The waiter resumes through the event loop, a step after the
        // completion: the batch's own end is the marker.
        QVERIFY(pump([&] { return m_batches.front().isReady(); }));
        QVERIFY(!m_preloader->isPreloading());
        for (const PreloadFile &f : batch)
            QVERIFY(stored(f));
        QCOMPARE(m_preloader->completedFiles(), 9);
        QCOMPARE(log.linesContaining(QStringLiteral("✅ [MetadataPreloader] 프리페치 완료: ")),
                 QStringList{QStringLiteral("✅ [MetadataPreloader] 프리페치 완료: 9 / 9")});
        QVERIFY(m_preloader->extractingURLs().isEmpty());
        QVERIFY(m_preloader->activePendingSet().isEmpty());
    }

    void progressLines_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QStringList>("lines");
        QStringList twentyFive;
        for (int done = 2; done <= 24; done += 2)
            twentyFive << kProgress + QStringLiteral("%1% (%2 / 25)").arg(done * 4).arg(done);
        QTest::newRow("25 files: every second stored file") << 25 << twentyFive;
        QStringList seven;
        for (int done = 1; done <= 7; ++done)
            seven << kProgress + QStringLiteral("%1% (%2 / 7)").arg(done * 100 / 7).arg(done);
        QTest::newRow("7 files: every stored file") << 7 << seven;
        QStringList ten;
        for (int done = 1; done <= 10; ++done)
            ten << kProgress + QStringLiteral("%1% (%2 / 10)").arg(done * 10).arg(done);
        QTest::newRow("10 files: step 1") << 10 << ten;
    }
    void progressLines()
    {
        QFETCH(int, total);
        QFETCH(QStringList, lines);
        rc::test::LogCapture log;
        start(files(MediaKind::audio, total));
        QVERIFY(pump([&] { return !m_preloader->isPreloading(); }));
        QCOMPARE(log.linesContaining(kProgress), lines);
    }

    void coveredFilesCountButWriteNoLine()
    {
        rc::test::LogCapture log;
        const QList<PreloadFile> batch = files(MediaKind::audio, 10);
        // Any record of the file as it is now covers it, even without metadata.
        for (int i : {0, 1, 2}) {
            const QFileInfo info(batch[i].url);
            m_cache->storeMetadata(batch[i].url, info.size(), info.lastModified().toUTC(),
                                   i == 0 ? std::nullopt : std::optional(MediaMetadata::loading()));
        }
        // A record of an older state of the file does not.
        m_cache->storeMetadata(batch[3].url, 1, QDateTime::currentDateTimeUtc(), MediaMetadata::none());
        start(batch);
        QVERIFY(pump([&] { return !m_preloader->isPreloading(); }));
        QCOMPARE(m_reader->reads(), 7);
        QCOMPARE(m_preloader->completedFiles(), 10);
        QCOMPARE(log.linesContaining(kProgress).size(), 7);
        QVERIFY(log.linesContaining(kProgress).contains(kProgress + QStringLiteral("100% (10 / 10)")));
    }

    void transientFailureIsCountedButNotStored()
    {
        m_reader->transient = true;
        const QList<PreloadFile> batch = files(MediaKind::video, 2);
        start(batch);
        QVERIFY(pump([&] { return !m_preloader->isPreloading(); }));
        QCOMPARE(m_preloader->completedFiles(), 2);
        QVERIFY(!stored(batch[0]) && !stored(batch[1]));
    }

    void limitsHold()
    {
        m_reader->holdVideo = true;
        m_reader->holdImages = true;
        start(files(MediaKind::video, 3) + files(MediaKind::image, 5));
        QVERIFY(pump([&] { return m_reader->videoReads == 1 && m_reader->imageReads == 3; }));
        idle(20);
        QCOMPARE(m_reader->videoReads.load(), 1);
        QCOMPARE(m_reader->imageReads.load(), 3);
        QCOMPARE(m_preloader->runningVideoAudio(), 1);
        QCOMPARE(m_preloader->runningImages(), 3);
    }

    void limitsHoldWhileTheGlobalPoolIsBusy()
    {
        // Every global worker is taken, as on a small machine under load:
        // the reads go on regardless, up to the limits and no further.
        QThreadPool &global = *QThreadPool::globalInstance();
        QSemaphore busy;
        QSemaphore started;
        for (int i = 0; i < global.maxThreadCount(); ++i)
            global.start([&] {
                started.release();
                busy.acquire();
            });
        started.acquire(global.maxThreadCount());
        m_reader->holdVideo = true;
        m_reader->holdImages = true;
        const QList<PreloadFile> batch = files(MediaKind::video, 2) + files(MediaKind::image, 4);
        start(batch);
        const bool reached = pump([&] { return m_reader->videoReads == 1 && m_reader->imageReads == 3; });
        idle(20);
        const int videoReads = m_reader->videoReads;
        const int imageReads = m_reader->imageReads;
        m_reader->holdVideo = false;
        m_reader->holdImages = false;
        m_reader->videoGate.release(10);
        m_reader->imageGate.release(10);
        const bool ended = pump([&] { return !m_preloader->isPreloading(); });
        busy.release(global.maxThreadCount());
        global.waitForDone();
        QVERIFY(reached);
        QCOMPARE(videoReads, 1);
        QCOMPARE(imageReads, 3);
        QVERIFY(ended);
        for (const PreloadFile &f : batch)
            QVERIFY(stored(f));
    }

    void cancelAllOnAnIdleOrPausedPreloaderDoesNothing()
    {
        rc::test::LogCapture log;
        m_preloader->cancelAll();
        m_preloader->pause(false);
        m_preloader->cancelAll();
        QCOMPARE(m_preloader->prefetchGeneration(), 0u);
        QVERIFY(m_preloader->isPaused());
        QVERIFY(log.linesContaining(QStringLiteral("🛑")).isEmpty());
    }

    void cancelAllEndsTheBatch()
    {
        rc::test::LogCapture log;
        m_reader->holdVideo = true;
        start(files(MediaKind::video, 3));
        QVERIFY(pump([&] { return m_reader->videoReads == 1; }));
        m_preloader->cancelAll();
        QCOMPARE(m_preloader->prefetchGeneration(), 1u);
        QVERIFY(!m_preloader->isPreloading());
        QCOMPARE(m_preloader->totalFiles(), 0);
        QCOMPARE(m_preloader->queuedFileCount(), 0);
        QVERIFY(m_preloader->extractingURLs().isEmpty());
        QCOMPARE(log.linesContaining(QStringLiteral("🛑 [MetadataPreloader] 모든 작업 취소")).size(), 1);
        rc::test::drainEvents();
        QVERIFY(m_batches.front().isReady());
        m_reader->videoGate.release();
        m_preloader->waitForReads();
        idle(5);
        QCOMPARE(m_reader->videoReads.load(), 1); // the orphaned processors start nothing
        QVERIFY(log.linesContaining(QStringLiteral("✅")).isEmpty());
    }

    void pauseDropsRunningVideoButNotImages()
    {
        rc::test::LogCapture log;
        m_reader->holdVideo = true;
        m_reader->holdImages = true;
        const QList<PreloadFile> videos = files(MediaKind::video, 2);
        const QList<PreloadFile> images = files(MediaKind::image, 2);
        start(videos + images);
        QVERIFY(pump([&] { return m_reader->videoReads == 1 && m_reader->imageReads == 2; }));
        QVERIFY(m_preloader->extractingURLs().contains(standardizedPath(videos[0].url)));
        m_preloader->pause(true);
        QCOMPARE(log.linesContaining(QStringLiteral("⏸️")),
                 QStringList{QStringLiteral("⏸️ [MetadataPreloader] pause(cancelActive=true)")});
        QCOMPARE(m_preloader->runningVideoAudio(), 0);
        QVERIFY(!m_preloader->extractingURLs().contains(standardizedPath(videos[0].url)));
        QVERIFY(!m_preloader->activePendingSet().contains(standardizedPath(videos[0].url)));
        QCOMPARE(m_preloader->runningImages(), 2);

        m_reader->imageGate.release(2);
        m_reader->videoGate.release(1); // the dropped read ends; its result is not kept
        QVERIFY(pump([&] { return stored(images[0]) && stored(images[1]); }));
        idle(20);
        QCOMPARE(m_reader->videoReads.load(), 1); // nothing new while paused
        QVERIFY(!stored(videos[0]));
        QCOMPARE(m_preloader->completedFiles(), 2);

        m_reader->holdVideo = false;
        m_preloader->resume();
        QCOMPARE(log.linesContaining(QStringLiteral("▶️ [MetadataPreloader] resume")).size(), 1);
        QVERIFY(pump([&] { return !m_preloader->isPreloading(); }));
        QVERIFY(stored(videos[1]));
        QVERIFY(!stored(videos[0])); // not queued again
        QCOMPARE(m_preloader->completedFiles(), 3);
    }

    void resumeWithoutPauseDoesNothing()
    {
        rc::test::LogCapture log;
        m_preloader->resume();
        QVERIFY(log.lines().isEmpty());
    }

    void prioritizeFolderNeedsARunningBatch()
    {
        rc::test::LogCapture log;
        m_preloader->prioritizeFolder(m_env->root() + QStringLiteral("/media/a.mov"));
        QCOMPARE(log.lines(), QStringList{QStringLiteral("⏭️ [MetadataPreloader] 프리페치 비활성 상태 - 우선순위 조정 스킵")});
    }

    void prioritizeFolderReordersUpTo1500Files_data()
    {
        QTest::addColumn<int>("queued");
        QTest::addColumn<bool>("reordered");
        QTest::newRow("1500 files are reordered") << 1500 << true;
        QTest::newRow("1501 files are left alone") << 1501 << false;
    }
    void prioritizeFolderReordersUpTo1500Files()
    {
        QFETCH(int, queued);
        QFETCH(bool, reordered);
        m_preloader->pause(false);
        QList<PreloadFile> batch;
        for (int i = 0; i < queued - 1; ++i)
            batch.append(PreloadFile{QUuid::createUuid(), QStringLiteral("/elsewhere/%1.mov").arg(i), MediaKind::video, 1, false});
        const PreloadFile target{QUuid::createUuid(), QStringLiteral("/chosen/clip.mov"), MediaKind::video, 1, false};
        batch.append(target);
        start(batch);
        rc::test::LogCapture log;
        m_preloader->prioritizeFolder(QStringLiteral("/chosen/other.mov"));
        QThreadPool::globalInstance()->waitForDone();
        rc::test::drainEvents();
        QCOMPARE(m_preloader->videoAudioQueue().front().id == target.id, reordered);
        if (reordered)
            QCOMPARE(log.lines(), (QStringList{QStringLiteral("🎯 [MetadataPreloader] 폴더 우선순위 조정: /chosen"),
                                               QStringLiteral("   - 같은 폴더 파일: 1개를 큐 맨 앞으로 이동")}));
        else
            QVERIFY(log.lines().isEmpty());
    }

    void reorderPutsTheFolderFirst()
    {
        const auto f = [](const char *path, MediaKind kind, qint64 size) {
            return PreloadFile{QUuid::createUuid(), QString::fromLatin1(path), kind, size, false};
        };
        const QList<PreloadFile> videoAudio{f("/a/x.mov", MediaKind::video, 1), f("/b/s.wav", MediaKind::audio, 50),
                                            f("/b/v1.mov", MediaKind::video, 10), f("/b/sub/v.mov", MediaKind::video, 99),
                                            f("/b/v2.mov", MediaKind::video, 30), f("/b/t.wav", MediaKind::audio, 50),
                                            f("/b2/v.mov", MediaKind::video, 99)};
        const QList<PreloadFile> images{f("/a/i.jpg", MediaKind::image, 1), f("/b/j.jpg", MediaKind::image, 1),
                                        f("/b/k.jpg", MediaKind::image, 9)};
        const ReorderedQueues r = reorderQueues(QStringLiteral("/b"), videoAudio, images);
        QStringList order;
        for (const PreloadFile &p : r.videoAudio)
            order << p.url;
        // Videos before audio, larger first, ties in queue order; the
        // subfolder and the sibling sharing the prefix stay behind.
        QCOMPARE(order, (QStringList{"/b/v2.mov", "/b/v1.mov", "/b/s.wav", "/b/t.wav", "/a/x.mov", "/b/sub/v.mov", "/b2/v.mov"}));
        QStringList imageOrder;
        for (const PreloadFile &p : r.images)
            imageOrder << p.url;
        QCOMPARE(imageOrder, (QStringList{"/b/j.jpg", "/b/k.jpg", "/a/i.jpg"}));
        QCOMPARE(r.moved, 6);
    }

    void cancelFolderDropsOnlyItsOwnFiles()
    {
        m_reader->holdImages = true;
        const QList<PreloadFile> inFolder = files(MediaKind::image, 2, QStringLiteral("gone"));
        const QList<PreloadFile> inSubfolder = files(MediaKind::image, 1, QStringLiteral("gone/sub"));
        const QList<PreloadFile> inSibling = files(MediaKind::image, 1, QStringLiteral("gone2"));
        start(inFolder + inSubfolder + inSibling + files(MediaKind::image, 2, QStringLiteral("gone")));
        QVERIFY(pump([&] { return m_reader->imageReads == 3; }));
        m_preloader->cancelFolder(m_env->root() + QStringLiteral("/gone/./"));
        QCOMPARE(m_preloader->runningImages(), 1); // the subfolder's file runs on
        QCOMPARE(m_preloader->queuedFileCount(), 1); // the sibling's
        for (const PreloadFile &f : inFolder)
            QVERIFY(!m_preloader->activePendingSet().contains(standardizedPath(f.url)));
        m_reader->holdImages = false;
        m_reader->imageGate.release(10);
        QVERIFY(pump([&] { return !m_preloader->isPreloading(); }));
        QVERIFY(stored(inSubfolder[0]) && stored(inSibling[0]));
        QVERIFY(!stored(inFolder[0]) && !stored(inFolder[1]));
    }

    void linkIsTrackedByItsPathAndReadAtItsTarget()
    {
        m_reader->holdVideo = true;
        const PreloadFile target = file(MediaKind::video, QStringLiteral("media"));
        const QString linkPath = m_env->root() + QStringLiteral("/library/link.mov");
        QDir().mkpath(QFileInfo(linkPath).path());
        QVERIFY(QFile::link(target.url, linkPath));
        const PreloadFile link{QUuid::createUuid(), linkPath, MediaKind::video, 10, true};
        start({link});
        QVERIFY(pump([&] { return m_reader->videoReads == 1; }));
        QVERIFY(m_preloader->activePendingSet().contains(standardizedPath(linkPath)));
        QVERIFY(m_preloader->extractingURLs().contains(GlobalFileMetadataCache::recordKey(target.url)));
        QVERIFY(!m_preloader->extractingURLs().contains(standardizedPath(linkPath)));
        m_reader->videoGate.release();
        QVERIFY(pump([&] { return !m_preloader->isPreloading(); }));
        QVERIFY(m_cache->memoryRecord(GlobalFileMetadataCache::recordKey(target.url)));
    }
};

QTEST_GUILESS_MAIN(TestPreloader)
#include "tst_preloader.moc"
