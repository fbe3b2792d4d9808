#pragma once

#include "core/AnalysisOwner.h"
#include "core/CancellationToken.h"
#include "core/Clock.h"

#include <QFuture>
#include <QFutureInterface>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace rc {

class Throttler;

// One step of an analysis pipeline. The handler reports its own fraction
// through AnalysisTaskManager::updateStepProgress; only the ratio of the
// weight to the pipeline's sum matters.
struct PipelineStep {
    QString name; // already localized by the caller
    double weight = 0;
    std::function<QCoro::Task<>()> handler;
};

// Weighted progress of the pages' long analyses, one slot per owning page,
// and one combined display for the screens. Bound to the main thread.
//
// Reports can arrive for every file of a large folder, so an owner's progress
// takes at most one report per 0.3 s (boundaries excepted) and the published
// fields are recomputed at most once per 0.3 s, with at most one deferred
// refresh pending; cancellation and completion refresh at once.
class AnalysisTaskManager : public QObject
{
    Q_OBJECT

public:
    struct OwnerState {
        bool isAnalyzing = false;
        QString currentTask;
        double progress = 0;
        qint64 currentStepIndex = 0;
        double completedStepWeight = 0;
        double totalStepWeight = 0;
        std::optional<QList<double>> pipelineStepWeights; // absent when no pipeline runs
    };

    static constexpr std::chrono::milliseconds progressThrottleInterval{300};

    explicit AnalysisTaskManager(Clock &clock, QObject *parent = nullptr);
    ~AnalysisTaskManager() override;
    Q_DISABLE_COPY_MOVE(AnalysisTaskManager)

    static AnalysisTaskManager &shared();

    void runPipeline(AnalysisOwner owner, const QString &name, QList<PipelineStep> steps);
    void updateStepProgress(AnalysisOwner owner, double fraction);
    void updateProgress(qint64 current, qint64 total, AnalysisOwner owner);
    void setAnalyzing(bool analyzing, AnalysisOwner owner);
    void cancelAnalysis(AnalysisOwner owner);
    void scheduleRefresh(std::optional<AnalysisOwner> owner = std::nullopt, bool force = false);
    void refreshPublishedState(std::optional<AnalysisOwner> preferredOwner = std::nullopt);

    // Direct state access. A change for an owner that has no state does
    // nothing; callers follow it with scheduleRefresh().
    const QMap<AnalysisOwner, OwnerState> &ownerStates() const { return m_ownerStates; }
    std::optional<OwnerState> ownerState(AnalysisOwner owner) const;
    void changeOwnerState(AnalysisOwner owner, const std::function<void(OwnerState &)> &change);

    // The cancellation of the owner's current pipeline (a step's handler asks
    // it when it starts); none when the owner runs no pipeline.
    CancellationToken pipelineToken(AnalysisOwner owner) const;
    // Returns once the owner's current pipeline has run its last step or
    // stopped after a cancellation; at once when it holds none.
    QCoro::Task<> waitForPipeline(AnalysisOwner owner) const;
    // Whether the owner holds a pipeline task (running or finished).
    bool hasAnalysisTask(AnalysisOwner owner) const { return m_analysisTasks.contains(owner); }
    bool hasPendingRefresh() const;

    // Published state.
    bool isAnalyzing() const { return m_isAnalyzing; }
    std::optional<AnalysisOwner> displayOwner() const { return m_displayOwner; }
    QString currentTask() const { return m_currentTask; }
    double progress() const { return m_progress; }
    int progressPercent() const { return int(m_progress * 100); }

signals:
    // Emitted on every assignment, also when the value stays the same.
    void isAnalyzingChanged();
    void displayOwnerChanged();
    void currentTaskChanged();
    void progressChanged();

private:
    struct PipelineTask {
        CancellationToken token;
        QFuture<void> finished;
    };

    QCoro::Task<> runSteps(AnalysisOwner owner, QList<PipelineStep> steps, CancellationToken token,
                           quint64 generation, QFutureInterface<void> finished);
    void changePipelineState(AnalysisOwner owner, quint64 generation,
                             const std::function<void(OwnerState &)> &change);
    // The gate of the owner's progress reports (see the class comment).
    Throttler &progressGate(AnalysisOwner owner);
    void cancelPendingRefresh();
    void cancelTaskAndFlag(AnalysisOwner owner);

    void setPublishedAnalyzing(bool value);
    void setPublishedDisplayOwner(std::optional<AnalysisOwner> value);
    void setPublishedCurrentTask(const QString &value);
    void setPublishedProgress(double value);

    Clock &m_clock;
    QMap<AnalysisOwner, OwnerState> m_ownerStates;
    QMap<AnalysisOwner, PipelineTask> m_analysisTasks;
    // Raised each time runPipeline replaces an owner's state; a pipeline only
    // writes the state of its own generation (see runSteps).
    QMap<AnalysisOwner, quint64> m_stateGenerations;
    quint64 m_nextGeneration = 1;

    bool m_isAnalyzing = false;
    std::optional<AnalysisOwner> m_displayOwner;
    QString m_currentTask;
    double m_progress = 0;

    // The published fields' throttle, with at most one deferred refresh,
    // and the owner that refresh prefers.
    std::unique_ptr<Throttler> m_refresh;
    std::optional<AnalysisOwner> m_refreshOwner;
    // When each owner's last progress report was applied.
    std::map<AnalysisOwner, std::unique_ptr<Throttler>> m_progressGates;
};

} // namespace rc
