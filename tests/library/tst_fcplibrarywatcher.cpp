#include "WatcherTesting.h"

#include "library/FCPLibraryRecordRefresh.h"
#include "support/BundleBuilder.h"
#include "support/FakeVolumeInfo.h"
#include "support/GlobalPoolBlocker.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace rc;
using namespace std::chrono_literals;
using Change = FCPLibraryWatcher::WatchedChangeType;

namespace {

// Each recomputation publishes lastUpdated once; the two spies tell which.
struct Measurements {
    QSignalSpy updated;
    QSignalSpy render;
    QSignalSpy basic;

    explicit Measurements(FCPLibraryWatcher &watcher)
        : updated(&watcher, &FCPLibraryWatcher::lastUpdatedChanged),
          render(&watcher, &FCPLibraryWatcher::currentRenderStatsChanged),
          basic(&watcher, &FCPLibraryWatcher::currentBasicInfoChanged)
    {
    }
    void clear()
    {
        updated.clear();
        render.clear();
        basic.clear();
    }
};

void appendTo(const QString &path, qint64 bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write(QByteArray(bytes, 'r'));
}

// Every measurement started so far has run and its result was taken (or
// dropped): what has not been published by now never will be.
void settle()
{
    for (int round = 0; round < 2; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        test::drainEvents();
    }
}

} // namespace

class FCPLibraryWatcherTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init()
    {
        m_rig = std::make_unique<test::WatcherRig>();
        m_library = buildLibrary(QStringLiteral("Lib.fcpbundle"));
        m_renderFile = m_library + "/Day 1/Render Files/r1.mov";
    }
    void cleanup()
    {
        if (!m_rig)
            return;
        m_rig->watcher.stopWatching();
        // Measurements and write-backs still under way end with this test,
        // not in the next one.
        settle();
        m_rig.reset();
    }

    void classifyChanges_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QList<Change>>("changes");
        QTest::newRow("movie in an event's render files")
            << "{lib}/Day 1/Render Files/High Quality Media/r.mov" << QList<Change>{Change::renderCache};
        QTest::newRow("the transcoded media folder itself") << "{lib}/Day 1/Transcoded Media"
                                                            << QList<Change>{Change::renderCache};
        QTest::newRow("media root originals") << "{media}/Final Cut Original Media/Lib/a.mov"
                                              << QList<Change>{Change::originalMedia};
        QTest::newRow("media root optimized media matches no rule")
            << "{media}/Final Cut Optimized Media/Lib/a.mov" << QList<Change>{};
        QTest::newRow("media root proxies contain 'Proxy Media/'")
            << "{media}/Final Cut Proxy Media/Lib/a.mov" << QList<Change>{Change::renderCache};
        QTest::newRow("an event's originals") << "{lib}/Day 1/Original Media/a.mov"
                                              << QList<Change>{Change::originalMedia};
        QTest::newRow("new event folder") << "{lib}/Day 2" << QList<Change>{Change::eventStructure};
        QTest::newRow("event database") << "{lib}/Day 1/CurrentVersion.fcpevent"
                                        << QList<Change>{Change::libraryRoot};
        QTest::newRow("the bundle itself") << "{lib}" << QList<Change>{Change::eventStructure};
        QTest::newRow("cache names compare with their case") << "{lib}/Day 1/render files/r.mov"
                                                              << QList<Change>{Change::libraryRoot};
        QTest::newRow("sibling bundle named like the library plus a suffix")
            << "{lib} copy.fcpbundle/Day 1/CurrentVersion.fcpevent" << QList<Change>{};
        QTest::newRow("sibling whose name only starts the same") << "{lib}x" << QList<Change>{};
        QTest::newRow("elsewhere") << "/tmp/other/file.mov" << QList<Change>{};
    }
    void classifyChanges()
    {
        QFETCH(QString, path);
        QFETCH(QList<Change>, changes);
        m_rig->watcher.startWatching(m_library);
        path.replace("{lib}", m_library).replace("{media}", m_rig->env.root() + "/Media Root");
        const QSet<Change> expected(changes.begin(), changes.end());
        QCOMPARE(m_rig->watcher.classifyChanges({path}), expected);
    }

    void theWatchListHoldsTheBundleAndItsWatchedFolders()
    {
        test::BundleBuilder(m_rig->env.root(), "Lib.fcpbundle").folder(".hidden/Render Files");
        const QStringList paths = FCPLibraryWatcher::pathsToWatch(m_library);
        QCOMPARE(paths.first(), m_library);
        QVERIFY(paths.contains(m_library + "/Day 1/Render Files"));
        QVERIFY(paths.contains(m_library + "/Day 1/Original Media"));
        QVERIFY(!paths.contains(m_library + "/.hidden/Render Files"));
        QCOMPARE(FCPLibraryWatcher::folderPathsToWatch(m_rig->env.root() + "/absent"),
                 QStringList{m_rig->env.root() + "/absent"});
    }

    void startingSeedsTheFiguresFromTheStore()
    {
        QCoro::waitFor(m_rig->store.loadAsync());
        m_rig->store.saveLibraryData(m_library, test::storedRecordOf(m_library));
        test::LogCapture log;
        {
            // Published at once, before any measurement came back: the pool is
            // held so that a measurement of this tiny bundle cannot finish
            // before the checks and replace the seeded figures.
            test::GlobalPoolBlocker blocker;
            m_rig->watcher.startWatching(m_library);
            QVERIFY(m_rig->watcher.isWatching());
            QCOMPARE(m_rig->watcher.currentRenderStats(), (FCPRenderStats{100, 200, 300, 400}));
            const FCPBasicInfo seeded = *m_rig->watcher.currentBasicInfo();
            QCOMPARE(seeded.totalSizeBytes, qint64(5'000'000'000));
            QCOMPARE(seeded.originalMediaSizeBytes, qint64(1'200'000'000));
            QCOMPARE(seeded.eventCount, 1);
            QCOMPARE(seeded.projectCount, 3);
            QVERIFY(!log.linesContaining(QStringLiteral("🟢 저장소 캐시로 즉시 초기화: 1 KB")).isEmpty());
        }
        QTRY_VERIFY(streamIsReady());
        QVERIFY(!log.linesContaining(QStringLiteral("✅ FSEvents 스트림 시작: ")).isEmpty());
    }

    void startingMeasuresBothAtOnceAndWritesBack()
    {
        Measurements measured(m_rig->watcher);
        m_rig->watcher.startWatching(m_library);
        QTRY_COMPARE(measured.updated.size(), 2);
        QCOMPARE(m_rig->watcher.currentRenderStats().renderFilesBytes, 300);
        const FCPBasicInfo basic = *m_rig->watcher.currentBasicInfo();
        QCOMPARE(basic.eventCount, 1);
        QCOMPARE(basic.projectCount, 1);
        QCOMPARE(basic.originalMediaSizeBytes, 5000);
        QVERIFY(basic.totalSizeBytes >= 5300);
        // The store knew nothing: the render write-back made a minimal record
        // (the basic one may have come first and stored nothing).
        QTRY_VERIFY(m_rig->store.libraryData(m_library).has_value());
        QCOMPARE(m_rig->store.libraryData(m_library)->info.renderStats.renderFilesBytes, 300);
    }

    // A movie written into an event's render files: only the render
    // statistics are measured again, 0.5 s after the event, and the file's
    // cached metadata is dropped.
    void aRenderFileChangeRemeasuresOnlyTheRenderStatistics()
    {
        Measurements measured(m_rig->watcher);
        startAndSettle(measured);
        changeAndWaitForBatch(m_renderFile, 700);
        m_rig->clock.advance(499ms);
        test::drainEvents();
        QCOMPARE(measured.updated.size(), 0);
        m_rig->clock.advance(1ms);
        QTRY_COMPARE(measured.updated.size(), 1);
        QCOMPARE(m_rig->watcher.currentRenderStats().renderFilesBytes, 1000);
        QTRY_COMPARE(m_rig->store.libraryData(m_library)->info.renderStats.renderFilesBytes, 1000);

        m_rig->clock.advance(15s);
        settle();
        QCOMPARE(measured.basic.size(), 0);
        QCOMPARE(measured.updated.size(), 1);
    }

    void twoBatchesCloseTogetherGiveOneMeasurementAfterTheSecond()
    {
        Measurements measured(m_rig->watcher);
        startAndSettle(measured);
        changeAndWaitForBatch(m_renderFile, 100);
        m_rig->clock.advance(200ms);
        changeAndWaitForBatch(m_renderFile, 100);
        m_rig->clock.advance(499ms); // the first batch's 0.5 s are long over
        test::drainEvents();
        QCOMPARE(measured.updated.size(), 0);
        m_rig->clock.advance(1ms);
        QTRY_COMPARE(measured.updated.size(), 1);
        QCOMPARE(m_rig->watcher.currentRenderStats().renderFilesBytes, 500);
        m_rig->clock.advance(5s);
        settle();
        QCOMPARE(measured.render.size(), 1);
    }

    // While file moves run the batches wait; they are applied once the last
    // suspension ends, not dropped.
    void batchesHeldBackWhileSuspendedAreAppliedAfterwards()
    {
        Measurements measured(m_rig->watcher);
        startAndSettle(measured);
        m_rig->metadata.storeMetadata(m_renderFile, 300, QDateTime::currentDateTimeUtc(), std::nullopt);
        m_rig->watcher.beginSuspension();
        m_rig->watcher.beginSuspension();
        QCOMPARE(m_rig->watcher.suspendCount(), 2);

        appendTo(m_renderFile, 700);
        QVERIFY(streamDelivers(m_renderFile)); // and the watcher held it back
        m_rig->clock.advance(2s);
        test::drainEvents();
        QVERIFY(GlobalFileMetadataCache::lookupRecord(m_renderFile));
        QCOMPARE(measured.updated.size(), 0);

        m_rig->watcher.endSuspension();
        QCOMPARE(m_rig->watcher.suspendCount(), 1);
        test::drainEvents();
        QVERIFY(GlobalFileMetadataCache::lookupRecord(m_renderFile));
        m_rig->watcher.endSuspension();
        QCOMPARE(m_rig->watcher.suspendCount(), 0);
        QTRY_VERIFY(!GlobalFileMetadataCache::lookupRecord(m_renderFile));
        m_rig->clock.advance(500ms);
        QTRY_COMPARE(measured.updated.size(), 1);
        QCOMPARE(m_rig->watcher.currentRenderStats().renderFilesBytes, 1000);

        m_rig->watcher.endSuspension();
        QCOMPARE(m_rig->watcher.suspendCount(), 0);
    }

    void onANetworkVolumeTheBasicFiguresWaitTenSeconds()
    {
        test::FakeVolumeInfo volumes;
        volumes.setVolume(m_rig->env.root(), "NAS", false);
        volumes.install();
        Measurements measured(m_rig->watcher);
        startAndSettle(measured);
        QVERIFY(m_rig->watcher.isLibraryOnNAS());
        changeAndWaitForBatch(m_library + "/Day 1/Original Media/A.mov", 1000);
        m_rig->clock.advance(1s);
        test::drainEvents();
        m_rig->clock.advance(8999ms);
        test::drainEvents();
        QCOMPARE(measured.updated.size(), 0);
        m_rig->clock.advance(1ms);
        QTRY_COMPARE(measured.updated.size(), 1);
        QCOMPARE(measured.render.size(), 0);
        QCOMPARE(m_rig->watcher.currentBasicInfo()->originalMediaSizeBytes, 6000);
    }

    // Library A's figures, still being measured when B is shown, are neither
    // published nor stored; B's basic figures follow after the delay.
    void switchingLibrariesDropsTheFiguresOfTheFirst()
    {
        const QString other = buildLibrary(QStringLiteral("Other.fcpbundle"), 2);
        Measurements measured(m_rig->watcher);
        {
            test::GlobalPoolBlocker blocker;
            m_rig->watcher.startWatching(m_library);
            m_rig->watcher.startWatching(other);
        }
        QTRY_COMPARE(measured.updated.size(), 1); // B's render statistics only
        settle(); // A's measurements came back too, and were dropped
        QCOMPARE(measured.updated.size(), 1);
        QVERIFY(!m_rig->watcher.currentBasicInfo());
        QCOMPARE(m_rig->watcher.libraryPath(), std::optional<QString>(other));

        m_rig->clock.advance(1s);
        QTRY_COMPARE(measured.updated.size(), 2);
        QCOMPARE(m_rig->watcher.currentBasicInfo()->eventCount, 2);
        QTRY_VERIFY(m_rig->store.libraryData(other).has_value());
        QVERIFY(!m_rig->store.libraryData(m_library));
        QTRY_VERIFY(streamIsReady());
        QVERIFY(m_rig->watcher.eventStream()->roots().contains(other));
        QVERIFY(!m_rig->watcher.eventStream()->roots().contains(m_library));
    }

    void stoppingKeepsTheRenderStatisticsAndClearsTheBasicFigures()
    {
        Measurements measured(m_rig->watcher);
        startAndSettle(measured);
        m_rig->watcher.stopWatching();
        QVERIFY(!m_rig->watcher.isWatching());
        QVERIFY(!m_rig->watcher.eventStream());
        QVERIFY(!m_rig->watcher.currentBasicInfo());
        QCOMPARE(m_rig->watcher.currentRenderStats().renderFilesBytes, 300);
        QVERIFY(m_rig->watcher.lastUpdated().has_value());

        appendTo(m_renderFile, 10); // no stream is left to see it
        m_rig->clock.advance(2s);
        settle();
        QCOMPARE(measured.updated.size(), 0);
    }

    // The rig is torn down while both write-backs still wait for the store's
    // first read: when the read ends, they ask nothing of the store, the bus
    // or the clock, all gone by then.
    void writeBacksOutlivedByTheirWatcherTouchNothing()
    {
        test::LogCapture log;
        {
            test::GlobalPoolBlocker blocker;
            m_rig->watcher.recordRefresh().updateStoredRenderStats(FCPRenderStats{1, 2, 3, 4}, m_library);
            m_rig->watcher.recordRefresh().updateStoredBasicInfo(FCPBasicInfo{}, m_library);
            QVERIFY(!m_rig->store.hasLoadedFromDisk());
            QCOMPARE(log.linesContaining(QStringLiteral("업데이트 시작: Lib.fcpbundle")).size(), 2);
            m_rig.reset();
        }
        settle();
        QCOMPARE(log.linesContaining(QStringLiteral("저장소 캐시 없음")), QStringList());
        QCOMPARE(log.linesContaining(QStringLiteral("기존 저장소")), QStringList());
        QCOMPARE(log.linesContaining(QStringLiteral("✅")), QStringList());
    }

    void volumeMountsAreRepublished()
    {
        QSignalSpy mounts(&m_rig->watcher, &FCPLibraryWatcher::volumeMounted);
        m_rig->mountTable.addMount(1, "/");
        m_rig->monitor.tableChanged();
        test::drainEvents();
        mounts.clear();
        const QString volume = m_rig->env.volumesFolder() + "/Media";
        m_rig->mountTable.addMount(40, volume);
        m_rig->monitor.tableChanged();
        QTRY_COMPARE(mounts.size(), 1);
        QCOMPARE(mounts.first().first().toString(), volume);
    }

private:
    QString buildLibrary(const QString &name, int events = 1)
    {
        test::BundleBuilder bundle(m_rig->env.root(), name);
        for (int i = 1; i <= events; ++i) {
            const QString event = QStringLiteral("Day %1").arg(i);
            bundle.event(event).original(event, "A.mov", 5000).renderFile(event, "r1.mov", 300).project(event,
                                                                                                     "Project 1");
        }
        if (!bundle.ok())
            qFatal("fixture: %s", qPrintable(bundle.error()));
        return bundle.path();
    }

    bool streamIsReady() const
    {
        return m_rig->watcher.eventStream() && m_rig->watcher.eventStream()->isReady();
    }

    // Waits until the watcher's stream delivers a batch holding `path`; the
    // watcher, connected first, has taken the batch by then.
    bool streamDelivers(const QString &path)
    {
        const platform::FileEventStream *stream = m_rig->watcher.eventStream();
        if (!stream)
            return false;
        bool seen = false;
        const QMetaObject::Connection connection = connect(
            stream, &platform::FileEventStream::eventsArrived, this, [&](const QList<platform::FileEvent> &events) {
                for (const platform::FileEvent &event : events)
                    seen = seen || event.path == path;
            });
        const bool arrived = QTest::qWaitFor([&] { return seen; }, 5000);
        disconnect(connection);
        return arrived;
    }

    // The cached metadata of a changed movie goes when its batch is handled:
    // the sign that the watcher has seen the change.
    void changeAndWaitForBatch(const QString &path, qint64 bytes)
    {
        m_rig->metadata.storeMetadata(path, 1, QDateTime::currentDateTimeUtc(), std::nullopt);
        QVERIFY(GlobalFileMetadataCache::lookupRecord(path));
        appendTo(path, bytes);
        QTRY_VERIFY(!GlobalFileMetadataCache::lookupRecord(path));
    }

    // Watching, both first measurements back and written, the stream's watches in place.
    void startAndSettle(Measurements &measured)
    {
        m_rig->watcher.startWatching(m_library);
        QTRY_COMPARE(measured.updated.size(), 2);
        QTRY_VERIFY(streamIsReady());
        QTRY_VERIFY(m_rig->store.libraryData(m_library).has_value());
        test::drainEvents();
        measured.clear();
    }

    std::unique_ptr<test::WatcherRig> m_rig;
    QString m_library;
    QString m_renderFile;
};

QTEST_GUILESS_MAIN(FCPLibraryWatcherTest)
#include "tst_fcplibrarywatcher.moc"
