#include "BootstrapTestRun.h"

#include <QtTest>

#include <memory>

using namespace rc;
using namespace std::chrono_literals;

namespace {

const QString kStartLine = QStringLiteral("저장소 병렬 preload 시작 (동시성 4)");
const QString kDone = QStringLiteral("완료");
const QString kTimedOut = QStringLiteral("타임아웃(백그라운드 재시도)");

// The store operations in the bundle's order, and their titles.
const QStringList kOperations{"folderAnalyses", "libraries", "fileAnalyses", "duplicateFiles", "metadata",
                              "duplicationTracker"};
const QStringList kTitles{"폴더 분석 저장소 preloading", "라이브러리 캐시 preloading", "파일 분석 캐시 preloading",
                          "중복 파일 캐시 preloading",   "메타데이터 캐시 로드",       "중복 추적 캐시 로드"};

QCoro::Task<> runBundle(StartupBootstrapActor *actor, std::shared_ptr<BootstrapMetricsCollector> metrics,
                        RestoreReporter reporter, std::shared_ptr<bool> done)
{
    co_await actor->preloads().runPreloadBundle(metrics, reporter);
    *done = true;
}

QCoro::Task<> runOne(StartupBootstrapActor *actor, PreloadTaskSpec spec, std::shared_ptr<BootstrapLimiter> limiter,
                     std::shared_ptr<BootstrapMetricsCollector> metrics, std::shared_ptr<std::optional<bool>> result)
{
    *result = co_await actor->preloads().runPreloadTaskWithTimeout(std::move(spec), limiter, metrics);
}

QCoro::Task<> holdPermit(std::shared_ptr<BootstrapLimiter> limiter)
{
    co_await limiter->acquire();
}

// A run parked in its first step, so that the bundle reports into a current run.
struct BundleFixture {
    test::BootstrapTestRun run;
    std::shared_ptr<BootstrapMetricsCollector> metrics = std::make_shared<BootstrapMetricsCollector>();
    std::shared_ptr<bool> done = std::make_shared<bool>(false);

    BundleFixture()
    {
        run.services.hanging.insert(QStringLiteral("monitored"));
        run.manager->startIfNeeded();
        test::drainEvents();
    }
    void start()
    {
        runBundle(&run.manager->bootstrapActor(), metrics,
                  RestoreReporter(run.manager.get(), run.manager->currentRunId()), done);
    }
    QStringList bundleLines() const
    {
        const QStringList lines = run.manager->detailLines();
        return lines.mid(lines.indexOf(kStartLine) + 1);
    }
};

} // namespace

class TestStoragePreloads : public QObject
{
    Q_OBJECT

private slots:
    void specsComeInTheirFixedOrderWithTheirWeights()
    {
        test::BootstrapTestRun run;
        const QList<PreloadTaskSpec> specs = run.manager->bootstrapActor().preloads().preloadTaskSpecs();
        QStringList ids, titles;
        QList<double> weights;
        for (const PreloadTaskSpec &spec : specs) {
            ids.append(spec.id);
            titles.append(spec.title);
            weights.append(spec.weight);
        }
        QCOMPARE(ids, (QStringList{"folder-analysis", "library-cache", "file-analysis", "duplicate-file",
                                   "metadata-cache", "duplication-tracker"}));
        QCOMPARE(titles, kTitles);
        QCOMPARE(weights, (QList<double>{1.0, 1.0, 1.0, 1.0, 1.2, 1.0}));
    }

    void quickPreloadsReportInFinishingOrderAndEndAtTheBundleEnd()
    {
        BundleFixture f;
        // The first four start at once; the metadata and tracker preloads
        // take the permits the first finishers hand on, in submission order.
        const QList<int> latencies{400, 300, 200, 100, 10, 10};
        for (qsizetype i = 0; i < kOperations.size(); ++i)
            f.run.services.latency.insert(kOperations[i], std::chrono::milliseconds(latencies[i]));
        f.start();
        QVERIFY(f.run.runUntil([&] { return *f.done; }));

        const QList<int> finishingOrder{3, 4, 5, 2, 1, 0}; // at 100, 110, 120, 200, 300, 400 ms
        QStringList expected;
        QList<double> expectedProgress;
        double weight = 0;
        for (int i : finishingOrder) {
            expected.append(kTitles[i] + QStringLiteral(": ") + kDone);
            weight += i == 4 ? 1.2 : 1.0;
            expectedProgress.append(0.2 + 0.35 * weight / 6.2);
        }
        expectedProgress.last() = 0.55; // the whole weight gives exactly the bundle's end
        QCOMPARE(f.bundleLines(), expected);
        const QList<double> progress = f.run.progressSeen.mid(f.run.progressSeen.indexOf(0.2) + 1);
        QCOMPARE(progress.size(), expectedProgress.size());
        for (qsizetype i = 0; i < progress.size(); ++i)
            QVERIFY2(qAbs(progress[i] - expectedProgress[i]) < 1e-9, qPrintable(QString::number(i)));
        QStringList counts;
        for (const QString &message : f.run.messagesSeen)
            if (message.startsWith(QStringLiteral("저장소 준비 중")))
                counts.append(message);
        QCOMPARE(counts, (QStringList{"저장소 준비 중... (1/6)", "저장소 준비 중... (2/6)", "저장소 준비 중... (3/6)",
                                      "저장소 준비 중... (4/6)", "저장소 준비 중... (5/6)", "저장소 준비 중... (6/6)"}));
        QCOMPARE(f.metrics->metrics().size(), 6);
        for (const BootstrapStepMetric &metric : f.metrics->metrics())
            QVERIFY(metric.success);
    }

