#include "bootstrap/StartupBootstrapActor.h"

#include "bootstrap/LibraryEnrichmentRefresh.h"
#include "bootstrap/StartupRestoreServices.h"
#include "core/Localizable.h"
#include "platform/FreeMemoryRelease.h"
#include "storage/P2RestartProfiler.h"

#include <algorithm>
#include <cmath>

namespace rc {
namespace {

const QString kRestoreFolderStructuresSpan = QStringLiteral("bootstrap.restoreFolderStructures");
const QString kPreloadBundleSpan = QStringLiteral("bootstrap.preloadBundle");

// Detached: the run does not wait for the structures.
QCoro::Task<> restoreStructuresInBackground(StartupRestoreServices *services, P2RestartProfiler *profiler,
                                            std::shared_ptr<RestoreGate> restore)
{
    co_await services->restoreMediaFoldersFull();
    profiler->end(kRestoreFolderStructuresSpan);
    profiler->flush();
    restore->end();
    // The structures' texts and trees are freed by now; the ready state
    // came before them.
    platform::releaseFreeMemoryInBackground();
}

QCoro::Task<> refreshEnrichmentInBackground(StartupRestoreServices *services)
{
    co_await refreshLibraryEnrichment(*services);
}

} // namespace

StartupBootstrapActor::StartupBootstrapActor(StartupRestoreServices &services, Clock &clock,
                                             P2RestartProfiler &profiler,
                                             std::chrono::milliseconds preloadTaskTimeout)
    : m_services(services)
    , m_clock(clock)
    , m_profiler(profiler)
    , m_preloads(services, clock, preloadTaskTimeout)
    , m_sequential(services, clock)
    , m_indexRestore(services)
{
}

QCoro::Task<> StartupBootstrapActor::pause(CancellationToken token)
{
    // A cancelled run ends its pause at once and goes on.
    const bool elapsed = co_await m_clock.sleep(kPause, token);
    Q_UNUSED(elapsed);
}

QCoro::Task<> StartupBootstrapActor::runBootstrap(bool parallel, RestoreReporter reporter, CancellationToken token,
                                                  std::shared_ptr<RestoreGate> outcome)
{
    auto metrics = std::make_shared<BootstrapMetricsCollector>();
    const QString firstMessage = localized(QStringLiteral("초기화 시작..."));
    if (parallel) {
        reporter.report(0.02, firstMessage, localized(QStringLiteral("병렬 부트스트랩 모드: ON")));
        co_await runParallelRestore(metrics, reporter, token, std::move(outcome));
    } else {
        reporter.report(0.0, firstMessage, localized(QStringLiteral("병렬 부트스트랩 모드: OFF (legacy)")));
        co_await m_sequential.runSequentialRestore(metrics, reporter);
    }

    reportSlowSteps(*metrics, reporter);
    reporter.report(1.0, localized(QStringLiteral("복원 완료")), localized(QStringLiteral("부트스트랩 완료")));
}

void StartupBootstrapActor::reportSlowSteps(const BootstrapMetricsCollector &metrics,
                                            const RestoreReporter &reporter) const
{
    const QString message = localized(QStringLiteral("복원 마무리 중..."));
    for (const BootstrapStepMetric &metric : metrics.slowestSteps(kSlowStepLines)) {
        const QString status = metric.success ? QStringLiteral("OK") : QStringLiteral("TIMEOUT");
        const QString line = QStringLiteral("slow-step %1: %2 (%3s)")
                                 .arg(status, metric.name, QString::asprintf("%.2f", metric.duration));
        reporter.report(0.995, message, line);
    }
}

QCoro::Task<> StartupBootstrapActor::runParallelRestore(std::shared_ptr<BootstrapMetricsCollector> metrics,
                                                        RestoreReporter reporter, CancellationToken token,
                                                        std::shared_ptr<RestoreGate> outcome)
{
    // 1. Monitored folders.
    reporter.report(0.05, localized(QStringLiteral("모니터링 폴더 복원 중...")),
                    localized(QStringLiteral("모니터링 폴더 저장소 로드")));
    {
        const qint64 start = m_clock.monotonicMs();
        co_await m_services.monitoredFoldersBootstrapLoad();
        recordFinishedStep(*metrics, m_clock, localized(QStringLiteral("모니터링 폴더 bootstrap")), start);
    }

    // 2. The light media-folder restore moves the bar from 0.1 to at most 0.2.
    reporter.report(0.1, localized(QStringLiteral("미디어 폴더 복원 중...")),
                    localized(QStringLiteral("미디어 폴더 경량 복원 시작")));
    {
        const qint64 start = m_clock.monotonicMs();
        StartupRestoreServices::LightRestoreProgress handler = [reporter](double fraction, QString message,
                                                                          std::optional<QString> detail) {
            const double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
            return reportAsTask(reporter, 0.1 + 0.1 * f, std::move(message), std::move(detail));
        };
        co_await m_services.restoreMediaFoldersLightweight(std::move(handler));
        recordFinishedStep(*metrics, m_clock, localized(QStringLiteral("미디어 폴더 bootstrap (경량)")), start);
    }

    // 3. The pages may show from here on.
    reporter.reportPartiallyReady(0.2, localized(QStringLiteral("메인 UI 표시 준비 완료")),
                                  localized(QStringLiteral("폴더 목록 경량 복원 완료, 구조 복원은 백그라운드 진행")));

    // 4. The folder structures, in the background.
    m_profiler.begin(kRestoreFolderStructuresSpan);
    m_structureRestore = std::make_shared<RestoreGate>();
    m_structureRestore->ended = false;
    restoreStructuresInBackground(&m_services, &m_profiler, m_structureRestore);
    co_await pause(token);

    // 5. The six store preloads, four at a time; the saved reverse index of
    // step 7 is read beside them.
    m_services.prefetchSavedIndex();
    m_profiler.begin(kPreloadBundleSpan);
    co_await m_preloads.runPreloadBundle(metrics, reporter);
    m_profiler.end(kPreloadBundleSpan);
    co_await pause(token);

    // 6. The enrichment refresh, in the background.
    refreshEnrichmentInBackground(&m_services);

    // 7. The cross-library reverse index.
    reporter.report(0.6, localized(QStringLiteral("교차 분석 인덱스 빌드 중...")),
                    localized(QStringLiteral("CrossAnalysis 역인덱스 빌드")));
    {
        const qint64 start = m_clock.monotonicMs();
        co_await m_indexRestore.restoreCrossAnalysisIndex(m_structureRestore, std::move(outcome));
        recordFinishedStep(*metrics, m_clock, QStringLiteral("CrossAnalysis buildIndexAsync"), start);
    }
    co_await pause(token);

    // 8. The used-path cache.
    reporter.report(0.72, localized(QStringLiteral("사용 경로 캐시 복원 중...")),
                    localized(QStringLiteral("사용 경로 캐시 preloading")));
    {
        const qint64 start = m_clock.monotonicMs();
        co_await m_services.loadUsageCache();
        m_services.restoreUsageFromAnalysisCache();
        recordFinishedStep(*metrics, m_clock, localized(QStringLiteral("사용 경로 캐시 preload")), start);
    }
    co_await pause(token);

    // 9. The global usage state.
    reporter.report(0.88, localized(QStringLiteral("전역 사용 정보 초기화 중...")),
                    localized(QStringLiteral("전역 사용 정보 초기화")));
    {
        const qint64 start = m_clock.monotonicMs();
        co_await m_services.initializeUsage();
        recordFinishedStep(*metrics, m_clock, localized(QStringLiteral("전역 사용 정보 initialize")), start);
    }
}

} // namespace rc
