#include "bootstrap/SequentialRestore.h"

#include "bootstrap/StartupRestoreServices.h"
#include "core/Clock.h"
#include "core/Localizable.h"

#include <cmath>

namespace rc {
namespace {

// The sequential bar for the light restore: 0.15 to 0.25; a fraction above 1
// pins the end, one that is not a number counts as 0.
double sequentialLightProgress(double fraction)
{
    if (fraction > 1)
        return 0.25;
    const double f = std::isnan(fraction) ? 0.0 : std::max(fraction, 0.0);
    return 0.15 + 0.1 * f;
}

QCoro::Task<> restoreStructuresInBackground(StartupRestoreServices *services)
{
    co_await services->restoreMediaFoldersFull();
}

} // namespace

SequentialRestore::SequentialRestore(StartupRestoreServices &services, Clock &clock)
    : m_services(services), m_clock(clock)
{
}

QCoro::Task<> SequentialRestore::runSequentialRestore(std::shared_ptr<BootstrapMetricsCollector> metrics,
                                                      RestoreReporter reporter)
{
    // Each step's texts are looked up as it begins; its report is applied
    // before its work starts, and its duration covers the work alone.
    const auto begin = [&reporter](double progress, const char *message, const char *detail) {
        reporter.report(progress, localized(QString::fromUtf8(message)), localized(QString::fromUtf8(detail)));
    };
    const auto name = [](const char *key) { return localized(QString::fromUtf8(key)); };

    begin(0.05, "모니터링 폴더 복원 중...", "모니터링 폴더 저장소 로드");
    {
        const QString step = name("모니터링 폴더 bootstrap");
        const qint64 start = m_clock.monotonicMs();
        co_await m_services.monitoredFoldersBootstrapLoad();
        recordFinishedStep(*metrics, m_clock, step, start);
    }

    begin(0.15, "미디어 폴더 복원 중...", "미디어 폴더 경량 복원 시작");
    {
        const QString step = name("미디어 폴더 bootstrap (경량)");
        const qint64 start = m_clock.monotonicMs();
        StartupRestoreServices::LightRestoreProgress handler = [reporter](double fraction, QString message,
                                                                          std::optional<QString> detail) {
            return reportAsTask(reporter, sequentialLightProgress(fraction), std::move(message),
                                    std::move(detail));
        };
        co_await m_services.restoreMediaFoldersLightweight(std::move(handler));
        recordFinishedStep(*metrics, m_clock, step, start);
    }

    // Not awaited, not timed.
    restoreStructuresInBackground(&m_services);

    begin(0.3, "분석 저장소 준비 중...", "폴더 분석 저장소 preloading");
    {
        const QString step = name("폴더 분석 저장소 preload");
        const qint64 start = m_clock.monotonicMs();
        co_await m_services.preloadFolderAnalyses();
        recordFinishedStep(*metrics, m_clock, step, start);
    }

    begin(0.4, "라이브러리 캐시 로드 중...", "라이브러리 캐시 preloading");
    {
        const QString step = name("라이브러리 캐시 preload");
        const qint64 start = m_clock.monotonicMs();
        const StartupRestoreServices::Libraries dropped = co_await m_services.loadLibraries();
        Q_UNUSED(dropped);
        recordFinishedStep(*metrics, m_clock, step, start);
    }

    begin(0.5, "사용 경로 캐시 로드 중...", "사용 경로 캐시 preloading");
    {
        const QString step = name("사용 경로 캐시 preload");
        const qint64 start = m_clock.monotonicMs();
        co_await m_services.loadUsageCache();
        m_services.restoreUsageFromAnalysisCache();
        recordFinishedStep(*metrics, m_clock, step, start);
    }

    begin(0.6, "전역 사용 정보 초기화 중...", "전역 사용 정보 초기화");
    {
        const QString step = name("전역 사용 정보 initialize");
        const qint64 start = m_clock.monotonicMs();
        co_await m_services.initializeUsage();
        recordFinishedStep(*metrics, m_clock, step, start);
    }

    begin(0.7, "파일 분석 캐시 로드 중...", "파일 분석 캐시 preloading");
    {
        const QString step = name("파일 분석 캐시 preload");
        const qint64 start = m_clock.monotonicMs();
        co_await m_services.loadFileAnalyses();
        recordFinishedStep(*metrics, m_clock, step, start);
    }

    begin(0.78, "중복 파일 캐시 로드 중...", "중복 파일 캐시 preloading");
    {
        const QString step = name("중복 파일 캐시 preload");
        const qint64 start = m_clock.monotonicMs();
        co_await m_services.loadDuplicateFiles();
        recordFinishedStep(*metrics, m_clock, step, start);
    }

    begin(0.86, "메타데이터 캐시 로드 중...", "메타데이터 캐시 로드");
    {
        const QString step = name("메타데이터 캐시 preload");
        const qint64 start = m_clock.monotonicMs();
        co_await m_services.loadMetadataCache();
        recordFinishedStep(*metrics, m_clock, step, start);
    }

    begin(0.94, "중복 추적 캐시 로드 중...", "중복 추적 캐시 로드");
    {
        const QString step = name("중복 추적 캐시 preload");
        const qint64 start = m_clock.monotonicMs();
        co_await m_services.loadDuplicationTracker();
        recordFinishedStep(*metrics, m_clock, step, start);
    }
}

} // namespace rc