    void aHungPreloadTimesOutAndTheOthersStillAdvance()
    {
        BundleFixture f;
        f.run.services.hanging.insert(QStringLiteral("metadata"));
        f.start();
        QVERIFY(f.run.runUntil([&] { return *f.done; }, 2min));
        QCOMPARE(f.run.clock.monotonicMs() >= 60000, true);

        const QStringList lines = f.bundleLines();
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines.filter(kDone).size(), 5);
        QCOMPARE(lines[5], QStringLiteral("메타데이터 캐시 로드: ") + kTimedOut); // last to finish
        QCOMPARE(lines[6], QStringLiteral("지연 태스크: 메타데이터 캐시 로드"));
        QCOMPARE(f.run.manager->message(), QStringLiteral("일부 preload 지연, 핵심 복원 계속 진행"));
        QCOMPARE(f.run.manager->progress(), 0.55);

        const auto metrics = f.metrics->metrics();
        const auto late = std::find_if(metrics.cbegin(), metrics.cend(), [](const BootstrapStepMetric &m) {
            return m.name == QStringLiteral("메타데이터 캐시 로드");
        });
        QVERIFY(late != metrics.cend());
        QVERIFY(!late->success);
        QCOMPARE(late->duration, 60.0);
        f.run.services.release(QStringLiteral("metadata"));
        test::drainEvents();
    }

    void fourHungPreloadsStarveTheOtherTwoUntilTheyEnd()
    {
        BundleFixture f;
        for (const QString &operation : kOperations.mid(0, 4))
            f.run.services.hanging.insert(operation);
        f.start();
        QVERIFY(f.run.runUntil([&] { return *f.done; }, 2min));

        // The last two never got a permit within their limit.
        QVERIFY(!f.run.services.started(QStringLiteral("metadata")));
        QVERIFY(!f.run.services.started(QStringLiteral("duplicationTracker")));
        const QStringList lines = f.bundleLines();
        QCOMPARE(lines.filter(kTimedOut).size(), 6);
        QCOMPARE(lines.constLast(), QStringLiteral("지연 태스크: ") + QStringList(kTitles).join(QStringLiteral(", ")));

        // A late preload keeps its permit until it really ends, then hands
        // it to the oldest waiter.
        f.run.services.latency.insert(QStringLiteral("metadata"), 1000ms);
        f.run.services.release(QStringLiteral("folderAnalyses"));
        test::drainEvents();
        QVERIFY(f.run.services.started(QStringLiteral("metadata")));
        QVERIFY(!f.run.services.started(QStringLiteral("duplicationTracker")));
        f.run.clock.advance(1s);
        QVERIFY(f.run.services.ended(QStringLiteral("duplicationTracker")));
        f.run.services.release(QStringLiteral("libraries"));
        for (const QString &operation : kOperations.mid(2, 2))
            f.run.services.release(operation);
        test::drainEvents();
    }

    void theLimitCountsFromSubmissionWaitingIncluded_data()
    {
        QTest::addColumn<int>("operationMs");
        QTest::addColumn<bool>("completed");
        // The permit comes free after 30 s: 30 + 29.9 s is inside 60 s, 30 + 30.1 s is not.
        QTest::newRow("ends at 59.9 s") << 29900 << true;
        QTest::newRow("ends at 60.1 s") << 30100 << false;
    }

    void theLimitCountsFromSubmissionWaitingIncluded()
    {
        QFETCH(int, operationMs);
        QFETCH(bool, completed);
        test::BootstrapTestRun run;
        auto limiter = std::make_shared<BootstrapLimiter>(1);
        auto metrics = std::make_shared<BootstrapMetricsCollector>();
        holdPermit(limiter);
        run.services.latency.insert(QStringLiteral("metadata"), std::chrono::milliseconds(operationMs));
        PreloadTaskSpec spec = run.manager->bootstrapActor().preloads().preloadTaskSpecs().at(4);
        auto result = std::make_shared<std::optional<bool>>();
        runOne(&run.manager->bootstrapActor(), spec, limiter, metrics, result);
        run.clock.advance(30s);
        QVERIFY(!run.services.started(QStringLiteral("metadata")));
        limiter->release();
        QVERIFY(run.runUntil([&] { return result->has_value(); }, 2min));
        QCOMPARE(result->value(), completed);
        QCOMPARE(metrics->metrics().constFirst().success, completed);
        QCOMPARE(metrics->metrics().constFirst().duration, completed ? 59.9 : 60.0);

        // Timed out or not, the permit is held until the operation itself ends.
        QCOMPARE(limiter->availablePermits(), run.services.ended(QStringLiteral("metadata")) ? 1 : 0);
        run.clock.advance(1s);
        QVERIFY(run.services.ended(QStringLiteral("metadata")));
        QCOMPARE(limiter->availablePermits(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStoragePreloads)
#include "tst_storagepreloads.moc"
