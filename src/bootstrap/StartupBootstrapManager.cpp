#include "bootstrap/StartupBootstrapManager.h"

#include "appservices/AnalyticsManager.h"
#include "appservices/AppSettings.h"
#include "appservices/SecondaryInstance.h"
#include "bootstrap/FirstResumeRace.h"
#include "bootstrap/SharedStartupRestoreServices.h"
#include "core/Localizable.h"
#include "core/Log.h"
#include "platform/FirstFrameGate.h"
#include "platform/FreeMemoryRelease.h"
#include "storage/P2RestartProfiler.h"

#include <QtGlobal>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

const QString kPreparingAsWritten = QStringLiteral("준비 중...");

QCoro::Task<> restoreWork(StartupBootstrapActor *actor, bool parallel, RestoreReporter reporter,
                          CancellationToken token, std::shared_ptr<RestoreGate> outcome)
{
    co_await actor->runBootstrap(parallel, std::move(reporter), std::move(token), std::move(outcome));
}

} // namespace

StartupBootstrapManager &StartupBootstrapManager::shared()
{
    static StartupBootstrapManager instance(
        Services{SharedStartupRestoreServices::shared(), Clock::system(), P2RestartProfiler::shared(),
                 [] { return rc::isSecondaryInstance(); },
                 [](qint64 durationMs) {
                     AnalyticsManager::shared().logEvent(AnalyticsEvent::appBootstrapCompleted,
                                                         {{QStringLiteral("bootstrap_duration_ms"), durationMs}});
                 }});
    static const bool installed = [] {
        installStartupReadinessView(&instance);
        return true;
    }();
    Q_UNUSED(installed);
    return instance;
}

