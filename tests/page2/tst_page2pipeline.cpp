// The folder analysis pipeline and the adding of folders, on the fake clock.
#include "page2/Page2Testing.h"

#include "pages/mediafolders/Page2Pipeline.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2SelectionAnalysis.h"
#include "support/LogCapture.h"

#include <QTest>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

namespace {

// Starts a coroutine and tells when it has ended.
struct Started {
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
};
Started start(QCoro::Task<> task)
{
    Started started;
    auto run = [](QCoro::Task<> t, std::shared_ptr<bool> done) -> QCoro::Task<> {
        co_await std::move(t);
        *done = true;
    };
    run(std::move(task), started.done);
    return started;
}

QList<double> weightsOf(const AnalysisTaskManager &tasks)
{
    const auto state = tasks.ownerState(AnalysisOwner::page2);
    return state && state->pipelineStepWeights ? *state->pipelineStepWeights : QList<double>{};
}

} // namespace

class TestPage2Pipeline : public QObject
{
    Q_OBJECT

private slots:
    void aFinishedFolderRunsEveryStepAtOnce()
    {
        Page2Rig rig;
        const MediaFolder a = folderAt(rig.env.root() + "/a");
        rig.folders.list = {a};
        Page2ViewModel &model = rig.make();
        const Started pipeline = start(model.pipeline().startFolderAnalysisPipeline(a.id));
        drainEvents();
        QVERIFY(*pipeline.done);
        QCOMPARE(rig.folders.needsGlobalAnalysisWrites.size(), 2);
        QCOMPARE(rig.usage.initializeCalls, 1);
        QVERIFY(!rig.tasks.ownerState(AnalysisOwner::page2)->isAnalyzing);
    }

    void anUnknownFolderEndsBothWaitsWithTheRemovedLines()
    {
        Page2Rig rig;
        LogCapture log;
        Page2ViewModel &model = rig.make();
        const QUuid unknown = QUuid::createUuid();
        const Started pipeline = start(model.pipeline().startFolderAnalysisPipeline(unknown));
        drainEvents();
        QVERIFY(*pipeline.done);
        QCOMPARE(log.linesContaining(QStringLiteral("폴더 스캔 대기 중 폴더 삭제됨")).size(), 1);
        QCOMPARE(log.linesContaining(QStringLiteral("폴더 로딩 대기 중 폴더 삭제됨")).size(), 1);
        QCOMPARE(rig.folders.needsGlobalAnalysisWrites.size(), 2); // steps 3 and 4 still run
    }

