#include "BootstrapTestRun.h"
#include "bootstrap/FolderStructureSignature.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace rc;
using namespace std::chrono_literals;

namespace {

const QStringList kLightDetails{"미디어 폴더 저장소 로드", "UI 상태 + 캐시 인덱스 병렬 로드", "미디어 폴더 경량 복원 완료"};

QCoro::Task<> runSequential(StartupBootstrapActor *actor, std::shared_ptr<BootstrapMetricsCollector> metrics,
                            RestoreReporter reporter, std::shared_ptr<bool> done)
{
    co_await actor->sequentialRestore().runSequentialRestore(metrics, reporter);
    *done = true;
}

bool risesMonotonically(const QList<double> &values)
{
    for (qsizetype i = 1; i < values.size(); ++i)
        if (values[i] < values[i - 1])
            return false;
    return true;
}

QStringList eventNames(const P2RestartProfiler &profiler)
{
    QStringList names;
    for (const ProfileEvent &event : profiler.events())
        names.append(json::enumText(event.type) + QLatin1Char(' ') + event.name);
    return names;
}

} // namespace

class TestRestorePaths : public QObject
{
    Q_OBJECT

private slots:
    // The media signature of the reconciliation reads every folder's
    // structure: taken before the background restore has read them, it
    // read the whole store on the main thread (0.8 s for 100,000 files).
    void theMediaSignatureWaitsForTheStructuresRestoredInTheBackground()
    {
        test::BootstrapTestRun run;
        MediaFolder folder;
        folder.id = QUuid::createUuid();
        folder.resolvedURL = QStringLiteral("/Volumes/Media/Clips");
        run.services.folders = {folder};
        run.services.folderPaths = {*folder.resolvedURL};
        run.services.stamps.insert(folder.id, {QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC), 12});
        run.services.structuresLoaded = false;
        run.services.latency = {{"fullRestore", 5s}};
        run.manager->startIfNeeded();
        QVERIFY(run.runToOutcome());
        QCOMPARE(run.manager->phase(), StartupBootstrapPhase::ready);
        QVERIFY(!run.services.started(QStringLiteral("reconcile")));

