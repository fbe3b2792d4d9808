#include "BootstrapTestRun.h"
#include "appservices/AppSettings.h"
#include "support/LogCapture.h"

#include <QtTest>

using namespace rc;
using namespace std::chrono_literals;
using Phase = StartupBootstrapPhase;

namespace {

const char *kSwitch = StartupBootstrapManager::kParallelBootstrapFlagKey;

// Brings a fresh run's manager into `phase`.
void driveInto(test::BootstrapTestRun &run, Phase phase)
{
    switch (phase) {
    case Phase::idle:
        return;
    case Phase::loading:
        run.services.hanging.insert(QStringLiteral("monitored"));
        break;
    case Phase::partiallyReady:
        run.services.hanging.insert(QStringLiteral("folderAnalyses"));
        break;
    case Phase::ready:
        break;
    case Phase::failed:
        run.services.mediaRestored = false;
        break;
    }
    run.manager->startIfNeeded();
    QVERIFY(run.runUntil([&] { return run.manager->phase() == phase; }));
}

} // namespace

class TestBootstrapManager : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qunsetenv(kSwitch); }

    void startupSwitchReadsTheEnvironmentThenThePreference_data()
    {
        QTest::addColumn<std::optional<QString>>("environment");
        QTest::addColumn<std::optional<QVariant>>("stored");
        QTest::addColumn<bool>("parallel");
        const std::optional<QString> noEnv;
        const std::optional<QVariant> noStored;
        QTest::newRow("OFF with blanks around") << std::optional<QString>(" OFF \n") << noStored << false;
        QTest::newRow("off") << std::optional<QString>("off") << noStored << false;
        QTest::newRow("0") << std::optional<QString>("0") << noStored << false;
        QTest::newRow("False") << std::optional<QString>("False") << noStored << false;
        QTest::newRow("offline is not off") << std::optional<QString>("offline") << noStored << true;
        QTest::newRow("00 is not 0") << std::optional<QString>("00") << noStored << true;
        QTest::newRow("empty text") << std::optional<QString>("") << noStored << true;
        QTest::newRow("no") << std::optional<QString>("no") << noStored << true;
        QTest::newRow("environment on beats a stored false")
            << std::optional<QString>("1") << std::optional<QVariant>(false) << true;
        QTest::newRow("environment off beats a stored true")
            << std::optional<QString>("off") << std::optional<QVariant>(true) << false;
        QTest::newRow("stored false") << noEnv << std::optional<QVariant>(false) << false;
        QTest::newRow("stored true") << noEnv << std::optional<QVariant>(true) << true;
        QTest::newRow("stored 0") << noEnv << std::optional<QVariant>(0) << false;
        QTest::newRow("stored text NO") << noEnv << std::optional<QVariant>(QStringLiteral("NO")) << false;
        QTest::newRow("neither") << noEnv << noStored << true;
    }

    void startupSwitchReadsTheEnvironmentThenThePreference()
    {
        QFETCH(std::optional<QString>, environment);
        QFETCH(std::optional<QVariant>, stored);
        QFETCH(bool, parallel);
        QCOMPARE(parallelBootstrapEnabled(environment, stored), parallel);
    }

    void startupSwitchPicksTheRestorePath_data()
    {
        QTest::addColumn<QByteArray>("environment"); // "-": unset
        QTest::addColumn<QVariant>("stored");        // invalid: nothing stored
        QTest::addColumn<QString>("modeLine");
        QTest::newRow("env OFF with blanks") << QByteArray("  OFF ") << QVariant() << "병렬 부트스트랩 모드: OFF (legacy)";
        QTest::newRow("env empty") << QByteArray("") << QVariant(false) << "병렬 부트스트랩 모드: ON";
        QTest::newRow("stored false") << QByteArray("-") << QVariant(false) << "병렬 부트스트랩 모드: OFF (legacy)";
        QTest::newRow("neither") << QByteArray("-") << QVariant() << "병렬 부트스트랩 모드: ON";
    }

    void startupSwitchPicksTheRestorePath()
    {
        QFETCH(QByteArray, environment);
        QFETCH(QVariant, stored);
        QFETCH(QString, modeLine);
        test::BootstrapTestRun run;
        run.parallel.reset();
        if (environment != "-")
            qputenv(kSwitch, environment);
        appSettings().remove(QString::fromLatin1(kSwitch));
        if (stored.isValid())
            appSettings().setValue(QString::fromLatin1(kSwitch), stored);
        run.manager->startIfNeeded();
        QVERIFY(run.runToOutcome());
        QCOMPARE(run.linesAfterStart().constFirst(), modeLine);
        appSettings().remove(QString::fromLatin1(kSwitch));
    }

    void startIfNeededReturnsEarlyOutsideIdle_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::newRow("loading") << Phase::loading;
        QTest::newRow("partiallyReady") << Phase::partiallyReady;
        QTest::newRow("ready") << Phase::ready;
        QTest::newRow("failed") << Phase::failed;
    }

    void startIfNeededReturnsEarlyOutsideIdle()
    {
        QFETCH(Phase, phase);
        test::BootstrapTestRun run;
        driveInto(run, phase);
        const QStringList lines = run.manager->detailLines();
        test::LogCapture log;
        run.manager->startIfNeeded();
        QCOMPARE(log.linesContaining(QStringLiteral("startIfNeeded 조기 반환 — phase=") + phaseName(phase)).size(), 1);
        QVERIFY(log.linesContaining(QStringLiteral("beginFullBootstrap")).isEmpty());
        QCOMPARE(run.manager->currentRunId(), quint64(1));
        QCOMPARE(run.manager->detailLines(), lines);
        QCOMPARE(run.manager->phase(), phase);
        // A retry outside a failure does nothing either.
        if (phase != Phase::failed) {
            run.manager->retryAfterFailure();
            QCOMPARE(run.manager->phase(), phase);
            QCOMPARE(run.manager->currentRunId(), quint64(1));
        }
        for (const char *operation : {"monitored", "folderAnalyses"})
            run.services.release(QLatin1String(operation));
        run.runToOutcome();
    }

    void aSecondaryInstanceNeverStarts()
    {
        test::BootstrapTestRun run;
        run.secondary = true;
        test::LogCapture log;
        run.manager->startIfNeeded();
        test::drainEvents();
        QCOMPARE(run.manager->phase(), Phase::idle);
        QVERIFY(!run.manager->hasRunInProgress());
        QVERIFY(run.services.log.isEmpty());
        QCOMPARE(log.linesContaining(QStringLiteral("보조 인스턴스 — 부트스트랩 건너뜀")).size(), 1);
    }

    void theRunRacesItsLimit_data()
    {
        QTest::addColumn<int>("monitoredSeconds");
        QTest::addColumn<Phase>("outcome");
        QTest::newRow("179 s") << 179 << Phase::ready;
        QTest::newRow("181 s") << 181 << Phase::failed;
    }

    void theRunRacesItsLimit()
    {
        QFETCH(int, monitoredSeconds);
        QFETCH(Phase, outcome);
        test::BootstrapTestRun run;
        run.services.latency.insert(QStringLiteral("monitored"), std::chrono::seconds(monitoredSeconds));
        run.manager->startIfNeeded();
        QVERIFY(run.runToOutcome());
        QCOMPARE(run.manager->phase(), outcome);
        if (outcome == Phase::ready)
            return;
        QCOMPARE(run.clock.monotonicMs(), 180000);
        QCOMPARE(run.manager->message(), QStringLiteral("복원 시간이 초과되었습니다. 다시 시도해 주세요."));
        QCOMPARE(run.manager->detailLines().constLast(), QStringLiteral("복원 타임아웃"));
        QVERIFY(run.reportedDurations.isEmpty());

        // The timed-out run goes on, and its reports still move the failed screen.
        QVERIFY(run.runUntil([&] { return run.manager->progress() == 1.0; }));
        QCOMPARE(run.manager->phase(), Phase::failed); // not even partiallyReady at 0.2
        QVERIFY(!run.phasesSeen.contains(Phase::partiallyReady));
        QCOMPARE(run.manager->detailLines().constLast(), QStringLiteral("부트스트랩 완료"));
    }

    void scaledLimitsBoundThePreloadsAndTheRun()
    {
        // Limits of 1.8 s for the run and 0.6 s for each preload.
        test::BootstrapTestRun run(1800ms, 600ms);
        run.services.hanging.insert(QStringLiteral("metadata"));
        run.services.latency.insert(QStringLiteral("usageInitialize"), 5s);
        run.manager->startIfNeeded();
        QVERIFY(run.runUntil([&] { return run.manager->phase() == Phase::failed; }));
        QCOMPARE(run.clock.monotonicMs(), 1800);
        QVERIFY(run.manager->detailLines().contains(QStringLiteral("메타데이터 캐시 로드: 타임아웃(백그라운드 재시도)")));
        QVERIFY(run.runUntil([&] { return run.manager->progress() == 1.0; }));
        QCOMPARE(run.manager->detailLines().filter(QStringLiteral("slow-step")).at(1),
                 QStringLiteral("slow-step TIMEOUT: 메타데이터 캐시 로드 (0.60s)"));
        run.services.release(QStringLiteral("metadata"));
        test::drainEvents();
    }

    void verificationNamesEachRegistryThatWasNotRestored_data()
    {
        QTest::addColumn<bool>("monitored");
        QTest::addColumn<bool>("media");
        QTest::newRow("media folders missing") << true << false;
        QTest::newRow("monitored folders missing") << false << true;
        QTest::newRow("both missing") << false << false;
    }

    void verificationNamesEachRegistryThatWasNotRestored()
    {
        QFETCH(bool, monitored);
        QFETCH(bool, media);
        test::BootstrapTestRun run;
        run.services.monitoredRestored = monitored;
        run.services.mediaRestored = media;
        test::LogCapture log;
        run.manager->startIfNeeded();
        QVERIFY(run.runToOutcome());
        QCOMPARE(run.manager->phase(), Phase::failed);
        QCOMPARE(run.manager->failureMessage(),
                 std::optional<QString>(QStringLiteral("복원 검증에 실패했습니다. 다시 시도해 주세요.")));
        QCOMPARE(log.linesContaining(QStringLiteral("모니터링 폴더 복원 검증 실패")).size(), monitored ? 0 : 1);
        QCOMPARE(log.linesContaining(QStringLiteral("미디어 폴더 복원 검증 실패")).size(), media ? 0 : 1);
        QCOMPARE(run.manager->detailLines().constLast(), QStringLiteral("부트스트랩 완료"));
        QVERIFY(run.reportedDurations.isEmpty());
    }

    void readyMarksTheProfileAndReportsTheDuration()
    {
        test::BootstrapTestRun run;
        run.services.latency.insert(QStringLiteral("monitored"), 1234ms);
        run.clock.advance(5s); // the duration counts from the start, not from the clock's zero
        qint64 readyAtMs = -1;
        QObject::connect(run.manager.get(), &StartupBootstrapManager::phaseChanged, run.manager.get(), [&] {
            if (run.manager->phase() == Phase::ready)
                readyAtMs = run.clock.monotonicMs();
        });
        run.manager->startIfNeeded();
        QVERIFY(run.runToOutcome());
        QCOMPARE(run.manager->phase(), Phase::ready);
        QCOMPARE(run.manager->progress(), 1.0);
        QCOMPARE(run.manager->message(), QStringLiteral("복원 완료"));
        // At least the monitored load plus the four 50 ms pauses of the parallel path.
        QCOMPARE(run.reportedDurations, (QList<qint64>{readyAtMs - 5000}));
        QVERIFY(run.reportedDurations.constFirst() >= 1434);
        const QList<ProfileEvent> events = run.profiler.events();
        const auto ready = std::find_if(events.cbegin(), events.cend(),
                                        [](const ProfileEvent &e) { return e.name == "bootstrap.ready"; });
        QVERIFY(ready != events.cend());
        QVERIFY(!ready->context);
        QVERIFY(!run.manager->failureMessage());
    }

    void aRetryIsNotMovedByTheRunThatTimedOut()
    {
        test::BootstrapTestRun run;
        run.services.latency.insert(QStringLiteral("monitored"), 200s);
        run.manager->startIfNeeded();
        QVERIFY(run.runToOutcome());
        QCOMPARE(run.manager->phase(), Phase::failed);

        // The new run waits longer in its first step than the old one does.
        run.services.latency.insert(QStringLiteral("monitored"), 100s);
        run.manager->retryAfterFailure();
        QCOMPARE(run.manager->phase(), Phase::loading);
        QCOMPARE(run.manager->currentRunId(), quint64(2));
        QCOMPARE(run.manager->detailLines(), (QStringList{"초기화 시작", "병렬 부트스트랩 모드: ON", "모니터링 폴더 저장소 로드"}));

        // At 200 s the old run reaches its partial readiness and goes on to its
        // end; none of that may release or move the new run.
        run.clock.advance(30s);
        QVERIFY(run.runUntil([&] { return run.services.log.count(QStringLiteral("end:usageInitialize")) == 1; }));
        QVERIFY(run.clock.monotonicMs() < 280000);
        QCOMPARE(run.manager->phase(), Phase::loading);
        QCOMPARE(run.manager->progress(), 0.05);
        QCOMPARE(run.manager->detailLines().size(), 3);

        QVERIFY(run.runToOutcome());
        QCOMPARE(run.manager->phase(), Phase::ready);
        QCOMPARE(run.manager->detailLines().filter(QStringLiteral("병렬 부트스트랩 모드")).size(), 1);
    }

    // The start-up screen shows the manager's message and lines as they are:
    // in the English interface none of them may carry the Korean text the
    // code names its keys with, from the first report to the last.
    void anEnglishRunShowsNoKoreanText_data()
    {
        QTest::addColumn<bool>("parallel");
        QTest::addColumn<QString>("ending");
        QTest::newRow("parallel, to ready") << true << "ready";
        QTest::newRow("sequential, to ready") << false << "ready";
        QTest::newRow("parallel, cancelled") << true << "cancel";
        QTest::newRow("parallel, past its limit") << true << "timeout";
    }
    void anEnglishRunShowsNoKoreanText()
    {
        QFETCH(bool, parallel);
        QFETCH(QString, ending);
        test::BootstrapTestRun run(ending == "timeout" ? 2s : StartupBootstrapManager::kBootstrapTimeout);
        setLocalizationLanguage(QLocale::English);
        run.parallel = parallel;
        if (ending != "ready")
            run.services.hanging.insert(QStringLiteral("monitored"));
        run.manager->startIfNeeded();
        if (ending == "cancel") {
            test::drainEvents();
            run.manager->cancel();
        } else {
            QVERIFY(run.runToOutcome());
        }
        QStringList shown = run.messagesSeen + run.manager->detailLines();
        shown << run.manager->message();
        static const QRegularExpression hangul(QStringLiteral("[\\x{1100}-\\x{11FF}\\x{3130}-\\x{318F}\\x{AC00}-\\x{D7AF}]"));
        for (const QString &text : std::as_const(shown))
            QVERIFY2(!text.contains(hangul), qPrintable(text));
        QVERIFY(!run.messagesSeen.isEmpty());
        QCOMPARE(run.messagesSeen.constFirst(), QStringLiteral("Starting..."));
    }

    void cancelReturnsToIdleAndALaterStartBeginsAgain()
    {
        test::BootstrapTestRun run;
        run.manager->cancel(); // nothing to cancel
        QCOMPARE(run.manager->phase(), Phase::idle);
        QCOMPARE(run.manager->currentRunId(), quint64(0));

        run.services.hanging.insert(QStringLiteral("monitored"));
        run.manager->startIfNeeded();
        test::drainEvents();
        const QStringList lines = run.manager->detailLines();
        run.manager->cancel();
        QCOMPARE(run.manager->phase(), Phase::idle);
        QVERIFY(!run.manager->hasRunInProgress());
        QCOMPARE(run.manager->progress(), 0.0);
        QCOMPARE(run.manager->message(), QStringLiteral("준비 중..."));
        QCOMPARE(run.manager->detailLines(), lines);

        run.services.hanging.clear();
        run.manager->startIfNeeded();
        QCOMPARE(run.manager->currentRunId(), quint64(2));
        run.services.release(QStringLiteral("monitored")); // the cancelled run goes on meanwhile
        QVERIFY(run.runToOutcome());
        QCOMPARE(run.manager->phase(), Phase::ready);
        QCOMPARE(run.reportedDurations.size(), 1);
        run.runUntil([&] { return run.services.log.count(QStringLiteral("end:usageInitialize")) == 2; });
        QCOMPARE(run.manager->phase(), Phase::ready);
    }

    void destructiveActionsWaitForTheWholeRestore()
    {
        test::BootstrapTestRun run;
        installStartupReadinessView(run.manager.get());
        QList<bool> destructive;
        QList<bool> uiReady;
        QObject::connect(run.manager.get(), &StartupBootstrapManager::allowsDestructiveActionsChanged,
                         run.manager.get(), [&] { destructive.append(run.manager->allowsDestructiveActions()); });
        QObject::connect(run.manager.get(), &StartupBootstrapManager::isMainUIReadyChanged, run.manager.get(),
                         [&] { uiReady.append(run.manager->isMainUIReady()); });
        QVERIFY(!isMainUIReady());
        QVERIFY(!destructiveActionsAllowed());

        run.services.hanging.insert(QStringLiteral("usageInitialize"));
        run.manager->startIfNeeded();
        QVERIFY(run.runUntil([&] { return run.services.started(QStringLiteral("usageInitialize")); }));
        // The pages show, but "unused" cannot be trusted before the usage state is back.
        QCOMPARE(run.manager->phase(), Phase::partiallyReady);
        QVERIFY(isMainUIReady());
        QVERIFY(!destructiveActionsAllowed());

        run.services.release(QStringLiteral("usageInitialize"));
        QVERIFY(run.runToOutcome());
        QVERIFY(destructiveActionsAllowed());
        QCOMPARE(destructive, (QList<bool>{true}));
        QCOMPARE(uiReady, (QList<bool>{true}));
        installStartupReadinessView(nullptr);
    }

    void readinessFollowsThePhase_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("uiReady");
        QTest::addColumn<bool>("destructive");
        QTest::newRow("idle") << Phase::idle << false << false;
        QTest::newRow("loading") << Phase::loading << false << false;
        QTest::newRow("partiallyReady") << Phase::partiallyReady << true << false;
        QTest::newRow("ready") << Phase::ready << true << true;
        QTest::newRow("failed") << Phase::failed << false << false;
    }

    void readinessFollowsThePhase()
    {
        QFETCH(Phase, phase);
        QFETCH(bool, uiReady);
        QFETCH(bool, destructive);
        test::BootstrapTestRun run;
        driveInto(run, phase);
        QCOMPARE(run.manager->isMainUIReady(), uiReady);
        QCOMPARE(run.manager->allowsDestructiveActions(), destructive);
        QCOMPARE(run.manager->failureMessage().has_value(), phase == Phase::failed);
        for (const char *operation : {"monitored", "folderAnalyses"})
            run.services.release(QLatin1String(operation));
        run.runToOutcome();
    }

    void detailLinesCollapseRepeatsAndKeepTheNewest()
    {
        test::BootstrapTestRun run;
        StartupBootstrapManager &manager = *run.manager;
        manager.appendDetailLine(QString());
        QVERIFY(manager.detailLines().isEmpty());
        for (const char *line : {"A", "A", "B", "A"})
            manager.appendDetailLine(QLatin1String(line));
        QCOMPARE(manager.detailLines(), (QStringList{"A", "B", "A"}));
        for (int i = 0; i < 121; ++i)
            manager.appendDetailLine(QStringLiteral("line %1").arg(i));
        QCOMPARE(manager.detailLines().size(), 120);
        QCOMPARE(manager.detailLines().constFirst(), QStringLiteral("line 1"));
        QCOMPARE(manager.detailLines().constLast(), QStringLiteral("line 120"));
    }

    void aLateReadinessReportLeavesAFinalPhaseAlone_data()
    {
        QTest::addColumn<Phase>("phase");
        QTest::newRow("ready") << Phase::ready;
        QTest::newRow("failed") << Phase::failed;
    }

    void aLateReadinessReportLeavesAFinalPhaseAlone()
    {
        QFETCH(Phase, phase);
        test::BootstrapTestRun run;
        driveInto(run, phase);
        const quint64 runId = run.manager->currentRunId();
        run.manager->applyProgress(runId, 0.2, QStringLiteral("late"), QStringLiteral("late line"), true);
        QCOMPARE(run.manager->phase(), phase);
        QCOMPARE(run.manager->progress(), 0.2);
        QCOMPARE(run.manager->message(), QStringLiteral("late"));
        QCOMPARE(run.manager->detailLines().constLast(), QStringLiteral("late line"));

        // A report of another run changes nothing at all.
        run.manager->applyProgress(runId + 1, 0.9, QStringLiteral("other"), QStringLiteral("other line"), true);
        QCOMPARE(run.manager->progress(), 0.2);
        QCOMPARE(run.manager->detailLines().constLast(), QStringLiteral("late line"));
    }
};

QTEST_GUILESS_MAIN(TestBootstrapManager)
#include "tst_bootstrapmanager.moc"