    void theWaitsReportProgressFromTheLoadingFraction_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("scanned");
        QTest::addColumn<double>("loading");
        QTest::addColumn<QList<double>>("weights");
        QTest::addColumn<double>("progress");
        QTest::newRow("network scan at 0.38") << false << false << 0.38 << QList<double>{78, 20, 1, 1} << 0.5 * 78 / 100;
        QTest::newRow("network scan at 0.9") << false << false << 0.9 << QList<double>{78, 20, 1, 1} << 0.95 * 78 / 100;
        QTest::newRow("local loading at 0.2") << true << true << 0.2 << QList<double>{20, 78, 1, 1} << 20.0 / 100;
        QTest::newRow("local loading at 0.6") << true << true << 0.6 << QList<double>{20, 78, 1, 1}
                                              << (0.5 * 78 + 20) / 100;
    }
    void theWaitsReportProgressFromTheLoadingFraction()
    {
        QFETCH(bool, local);
        QFETCH(bool, scanned);
        QFETCH(double, loading);
        QFETCH(QList<double>, weights);
        QFETCH(double, progress);
        Page2Rig rig;
        MediaFolder a = folderAt(rig.env.root() + "/a");
        a.isLocalVolume = local;
        a.isScanComplete = scanned;
        a.isFullyLoaded = false;
        a.loadingProgress = loading;
        rig.folders.list = {a};
        Page2ViewModel &model = rig.make();
        const Started pipeline = start(model.pipeline().startFolderAnalysisPipeline(a.id));
        QCOMPARE(weightsOf(rig.tasks), weights);
        // Two polls: the manager takes one report per 0.3 s.
        rig.clock.advance(500ms);
        QVERIFY(!*pipeline.done);
        QVERIFY(qAbs(rig.tasks.ownerState(AnalysisOwner::page2)->progress - progress) < 1e-9);
        rig.folders.folder(a.id).isScanComplete = true;
        rig.folders.folder(a.id).isFullyLoaded = true;
        rig.clock.advance(250ms);
        QVERIFY(*pipeline.done);
    }

    void aDegradedFolderCountsAsDone()
    {
        Page2Rig rig;
        LogCapture log;
        MediaFolder a = folderAt(rig.env.root() + "/a");
        a.isScanComplete = false;
        a.isFullyLoaded = false;
        a.loadState = FolderLoadState::degraded;
        rig.folders.list = {a};
        Page2ViewModel &model = rig.make();
        const Started pipeline = start(model.pipeline().startFolderAnalysisPipeline(a.id));
        drainEvents();
        QVERIFY(*pipeline.done);
        QCOMPARE(log.linesContaining(QStringLiteral("degraded 상태 감지")).size(), 2);
    }

    void aWaitGivesUpAtItsLimitAndLeavesTheFlag_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<int>("seconds");
        QTest::newRow("local") << true << 900;
        QTest::newRow("network") << false << 2700;
    }
    void aWaitGivesUpAtItsLimitAndLeavesTheFlag()
    {
        QFETCH(bool, local);
        QFETCH(int, seconds);
        Page2Rig rig;
        LogCapture log;
        MediaFolder a = folderAt(rig.env.root() + "/a");
        a.isLocalVolume = local;
        a.isFullyLoaded = true;
        a.needsGlobalAnalysis = true; // the loading wait never passes
        rig.folders.list = {a};
        Page2ViewModel &model = rig.make();
        const Started pipeline = start(model.pipeline().startFolderAnalysisPipeline(a.id));
        rig.clock.advance(60s);
        QCOMPARE(log.linesContaining(QStringLiteral("폴더 로딩 대기 중: ")).size(), 1);
        QVERIFY(log.lines().filter(QStringLiteral("(60초)")).size() == 1);
        rig.clock.advance(std::chrono::seconds(seconds - 60) - 250ms);
        QVERIFY(!*pipeline.done);
        rig.clock.advance(250ms);
        QVERIFY(*pipeline.done);
        QCOMPARE(log.linesContaining(QStringLiteral("폴더 로딩 폴링 타임아웃")).size(), 1);
        QVERIFY(log.linesContaining(QStringLiteral("폴링 타임아웃")).first().endsWith(
            QStringLiteral("(%1초)").arg(seconds)));
        // The folder was never seen finished: it is not reported analysed.
        QVERIFY(rig.folders.needsGlobalAnalysisWrites.isEmpty());
        QVERIFY(rig.folders.folder(a.id).needsGlobalAnalysis);
    }

    void aSecondPipelineCancelsTheFirst()
    {
        Page2Rig rig;
        MediaFolder a = folderAt(rig.env.root() + "/a");
        MediaFolder b = folderAt(rig.env.root() + "/b");
        a.isScanComplete = false;
        b.isScanComplete = false;
        rig.folders.list = {a, b};
        Page2ViewModel &model = rig.make();
        const Started first = start(model.pipeline().startFolderAnalysisPipeline(a.id));
        rig.clock.advance(250ms);
        const Started second = start(model.pipeline().startFolderAnalysisPipeline(b.id));
        rig.clock.advance(250ms);
        QVERIFY(*first.done);
        QVERIFY(!*second.done);
        QVERIFY(rig.folders.needsGlobalAnalysisWrites.isEmpty()); // the first ran no further step
        rig.folders.folder(b.id).isScanComplete = true;
        rig.clock.advance(250ms);
        QVERIFY(*second.done);
        QCOMPARE(rig.folders.needsGlobalAnalysisWrites.first().first, b.id);
    }

    void theUsageStepDoesNotWaitForARunningInitialisation()
    {
        Page2Rig rig;
        const MediaFolder a = folderAt(rig.env.root() + "/a");
        rig.folders.list = {a};
        rig.usage.initializing = true;
        Page2ViewModel &model = rig.make();
        const Started pipeline = start(model.pipeline().startFolderAnalysisPipeline(a.id));
        drainEvents();
        QVERIFY(*pipeline.done);
        QCOMPARE(rig.usage.initializeCalls, 0);
    }

    // ---- adding ----

    void normalisationKeepsTheOutermostFolders()
    {
        QCOMPARE(Page2Pipeline::normalizeSelectedFolderURLs({"/m/a/b", "/m/a", "/m/a/", "/m/ab", "/n"}),
                 (QStringList{"/m/a", "/m/ab", "/n"}));
        QVERIFY(Page2Pipeline::normalizeSelectedFolderURLs({}).isEmpty());
    }

    void aFolderAndItsSubfolderRegisterTheParentOnly()
    {
        Page2Rig rig;
        Page2ViewModel &model = rig.make();
        const QString parent = rig.env.root() + "/m";
        QCoro::waitFor(model.pipeline().addFolders({parent + "/sub", parent, parent}));
        QCOMPARE(rig.folders.addAttempts, QStringList{parent});
        QCOMPARE(rig.events.size(), 1);
        QCOMPARE(rig.events.first().first, AnalyticsEvent::p2FolderAdded);
        QCOMPARE(rig.events.first().second.value("folder_count").toInt(), 3);
    }

    void aRefusedFolderIsSkippedAndTheOthersFollowed()
    {
        Page2Rig rig;
        const QString one = rig.env.root() + "/1";
        const QString two = rig.env.root() + "/2";
        const QString three = rig.env.root() + "/3";
        const MediaFolder existing = folderAt(two);
        rig.folders.list = {existing};
        Page2ViewModel &model = rig.make();
        QSignalSpy added(&rig.bus, &MediaFolderEventBus::folderAdded);
        QSignalSpy folders(&model.registered(), &Page2RegisteredFolders::foldersChanged);
        QCoro::waitFor(model.pipeline().addFolders({one, two, three}));
        QCOMPARE(added.size(), 2);
        QCOMPARE(folders.size(), 2);
        QCOMPARE(model.registered().folders().size(), 3);
        QList<QUuid> pipelines;
        for (const auto &write : std::as_const(rig.folders.needsGlobalAnalysisWrites))
            if (!pipelines.contains(write.first))
                pipelines.append(write.first);
        QCOMPARE(pipelines.size(), 2);
        QCOMPARE(model.registered().foldersById().value(pipelines.at(0)).resolvedURL, std::optional<QString>(one));
        QCOMPARE(model.registered().foldersById().value(pipelines.at(1)).resolvedURL, std::optional<QString>(three));
        QCOMPARE(rig.events.first().second.value("folder_count").toInt(), 3);
    }

    void theUsageWaitPollsUntilTheInitialisationEnds()
    {
        Page2Rig rig;
        rig.usage.initializing = true;
        Page2ViewModel &model = rig.make();
        const Started wait = start(model.analysis().waitForUsageInitialization());
        rig.clock.advance(300ms);
        QVERIFY(!*wait.done);
        rig.usage.initializing = false;
        rig.clock.advance(100ms);
        QVERIFY(*wait.done);
    }
};

QTEST_GUILESS_MAIN(TestPage2Pipeline)
#include "tst_page2pipeline.moc"