StartupBootstrapManager::StartupBootstrapManager(Services services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_actor(m_services.restore, m_services.clock, m_services.profiler, m_services.preloadTimeout),
      m_message(localized(kPreparingAsWritten))
{
}

StartupBootstrapManager::~StartupBootstrapManager()
{
    if (startupReadinessView() == this)
        installStartupReadinessView(nullptr);
}

// ---- published state ---------------------------------------------------------

std::optional<QString> StartupBootstrapManager::failureMessage() const
{
    if (m_phase == StartupBootstrapPhase::failed)
        return m_message;
    return std::nullopt;
}

bool StartupBootstrapManager::isMainUIReady() const
{
    return m_phase == StartupBootstrapPhase::partiallyReady || m_phase == StartupBootstrapPhase::ready;
}

bool StartupBootstrapManager::allowsDestructiveActions() const
{
    return m_phase == StartupBootstrapPhase::ready;
}

void StartupBootstrapManager::setPhase(StartupBootstrapPhase phase)
{
    if (m_phase == phase)
        return;
    const bool wasUIReady = isMainUIReady();
    const bool allowedDestruction = allowsDestructiveActions();
    m_phase = phase;
    emit phaseChanged();
    if (wasUIReady != isMainUIReady())
        emit isMainUIReadyChanged();
    if (allowedDestruction != allowsDestructiveActions())
        emit allowsDestructiveActionsChanged();
}

void StartupBootstrapManager::setProgress(double progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    emit progressChanged();
}

void StartupBootstrapManager::setMessage(const QString &message)
{
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

void StartupBootstrapManager::clearDetailLines()
{
    if (m_detailLines.isEmpty())
        return;
    m_detailLines.clear();
    emit detailLinesChanged();
}

void StartupBootstrapManager::appendDetailLine(const QString &line)
{
    if (line.isEmpty())
        return;
    // Consecutive duplicates collapse; a repeat further back stays.
    if (!m_detailLines.isEmpty() && m_detailLines.constLast() == line)
        return;
    m_detailLines.append(line);
    if (m_detailLines.size() > kMaxDetailLines)
        m_detailLines.remove(0, m_detailLines.size() - kMaxDetailLines);
    emit detailLinesChanged();
}

void StartupBootstrapManager::applyProgress(quint64 runId, double progress, const QString &message,
                                            const std::optional<QString> &detail, bool markPartiallyReady)
{
    if (runId == 0 || runId != m_currentRunId)
        return;
    setProgress(progress);
    setMessage(message);
    if (detail)
        appendDetailLine(*detail);
    if (markPartiallyReady && m_phase == StartupBootstrapPhase::loading) {
        setPhase(StartupBootstrapPhase::partiallyReady);
        m_services.profiler.mark(QStringLiteral("bootstrap.partiallyReady"));
    }
}

// ---- control -----------------------------------------------------------------------

bool StartupBootstrapManager::isParallelBootstrapEnabled() const
{
    if (m_services.parallelSwitch)
        return m_services.parallelSwitch();
    return readParallelBootstrapSwitch();
}

bool StartupBootstrapManager::readParallelBootstrapSwitch()
{
    const QString key = QString::fromLatin1(kParallelBootstrapFlagKey);
    std::optional<QString> environment;
    if (qEnvironmentVariableIsSet(kParallelBootstrapFlagKey))
        environment = qEnvironmentVariable(kParallelBootstrapFlagKey);
    std::optional<QVariant> stored;
    UserDefaults &settings = appSettings();
    if (settings.contains(key))
        stored = settings.value(key);
    return parallelBootstrapEnabled(environment, stored);
}

bool StartupBootstrapManager::verifyRestore() const
{
    const bool monitored = m_services.restore.monitoredFoldersRestored();
    const bool media = m_services.restore.mediaFoldersRestored();
    if (!monitored)
        logLine(QStringLiteral("❌ [Bootstrap] 모니터링 폴더 복원 검증 실패"));
    if (!media)
        logLine(QStringLiteral("❌ [Bootstrap] 미디어 폴더 복원 검증 실패"));
    return monitored && media;
}

void StartupBootstrapManager::startIfNeeded()
{
    if (m_services.isSecondaryInstance && m_services.isSecondaryInstance()) {
        logLine(QStringLiteral("⏱️ [Bootstrap] 보조 인스턴스 — 부트스트랩 건너뜀"));
        return;
    }
    logLine(QStringLiteral("⏱️ [Bootstrap] startIfNeeded 호출 — phase=") + phaseName(m_phase)
            + QStringLiteral(", bootstrapTask=") + (m_run ? QStringLiteral("true") : QStringLiteral("false")));
    if (m_phase == StartupBootstrapPhase::idle && !m_run) {
        logLine(QStringLiteral("⏱️ [Bootstrap] beginFullBootstrap 시작"));
        // Before the restore's threads allocate what the process keeps.
        platform::limitAllocatorArenas();
        beginFullBootstrap();
        return;
    }
    logLine(QStringLiteral("⏱️ [Bootstrap] startIfNeeded 조기 반환 — phase=") + phaseName(m_phase));
}

void StartupBootstrapManager::beginFullBootstrap()
{
    if (m_run)
        return;
    setPhase(StartupBootstrapPhase::loading);
    setProgress(0);
    setMessage(localized(QStringLiteral("초기화 시작...")));
    const qint64 startMs = m_services.clock.monotonicMs();
    clearDetailLines();
    appendDetailLine(localized(QStringLiteral("초기화 시작")));

    const quint64 runId = ++m_lastRunId;
    m_currentRunId = runId;
    m_run = Run{runId, CancellationToken()};
    runTask(QPointer<StartupBootstrapManager>(this), runId, m_run->token, startMs);
}

QCoro::Task<> StartupBootstrapManager::runTask(QPointer<StartupBootstrapManager> self, quint64 runId,
                                               CancellationToken token, qint64 startMs)
{
    if (!self)
        co_return;
    // The screen shows the run as started; its first steps start threads
    // and read the stores, after the first frame.
    QFuture<void> firstFrame = platform::FirstFrameGate::opened();
    co_await firstFrame;
    if (!self || token.isCancelled())
        co_return;
    // Ended however the race ends (the pages took over, the run failed or
    // was cancelled), so what waits for it never waits for good.
    auto outcome = std::make_shared<RestoreGate>();
    outcome->ended = false;
    const bool finishedFirst = co_await self->runBootstrapWithTimeout(runId, outcome);
    if (self && !token.isCancelled())
        self->finishRun(runId, finishedFirst, startMs);
    outcome->end();
}

QCoro::Task<bool> StartupBootstrapManager::runBootstrapWithTimeout(quint64 runId, std::shared_ptr<RestoreGate> outcome)
{
    const bool parallel = isParallelBootstrapEnabled();
    StartupBootstrapActor *actor = &m_actor;
    RestoreReporter reporter(QPointer<StartupBootstrapManager>(this), runId);
    RaceWork work = [actor, parallel, reporter, outcome](CancellationToken token) {
        return restoreWork(actor, parallel, reporter, std::move(token), outcome);
    };
    co_return co_await raceFirstResume(m_services.clock, m_services.bootstrapTimeout, std::move(work));
}

void StartupBootstrapManager::finishRun(quint64 runId, bool restoreFinishedFirst, qint64 startMs)
{
    Q_UNUSED(runId);
    if (!restoreFinishedFirst) {
        setPhase(StartupBootstrapPhase::failed);
        setMessage(localized(QStringLiteral("복원 시간이 초과되었습니다. 다시 시도해 주세요.")));
        appendDetailLine(localized(QStringLiteral("복원 타임아웃")));
        m_run.reset();
        return;
    }
    if (!verifyRestore()) {
        setPhase(StartupBootstrapPhase::failed);
        setMessage(localized(QStringLiteral("복원 검증에 실패했습니다. 다시 시도해 주세요.")));
        m_run.reset();
        return;
    }
    setPhase(StartupBootstrapPhase::ready);
    setProgress(1.0);
    setMessage(localized(QStringLiteral("복원 완료")));
    appendDetailLine(localized(QStringLiteral("복원 완료")));
    m_run.reset();
    m_services.profiler.mark(QStringLiteral("bootstrap.ready"));
    // What the restore freed (file texts, build lists, decode buffers)
    // would stay with the process for good.
    platform::releaseFreeMemoryInBackground();
    const qint64 durationMs = m_services.clock.monotonicMs() - startMs;
    if (m_services.reportBootstrapCompleted)
        m_services.reportBootstrapCompleted(durationMs);
}

void StartupBootstrapManager::cancel()
{
    if (!m_run)
        return;
    m_run->token.cancel();
    m_run.reset();
    // The cancelled restore goes on in the background; its reports no longer count.
    m_currentRunId = 0;
    setPhase(StartupBootstrapPhase::idle);
    setProgress(0);
    setMessage(localized(kPreparingAsWritten));
}

void StartupBootstrapManager::retryAfterFailure()
{
    if (m_phase != StartupBootstrapPhase::failed)
        return;
    setPhase(StartupBootstrapPhase::idle);
    setProgress(0);
    setMessage(localized(kPreparingAsWritten));
    clearDetailLines();
    startIfNeeded();
}

} // namespace rc
