#include "core/AnalysisTaskManager.h"

#include <qcoro/qcorofuture.h>

#include "core/Localizable.h"
#include "core/Throttler.h"

#include <QPointer>

#include <algorithm>

namespace rc {

AnalysisTaskManager::AnalysisTaskManager(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    // The delay of a deferred refresh counts from the request that asked for
    // it, not from the last refresh.
    , m_refresh(std::make_unique<Throttler>(
          progressThrottleInterval, [this] { refreshPublishedState(m_refreshOwner); }, clock,
          Throttler::Trailing::afterRequest))
{
}

AnalysisTaskManager::~AnalysisTaskManager()
{
    // Pipelines check the QPointer after every suspension; cancelling lets
    // them end at their next check. The deferred refresh goes with m_refresh->
    for (auto &task : m_analysisTasks)
        task.token.cancel();
}

AnalysisTaskManager &AnalysisTaskManager::shared()
{
    static AnalysisTaskManager instance(Clock::system());
    return instance;
}

std::optional<AnalysisTaskManager::OwnerState> AnalysisTaskManager::ownerState(AnalysisOwner owner) const
{
    const auto it = m_ownerStates.constFind(owner);
    if (it == m_ownerStates.constEnd())
        return std::nullopt;
    return *it;
}

void AnalysisTaskManager::changeOwnerState(AnalysisOwner owner, const std::function<void(OwnerState &)> &change)
{
    const auto it = m_ownerStates.find(owner);
    if (it != m_ownerStates.end())
        change(*it);
}

void AnalysisTaskManager::changePipelineState(AnalysisOwner owner, quint64 generation,
                                              const std::function<void(OwnerState &)> &change)
{
    if (m_stateGenerations.value(owner) != generation)
        return;
    changeOwnerState(owner, change);
}

Throttler &AnalysisTaskManager::progressGate(AnalysisOwner owner)
{
    std::unique_ptr<Throttler> &gate = m_progressGates[owner];
    if (!gate)
        gate = std::make_unique<Throttler>(progressThrottleInterval, m_clock);
    return *gate;
}

void AnalysisTaskManager::runPipeline(AnalysisOwner owner, const QString &name, QList<PipelineStep> steps)
{
    if (m_analysisTasks.contains(owner))
        cancelAnalysis(owner);

    OwnerState state;
    state.isAnalyzing = true;
    state.currentTask = name;
    QList<double> weights;
    weights.reserve(steps.size());
    for (const PipelineStep &step : steps) {
        weights.append(step.weight);
        state.totalStepWeight += step.weight;
    }
    state.pipelineStepWeights = std::move(weights);
    m_ownerStates.insert(owner, state);
    progressGate(owner).reset();
    const quint64 generation = m_nextGeneration++;
    m_stateGenerations.insert(owner, generation);

    scheduleRefresh(owner, false);

    // The entry is in place before the task starts: the task runs eagerly up
    // to its first suspension, and an empty pipeline completes right here.
    CancellationToken token;
    QFutureInterface<void> finished;
    finished.reportStarted();
    m_analysisTasks.insert(owner, PipelineTask{token, finished.future()});
    runSteps(owner, std::move(steps), token, generation, finished); // detached; the token stops it
}

QCoro::Task<> AnalysisTaskManager::runSteps(AnalysisOwner owner, QList<PipelineStep> steps,
                                           CancellationToken token, quint64 generation,
                                           QFutureInterface<void> finished)
{
    // Whoever waits for this pipeline learns of its end however it ends.
    struct ReportFinished {
        QFutureInterface<void> &finished;
        ~ReportFinished() { finished.reportFinished(); }
    } reportFinished{finished};
    QPointer<AnalysisTaskManager> self(this);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (token.isCancelled())
            break;
        const PipelineStep &step = std::as_const(steps)[i];
        changePipelineState(owner, generation, [&](OwnerState &state) {
            state.currentStepIndex = i;
            state.currentTask = step.name;
            if (state.totalStepWeight > 0)
                state.progress = state.completedStepWeight / state.totalStepWeight;
        });
        scheduleRefresh(std::nullopt, false);
        if (step.handler)
            co_await step.handler();
        if (!self)
            co_return;
        if (token.isCancelled())
            break;
        changePipelineState(owner, generation, [&](OwnerState &state) { state.completedStepWeight += step.weight; });
    }

    // A pipeline replaced by a newer one for the same owner ends here too (its
    // handler returned after the replacement). Its generation no longer
    // matches, so it leaves the newer pipeline's state alone instead of
    // marking it complete while that pipeline still runs.
    changePipelineState(owner, generation, [](OwnerState &state) {
        state.progress = 1;
        state.currentTask = localized(QStringLiteral("analysis_complete"));
        state.isAnalyzing = false;
        state.pipelineStepWeights.reset();
    });
    cancelPendingRefresh();
    refreshPublishedState(std::nullopt);
}

CancellationToken AnalysisTaskManager::pipelineToken(AnalysisOwner owner) const
{
    const auto it = m_analysisTasks.constFind(owner);
    return it == m_analysisTasks.cend() ? CancellationToken::none() : it->token;
}

QCoro::Task<> AnalysisTaskManager::waitForPipeline(AnalysisOwner owner) const
{
    const auto it = m_analysisTasks.constFind(owner);
    if (it == m_analysisTasks.cend() || it->finished.isFinished())
        co_return;
    QFuture<void> finished = it->finished;
    co_await finished;
}

void AnalysisTaskManager::updateStepProgress(AnalysisOwner owner, double fraction)
{
    const auto it = m_ownerStates.find(owner);
    if (it == m_ownerStates.end() || !it->pipelineStepWeights || !(it->totalStepWeight > 0))
        return;
    // Written so that NaN reads as 0 rather than poisoning the progress.
    const double clamped = fraction > 0 ? std::min(fraction, 1.0) : 0.0;
    if (clamped != 0 && clamped < 1 && !progressGate(owner).isDue())
        return;
    const QList<double> &weights = *it->pipelineStepWeights;
    if (it->currentStepIndex < 0 || it->currentStepIndex >= weights.size())
        return;
    progressGate(owner).markRun();
    it->progress = (clamped * weights[it->currentStepIndex] + it->completedStepWeight) / it->totalStepWeight;
    scheduleRefresh(std::nullopt, false);
}

void AnalysisTaskManager::updateProgress(qint64 current, qint64 total, AnalysisOwner owner)
{
    const qint64 stride = std::max<qint64>(total / 10, 1);
    const bool milestone = current == 0 || current == total || (total >= 1 && current % stride == 0);
    const auto it = m_ownerStates.find(owner);
    if (!milestone && it != m_ownerStates.end() && !progressGate(owner).isDue())
        return;
    if (it != m_ownerStates.end()) {
        progressGate(owner).markRun();
        it->progress = total < 1 ? 0.0 : double(current) / double(total);
    }
    scheduleRefresh(std::nullopt, false);
}

void AnalysisTaskManager::setAnalyzing(bool analyzing, AnalysisOwner owner)
{
    auto it = m_ownerStates.find(owner);
    if (it == m_ownerStates.end())
        it = m_ownerStates.insert(owner, OwnerState{});
    it->isAnalyzing = analyzing;
    scheduleRefresh(analyzing ? std::optional(owner) : std::nullopt, false);
}

void AnalysisTaskManager::cancelTaskAndFlag(AnalysisOwner owner)
{
    const auto task = m_analysisTasks.find(owner);
    if (task != m_analysisTasks.end()) {
        task->token.cancel();
        m_analysisTasks.erase(task);
    }
    changeOwnerState(owner, [](OwnerState &state) { state.isAnalyzing = false; });
}

void AnalysisTaskManager::cancelAnalysis(AnalysisOwner owner)
{
    cancelTaskAndFlag(owner);
    cancelPendingRefresh();
    refreshPublishedState(std::nullopt);
}

void AnalysisTaskManager::cancelPendingRefresh()
{
    m_refresh->cancel();
}

void AnalysisTaskManager::scheduleRefresh(std::optional<AnalysisOwner> owner, bool force)
{
    // A request that refreshes at once or starts the wait names the owner; one
    // that a pending refresh covers has its owner dropped.
    if (force || m_refresh->isDue() || !m_refresh->isPending())
        m_refreshOwner = owner;
    if (force)
        m_refresh->runNow();
    else
        m_refresh->trigger();
}

void AnalysisTaskManager::refreshPublishedState(std::optional<AnalysisOwner> preferredOwner)
{
    m_refresh->markRun();

    const auto analysing = [this](AnalysisOwner owner) {
        const auto it = m_ownerStates.constFind(owner);
        return it != m_ownerStates.constEnd() && it->isAnalyzing;
    };
    std::optional<AnalysisOwner> firstAnalysing;
    for (AnalysisOwner owner : allAnalysisOwners) {
        if (analysing(owner)) {
            firstAnalysing = owner;
            break;
        }
    }
    setPublishedAnalyzing(firstAnalysing.has_value());

    if (preferredOwner && analysing(*preferredOwner))
        setPublishedDisplayOwner(preferredOwner);
    else if (!(m_displayOwner && analysing(*m_displayOwner)))
        setPublishedDisplayOwner(firstAnalysing); // page1, page2, page3: a fixed order, never hash order

    if (m_displayOwner) {
        const auto it = m_ownerStates.constFind(*m_displayOwner);
        if (it != m_ownerStates.constEnd()) {
            setPublishedCurrentTask(it->currentTask);
            setPublishedProgress(it->progress);
            return;
        }
    }
    // With nobody analysing the task text and progress keep their last values.
    if (!firstAnalysing)
        setPublishedDisplayOwner(std::nullopt);
}

void AnalysisTaskManager::setPublishedAnalyzing(bool value)
{
    m_isAnalyzing = value;
    emit isAnalyzingChanged();
}

void AnalysisTaskManager::setPublishedDisplayOwner(std::optional<AnalysisOwner> value)
{
    m_displayOwner = value;
    emit displayOwnerChanged();
}

void AnalysisTaskManager::setPublishedCurrentTask(const QString &value)
{
    m_currentTask = value;
    emit currentTaskChanged();
}

void AnalysisTaskManager::setPublishedProgress(double value)
{
    m_progress = value;
    emit progressChanged();
}

bool AnalysisTaskManager::hasPendingRefresh() const
{
    return m_refresh->isPending();
}

} // namespace rc
