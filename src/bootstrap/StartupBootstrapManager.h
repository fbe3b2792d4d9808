#pragma once

#include "bootstrap/StartupBootstrapActor.h"
#include "bootstrap/StartupBootstrapPhase.h"
#include "core/CancellationToken.h"
#include "core/Clock.h"
#include "core/StartupReadiness.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace rc {

class P2RestartProfiler;
class StartupRestoreServices;

// The one controller of the start-up restore: starts one run of the actor,
// races it against 180 s, verifies afterwards that the monitored folders and
// the media folders really came back, and publishes what the restore screen
// shows. Main thread; its run and the race's two tasks run there too.
//
// Published state (a getter and a ...Changed signal each): phase, progress,
// message, detailLines; isMainUIReady and allowsDestructiveActions follow the
// phase and have their own signals, emitted when their value flips.
//
// Reports carry their run's id (RestoreReporter): only the current run's are
// applied. A run stays current after its timeout (its late reports still
// move the bar of the failed screen) until cancel() or the next run.
class StartupBootstrapManager : public QObject, public StartupReadinessView
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kBootstrapTimeout{180000};
    static constexpr int kMaxDetailLines = 120;
    static constexpr const char *kParallelBootstrapFlagKey = "BOOTSTRAP_PARALLEL_V2";

    struct Services {
        StartupRestoreServices &restore;
        Clock &clock;
        P2RestartProfiler &profiler;
        // Whether this copy hands over to another (empty: it does not), where
        // the restore's duration goes (empty: nowhere) and the start-up
        // switch (empty: the environment's). shared() gives the process's
        // flag and its usage log.
        std::function<bool()> isSecondaryInstance;
        std::function<void(qint64 durationMs)> reportBootstrapCompleted;
        std::function<bool()> parallelSwitch;
        std::chrono::milliseconds bootstrapTimeout = kBootstrapTimeout;
        std::chrono::milliseconds preloadTimeout = StoragePreloads::kPreloadTaskTimeout;
    };

    // Wired to the shared services; installs itself as the readiness view.
    static StartupBootstrapManager &shared();

    explicit StartupBootstrapManager(Services services, QObject *parent = nullptr);
    ~StartupBootstrapManager() override;
    Q_DISABLE_COPY_MOVE(StartupBootstrapManager)

    // ---- published state ----
    StartupBootstrapPhase phase() const { return m_phase; }
    double progress() const { return m_progress; }
    QString message() const { return m_message; }
    QStringList detailLines() const { return m_detailLines; }
    // The message while failed, else nothing.
    std::optional<QString> failureMessage() const;
    // partiallyReady or ready: the pages may show and sync restored data.
    bool isMainUIReady() const override;
    // ready only: the usage state is restored, so "unused" can be trusted.
    bool allowsDestructiveActions() const override;

    // ---- control ----
    void startIfNeeded();
    void cancel();
    void retryAfterFailure();
    bool isParallelBootstrapEnabled() const;
    // The process's switch: the environment, then the stored preference.
    static bool readParallelBootstrapSwitch();
    bool verifyRestore() const;
    // A run handle exists exactly while a run waits for its outcome.
    bool hasRunInProgress() const { return m_run.has_value(); }

    // ---- what the run reports ----
    void appendDetailLine(const QString &line);
    // Ignored unless `runId` is the current run.
    void applyProgress(quint64 runId, double progress, const QString &message,
                       const std::optional<QString> &detail, bool markPartiallyReady);
    quint64 currentRunId() const { return m_currentRunId; }

    StartupBootstrapActor &bootstrapActor() { return m_actor; }

signals:
    void phaseChanged();
    void progressChanged();
    void messageChanged();
    void detailLinesChanged();
    void isMainUIReadyChanged();
    void allowsDestructiveActionsChanged();

private:
    struct Run {
        quint64 id = 0;
        CancellationToken token;
    };

    void beginFullBootstrap();
    static QCoro::Task<> runTask(QPointer<StartupBootstrapManager> self, quint64 runId, CancellationToken token,
                                 qint64 startMs);
    QCoro::Task<bool> runBootstrapWithTimeout(quint64 runId, std::shared_ptr<RestoreGate> outcome);
    void finishRun(quint64 runId, bool restoreFinishedFirst, qint64 startMs);

    void setPhase(StartupBootstrapPhase phase);
    void setProgress(double progress);
    void setMessage(const QString &message);
    void clearDetailLines();

    Services m_services;
    StartupBootstrapActor m_actor;

    StartupBootstrapPhase m_phase = StartupBootstrapPhase::idle;
    double m_progress = 0;
    QString m_message;
    QStringList m_detailLines;

    std::optional<Run> m_run;
    quint64 m_currentRunId = 0; // 0: no run's reports are applied
    quint64 m_lastRunId = 0;
};

// The start-up switch: the environment variable (trimmed, lower-cased: "0",
// "false" and "off" turn the parallel restore off, anything else on, the
// empty text too) wins over the stored preference, which wins over the
// default, on.
bool parallelBootstrapEnabled(const std::optional<QString> &environmentValue,
                              const std::optional<QVariant> &storedValue);

} // namespace rc
