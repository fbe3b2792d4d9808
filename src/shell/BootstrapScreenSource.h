#pragma once

#include "shell/StartupScreenSource.h"

#include <QPointer>

namespace rc {

class StartupBootstrapManager;

// The start-up bootstrap as the main window sees it: its phase, progress,
// message and detail lines, whether a run is attached, and its three controls.
// The manager ends a run only after it has published the run's outcome, so
// the run's presence is published once more after each phase change, when the
// manager has let go of the run (the retry button then becomes usable).
class BootstrapScreenSource final : public StartupScreenSource
{
    Q_OBJECT

public:
    explicit BootstrapScreenSource(StartupBootstrapManager &manager, QObject *parent = nullptr);

    Phase phase() const override;
    double progress() const override;
    QString message() const override;
    QStringList detailLines() const override;
    bool hasBootstrapTask() const override;

    void startIfNeeded() override;
    void retryAfterFailure() override;
    void cancel() override;

private:
    QPointer<StartupBootstrapManager> m_manager;
};

} // namespace rc