        QVERIFY(run.runUntil([&] { return run.services.ended(QStringLiteral("reconcile")); }));
        QCOMPARE(run.services.synchronousStructureLoads, 0);
        QCOMPARE(run.services.reconciliations.size(), 1);
        const QString signature = std::get<3>(run.services.reconciliations[0]);
        QCOMPARE(signature, folderStructureSignatureOf({{*folder.resolvedURL, 1772359200.0, 12}}));
        QCOMPARE(run.services.idleWorkerStarts, 1);
    }

    // The reconciliation of a changed library is a cascade over its rows in
    // the database; it waits until the run's outcome is out (the pages took
    // over, or the start-up screen says the run failed or it was cancelled),
    // and then runs even though the restore itself has not ended.
    void theReconciliationWaitsForTheRunsOutcome_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("ready") << "ready";
        QTest::newRow("past its limit, the usage still initializing") << "timeout";
        QTest::newRow("cancelled, the usage still initializing") << "cancel";
    }

    void theReconciliationWaitsForTheRunsOutcome()
    {
        QFETCH(QString, ending);
        test::BootstrapTestRun run(ending == "timeout" ? 2s : StartupBootstrapManager::kBootstrapTimeout);
        bool startedAtOutcome = true;
        QObject::connect(run.manager.get(), &StartupBootstrapManager::phaseChanged, run.manager.get(), [&] {
            if (run.manager->phase() == StartupBootstrapPhase::ready
                || run.manager->phase() == StartupBootstrapPhase::failed)
                startedAtOutcome = run.services.started(QStringLiteral("reconcile"));
        });
        if (ending != "ready")
            run.services.hanging.insert(QStringLiteral("usageInitialize"));
        run.manager->startIfNeeded();
        if (ending == "cancel") {
            QVERIFY(run.runUntil([&] { return run.services.started(QStringLiteral("usageInitialize")); }));
            QVERIFY(!run.services.started(QStringLiteral("reconcile")));
            run.manager->cancel();
        } else {
            QVERIFY(run.runToOutcome());
            QCOMPARE(run.manager->phase(),
                     ending == "ready" ? StartupBootstrapPhase::ready : StartupBootstrapPhase::failed);
            QVERIFY(!startedAtOutcome);
        }
        QVERIFY(run.runUntil([&] { return run.services.ended(QStringLiteral("reconcile")); }));
        QCOMPARE(run.services.ended(QStringLiteral("usageInitialize")), ending == "ready");
        QCOMPARE(run.services.idleWorkerStarts, 1);
    }

    void parallelPathReportsEachStepInOrder()
    {
        test::BootstrapTestRun run;
        run.services.latency = {{"monitored", 100ms},   {"lightRestore", 200ms}, {"usageInitialize", 300ms},
                                {"buildIndex", 400ms}, {"usageCache", 4ms},     {"fullRestore", 5s}};
        run.manager->startIfNeeded();
        QVERIFY(run.runToOutcome());
        QCOMPARE(run.manager->phase(), StartupBootstrapPhase::ready);

        QStringList expected{"병렬 부트스트랩 모드: ON", "모니터링 폴더 저장소 로드", "미디어 폴더 경량 복원 시작"};
        expected << kLightDetails << "폴더 목록 경량 복원 완료, 구조 복원은 백그라운드 진행"
                 << "저장소 병렬 preload 시작 (동시성 4)";
        const QStringList lines = run.linesAfterStart();
        QCOMPARE(lines.mid(0, expected.size()), expected);
        QCOMPARE(lines.mid(expected.size(), 6).filter(QStringLiteral(": 완료")).size(), 6);
        QCOMPARE(lines.mid(expected.size() + 6),
                 (QStringList{"CrossAnalysis 역인덱스 빌드", "사용 경로 캐시 preloading", "전역 사용 정보 초기화",
                              "slow-step OK: CrossAnalysis buildIndexAsync (0.40s)",
                              "slow-step OK: 전역 사용 정보 initialize (0.30s)",
                              "slow-step OK: 미디어 폴더 bootstrap (경량) (0.20s)",
                              "slow-step OK: 모니터링 폴더 bootstrap (0.10s)",
                              "slow-step OK: 사용 경로 캐시 preload (0.00s)", "부트스트랩 완료", "복원 완료"}));
        QVERIFY(risesMonotonically(run.progressSeen));
        QCOMPARE(run.phasesSeen, (QList<StartupBootstrapPhase>{StartupBootstrapPhase::loading,
                                                               StartupBootstrapPhase::partiallyReady,
                                                               StartupBootstrapPhase::ready}));

        // The structures are not waited for: the run was ready long before.
        QVERIFY(!run.services.ended(QStringLiteral("fullRestore")));
        QVERIFY(eventNames(run.profiler).contains(QStringLiteral("mark bootstrap.ready")));
        QVERIFY(!eventNames(run.profiler).contains(QStringLiteral("end bootstrap.restoreFolderStructures")));
        run.clock.advance(5s);
        QCOMPARE(eventNames(run.profiler),
                 (QStringList{"mark bootstrap.partiallyReady", "begin bootstrap.restoreFolderStructures",
                              "begin bootstrap.preloadBundle", "end bootstrap.preloadBundle", "mark bootstrap.ready",
                              "end bootstrap.restoreFolderStructures"}));
        // Its end is followed by a flush of the profile.
        QVERIFY(QFile::exists(run.environment.storageFolder() + QStringLiteral("/p2_restart_profile.json")));
    }

    void partialReadinessComesBeforeAnyPreloadStarts()
    {
        test::BootstrapTestRun run;
        QStringList logAtPartialReadiness;
        QObject::connect(run.manager.get(), &StartupBootstrapManager::phaseChanged, run.manager.get(), [&] {
            if (run.manager->phase() == StartupBootstrapPhase::partiallyReady)
                logAtPartialReadiness = run.services.log;
        });
        run.manager->startIfNeeded();
        QVERIFY(run.runToOutcome());
        QVERIFY(logAtPartialReadiness.contains(QStringLiteral("end:lightRestore")));
        for (const char *preload : {"folderAnalyses", "libraries", "fileAnalyses", "duplicateFiles", "metadata",
                                    "duplicationTracker", "fullRestore"})
            QVERIFY2(!logAtPartialReadiness.contains(QStringLiteral("start:") + QLatin1String(preload)), preload);
    }

    void lightRestoreFractionsMapOntoEachPathsBar_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("parallelBar");
        QTest::addColumn<double>("sequentialBar");
        QTest::newRow("above 1") << 1.5 << 0.2 << 0.25;
        QTest::newRow("exactly 1") << 1.0 << 0.2 << 0.25;
        QTest::newRow("half way") << 0.5 << 0.15 << 0.2;
        QTest::newRow("zero") << 0.0 << 0.1 << 0.15;
        QTest::newRow("below 0") << -0.3 << 0.1 << 0.15;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.1 << 0.15;
    }

    void lightRestoreFractionsMapOntoEachPathsBar()
    {
        QFETCH(double, fraction);
        QFETCH(double, parallelBar);
        QFETCH(double, sequentialBar);
        for (const bool parallel : {true, false}) {
            test::BootstrapTestRun run;
            run.parallel = parallel;
            run.services.lightReports = {{fraction, QStringLiteral("light message"), QStringLiteral("light detail")}};
            run.manager->startIfNeeded();
            QVERIFY(run.runToOutcome());
            const auto report = std::find_if(run.reportsSeen.cbegin(), run.reportsSeen.cend(),
                                             [](const auto &seen) { return seen.first == "light message"; });
            QVERIFY(report != run.reportsSeen.cend());
            QVERIFY2(qAbs(report->second - (parallel ? parallelBar : sequentialBar)) < 1e-9,
                     qPrintable(QString::number(report->second)));
            QVERIFY(run.manager->detailLines().contains(QStringLiteral("light detail")));
        }
    }

    void sequentialPathRunsEveryStepInTurnWithoutPartialReadiness()
    {
        test::BootstrapTestRun run;
        run.parallel = false;
        run.manager->startIfNeeded();
        QVERIFY(run.runToOutcome());
        QCOMPARE(run.manager->phase(), StartupBootstrapPhase::ready);

        QStringList expected{"병렬 부트스트랩 모드: OFF (legacy)", "모니터링 폴더 저장소 로드", "미디어 폴더 경량 복원 시작"};
        expected << kLightDetails << "폴더 분석 저장소 preloading" << "라이브러리 캐시 preloading"
                 << "사용 경로 캐시 preloading" << "전역 사용 정보 초기화" << "파일 분석 캐시 preloading"
                 << "중복 파일 캐시 preloading" << "메타데이터 캐시 로드" << "중복 추적 캐시 로드";
        const QStringList lines = run.linesAfterStart();
        QCOMPARE(lines.mid(0, expected.size()), expected);
        const QStringList finish = lines.mid(expected.size());
        QCOMPARE(finish.size(), 7);
        QCOMPARE(finish.filter(QStringLiteral("slow-step OK: ")).size(), 5);
        QCOMPARE(finish.mid(5), (QStringList{"부트스트랩 완료", "복원 완료"}));

        QCOMPARE(run.phasesSeen,
                 (QList<StartupBootstrapPhase>{StartupBootstrapPhase::loading, StartupBootstrapPhase::ready}));
        const QList<double> expectedBar{0.05, 0.15, 0.165, 0.2, 0.25, 0.3, 0.4, 0.5, 0.6, 0.7, 0.78, 0.86, 0.94, 0.995, 1.0};
        QCOMPARE(run.progressSeen.size(), expectedBar.size());
        for (qsizetype i = 0; i < expectedBar.size(); ++i)
            QVERIFY2(qAbs(run.progressSeen[i] - expectedBar[i]) < 1e-9, qPrintable(QString::number(i)));
        // Neither the index nor the enrichment refresh runs in this mode.
        for (const char *skipped : {"start:loadIndex", "start:buildIndex", "start:reconcile"})
            QVERIFY2(!run.services.log.contains(QLatin1String(skipped)), skipped);
        QVERIFY(run.services.examined.isEmpty());
        // The stores load one after the other, never side by side.
        QStringList stores;
        for (const QString &entry : run.services.log)
            if (!entry.contains(QStringLiteral("fullRestore")) && !entry.contains(QStringLiteral("restoreUsage")))
                stores.append(entry);
        for (qsizetype i = 0; i + 1 < stores.size(); i += 2) {
            QVERIFY(stores[i].startsWith(QStringLiteral("start:")));
            QCOMPARE(stores[i + 1], QStringLiteral("end:") + stores[i].mid(6));
        }
    }

    void sequentialPathRecordsTenSuccessfulStepsInTableOrder()
    {
        test::BootstrapTestRun run;
        run.services.hanging.insert(QStringLiteral("monitored"));
        run.manager->startIfNeeded(); // parks a current run for the reports
        test::drainEvents();
        run.services.hanging.clear();
        run.services.latency.insert(QStringLiteral("duplicateFiles"), 250ms);
        auto metrics = std::make_shared<BootstrapMetricsCollector>();
        auto done = std::make_shared<bool>(false);
        runSequential(&run.manager->bootstrapActor(), metrics,
                      RestoreReporter(run.manager.get(), run.manager->currentRunId()), done);
        QVERIFY(run.runUntil([&] { return *done; }));
        QStringList names;
        for (const BootstrapStepMetric &metric : metrics->metrics()) {
            names.append(metric.name);
            QVERIFY(metric.success);
        }
        QCOMPARE(names, (QStringList{"모니터링 폴더 bootstrap", "미디어 폴더 bootstrap (경량)", "폴더 분석 저장소 preload",
                                     "라이브러리 캐시 preload", "사용 경로 캐시 preload", "전역 사용 정보 initialize",
                                     "파일 분석 캐시 preload", "중복 파일 캐시 preload", "메타데이터 캐시 preload",
                                     "중복 추적 캐시 preload"}));
        QCOMPARE(metrics->metrics().at(7).duration, 0.25);
        run.services.release(QStringLiteral("monitored"));
        QVERIFY(run.runToOutcome());
    }

    void sequentialTimeoutDuringALoadFailsAtOnceAndLaterReportsStillShow()
    {
        test::BootstrapTestRun run;
        run.parallel = false;
        run.services.latency.insert(QStringLiteral("duplicateFiles"), 200s);
        run.manager->startIfNeeded();
        QVERIFY(run.runUntil([&] { return run.manager->phase() == StartupBootstrapPhase::failed; }));
        QCOMPARE(run.clock.monotonicMs(), 180000);
        QCOMPARE(run.manager->progress(), 0.78);
        QCOMPARE(run.manager->failureMessage(), std::optional<QString>(QStringLiteral("복원 시간이 초과되었습니다. 다시 시도해 주세요.")));
        QCOMPARE(run.manager->detailLines().constLast(), QStringLiteral("복원 타임아웃"));

        QVERIFY(run.runUntil([&] { return run.manager->progress() == 1.0; }));
        QCOMPARE(run.manager->phase(), StartupBootstrapPhase::failed);
        QVERIFY(run.manager->detailLines().contains(QStringLiteral("메타데이터 캐시 로드")));
        QCOMPARE(run.manager->detailLines().constLast(), QStringLiteral("부트스트랩 완료"));
        QVERIFY(!run.phasesSeen.contains(StartupBootstrapPhase::partiallyReady));
    }

    void aTimedOutPreloadShowsAsATimeoutSlowStep()
    {
        test::BootstrapTestRun run;
        run.services.hanging.insert(QStringLiteral("metadata"));
        run.manager->startIfNeeded();
        QVERIFY(run.runToOutcome());
        QCOMPARE(run.manager->phase(), StartupBootstrapPhase::ready);
        const QStringList slow = run.manager->detailLines().filter(QStringLiteral("slow-step"));
        QCOMPARE(slow.constFirst(), QStringLiteral("slow-step TIMEOUT: 메타데이터 캐시 로드 (60.00s)"));
        QCOMPARE(slow.size(), 5);
        run.services.release(QStringLiteral("metadata"));
        test::drainEvents();
    }

    void aCancelledRunGoesOnButNoLongerMovesTheScreen()
    {
        test::BootstrapTestRun run;
        run.services.hanging.insert(QStringLiteral("folderAnalyses"));
        run.manager->startIfNeeded();
        QVERIFY(run.runUntil([&] { return run.services.started(QStringLiteral("folderAnalyses")); }));
        const QStringList linesAtCancel = run.manager->detailLines();
        run.manager->cancel();
        QCOMPARE(run.manager->phase(), StartupBootstrapPhase::idle);
        QCOMPARE(run.manager->progress(), 0.0);
        QCOMPARE(run.manager->message(), QStringLiteral("준비 중..."));

        run.services.release(QStringLiteral("folderAnalyses"));
        QVERIFY(run.runUntil([&] { return run.services.ended(QStringLiteral("usageInitialize")); }));
        test::drainEvents();
        // The cancelled run went through the rest of its steps...
        QVERIFY(run.services.started(QStringLiteral("loadIndex")));
        // ...and none of its reports reached the idle screen.
        QCOMPARE(run.manager->phase(), StartupBootstrapPhase::idle);
        QCOMPARE(run.manager->progress(), 0.0);
        QCOMPARE(run.manager->detailLines(), linesAtCancel);
    }
};

QTEST_GUILESS_MAIN(TestRestorePaths)
#include "tst_restorepaths.moc"
