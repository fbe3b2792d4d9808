#include "bootstrap/StoragePreloads.h"

#include "bootstrap/FirstResumeRace.h"
#include "bootstrap/StartupRestoreServices.h"
#include "core/Clock.h"
#include "core/Continuation.h"
#include "core/Localizable.h"
#include "model/UiText.h"

#include <memory>

namespace rc {
namespace {

// The work of one preload: the permit is taken inside the race, so waiting
// for it counts against the limit, and it is held until the operation
// really ends (also after its timer won), then given back on every path.
QCoro::Task<> preloadWork(std::shared_ptr<BootstrapLimiter> limiter, std::function<QCoro::Task<>()> operation)
{
    co_await limiter->acquire();
    BootstrapPermit permit(*limiter);
    co_await operation();
}

struct PreloadOutcome {
    QString title;
    double weight = 0;
    bool completed = false;
};

// The bundle's running tally, advanced by each child as it finishes; the
// children finish on the main thread, one at a time.
struct BundleState {
    RestoreReporter reporter;
    double totalWeight = 0;
    qsizetype specCount = 0;
    qsizetype finishedCount = 0;
    double finishedWeight = 0;
    QStringList delayedTitles;
    Continuation allFinished;
};

void takeOutcome(BundleState &state, const PreloadOutcome &outcome)
{
    ++state.finishedCount;
    state.finishedWeight += outcome.weight; // a timed-out preload counts as finished
    const double fraction = state.finishedWeight / std::max(state.totalWeight, 0.001);
    const double progress = fraction < 1 ? 0.2 + 0.35 * fraction : 0.55;
    QString status;
    if (outcome.completed) {
        status = localized(QStringLiteral("완료"));
    } else {
        status = localized(QStringLiteral("타임아웃(백그라운드 재시도)"));
        state.delayedTitles.append(outcome.title);
    }
    const QString message =
        UiText::fromKey(QStringLiteral("저장소 준비 중... (%lld/%lld)"), {state.finishedCount, state.specCount})
            .text();
    state.reporter.report(progress, message, outcome.title + QStringLiteral(": ") + status);
}

QCoro::Task<> runChild(StoragePreloads *preloads, PreloadTaskSpec spec, std::shared_ptr<BootstrapLimiter> limiter,
                       std::shared_ptr<BootstrapMetricsCollector> metrics, std::shared_ptr<BundleState> state)
{
    const QString title = spec.title;
    const double weight = spec.weight;
    const bool completed = co_await preloads->runPreloadTaskWithTimeout(std::move(spec), limiter, metrics);
    takeOutcome(*state, {title, weight, completed});
    if (state->finishedCount == state->specCount)
        state->allFinished.resume();
}

} // namespace

StoragePreloads::StoragePreloads(StartupRestoreServices &services, Clock &clock,
                                 std::chrono::milliseconds preloadTaskTimeout)
    : m_services(services), m_clock(clock), m_preloadTaskTimeout(preloadTaskTimeout)
{
}

QList<PreloadTaskSpec> StoragePreloads::preloadTaskSpecs() const
{
    StartupRestoreServices *services = &m_services;
    const auto title = [](const char *key) { return localized(QString::fromUtf8(key)); };
    return {
        {QStringLiteral("folder-analysis"), title("폴더 분석 저장소 preloading"), 1.0,
         [services] { return services->preloadFolderAnalyses(); }},
        {QStringLiteral("library-cache"), title("라이브러리 캐시 preloading"), 1.0,
         [services] { return services->preloadLibraries(); }},
        {QStringLiteral("file-analysis"), title("파일 분석 캐시 preloading"), 1.0,
         [services] { return services->loadFileAnalyses(); }},
        {QStringLiteral("duplicate-file"), title("중복 파일 캐시 preloading"), 1.0,
         [services] { return services->loadDuplicateFiles(); }},
        {QStringLiteral("metadata-cache"), title("메타데이터 캐시 로드"), 1.2,
         [services] { return services->loadMetadataCache(); }},
        {QStringLiteral("duplication-tracker"), title("중복 추적 캐시 로드"), 1.0,
         [services] { return services->loadDuplicationTracker(); }},
    };
}

QCoro::Task<bool> StoragePreloads::runPreloadTaskWithTimeout(PreloadTaskSpec task,
                                                             std::shared_ptr<BootstrapLimiter> limiter,
                                                             std::shared_ptr<BootstrapMetricsCollector> metrics)
{
    const qint64 start = m_clock.monotonicMs();
    RaceWork work = [limiter, operation = task.operation](CancellationToken) {
        return preloadWork(limiter, operation);
    };
    const bool completed = co_await raceFirstResume(m_clock, m_preloadTaskTimeout, std::move(work));
    metrics->record({task.title, double(m_clock.monotonicMs() - start) / 1000.0, completed});
    co_return completed;
}

QCoro::Task<> StoragePreloads::runPreloadBundle(std::shared_ptr<BootstrapMetricsCollector> metrics,
                                                RestoreReporter reporter)
{
    const QList<PreloadTaskSpec> specs = preloadTaskSpecs();
    auto state = std::make_shared<BundleState>();
    state->reporter = reporter;
    state->specCount = specs.size();
    for (const PreloadTaskSpec &spec : specs)
        state->totalWeight += spec.weight;
    // The run's own limiter; the late preloads that outlive the bundle keep it alive.
    auto limiter = std::make_shared<BootstrapLimiter>(kPreloadConcurrency);

    reporter.report(0.2, localized(QStringLiteral("저장소 병렬 preload 시작...")),
                    localized(QStringLiteral("저장소 병렬 preload 시작 (동시성 4)")));

    if (!specs.isEmpty()) {
        co_await suspendUntilResumed([&](Continuation waiter) {
            state->allFinished = waiter;
            for (const PreloadTaskSpec &spec : specs)
                runChild(this, spec, limiter, metrics, state);
        });
    }

    if (state->delayedTitles.isEmpty())
        co_return;
    const QString delayed =
        UiText::format(QStringLiteral("지연 태스크: %@"), {state->delayedTitles.join(QStringLiteral(", "))});
    reporter.report(0.55, localized(QStringLiteral("일부 preload 지연, 핵심 복원 계속 진행")), delayed);
}

} // namespace rc
