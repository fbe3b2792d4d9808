#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace rc {

// What the main window observes of the start-up restore: the members carry
// the names of the start-up bootstrap manager's published state, so the
// manager (or an adapter over it) serves as the source as it is. The phase's
// cases are the manager's, in its order. Main thread only.
class StartupScreenSource : public QObject
{
    Q_OBJECT

public:
    enum class Phase { idle, loading, partiallyReady, ready, failed };
    Q_ENUM(Phase)

    using QObject::QObject;

    virtual Phase phase() const = 0;
    // A fraction from 0 to 1.
    virtual double progress() const = 0;
    // The current step's text, shown as written.
    virtual QString message() const = 0;
    virtual QStringList detailLines() const = 0;
    // Whether a restore run is in progress (the retry button stays off).
    virtual bool hasBootstrapTask() const = 0;
    // The message while the phase is `failed`, otherwise nothing.
    std::optional<QString> failureMessage() const
    {
        return phase() == Phase::failed ? std::optional<QString>(message()) : std::nullopt;
    }

    // Starts the restore unless one ran or runs; safe to call repeatedly.
    virtual void startIfNeeded() = 0;
    // After a failure only: resets and starts again.
    virtual void retryAfterFailure() = 0;
    // Stops waiting for a running restore and returns to `idle`.
    virtual void cancel() = 0;

    static QString phaseName(Phase phase);

signals:
    void phaseChanged(rc::StartupScreenSource::Phase phase);
    // Any of progress, message, detail lines or the run's presence changed.
    void stateChanged();
};

} // namespace rc
