#pragma once

#include "FakeRestoreServices.h"
#include "bootstrap/StartupBootstrapManager.h"
#include "core/Localizable.h"
#include "storage/P2RestartProfiler.h"
#include "support/TestEnvironment.h"

#include <QStringList>

#include <memory>

namespace rc::test {

// A manager on fake services and a fake clock, with every published change
// recorded in order. Texts come from the Korean catalog, whose texts are
// the keys themselves.
struct BootstrapTestRun {
    TestEnvironment environment;
    FakeClock clock;
    FakeRestoreServices services{clock};
    P2RestartProfiler profiler{clock};
    QList<qint64> reportedDurations;
    bool secondary = false;
    std::optional<bool> parallel = true; // nothing: the real switch
    std::unique_ptr<StartupBootstrapManager> manager;

    QList<double> progressSeen;
    QStringList messagesSeen;
    QList<std::pair<QString, double>> reportsSeen; // (message, progress) as each message arrived
    QList<StartupBootstrapPhase> phasesSeen;

    explicit BootstrapTestRun(std::chrono::milliseconds bootstrapTimeout = StartupBootstrapManager::kBootstrapTimeout,
                              std::chrono::milliseconds preloadTimeout = StoragePreloads::kPreloadTaskTimeout)
    {
        setLocalizationLanguage(QLocale::Korean);
        StartupBootstrapManager::Services wiring{services, clock, profiler};
        wiring.isSecondaryInstance = [this] { return secondary; };
        wiring.reportBootstrapCompleted = [this](qint64 ms) { reportedDurations.append(ms); };
        wiring.parallelSwitch = [this] {
            if (parallel)
                return *parallel;
            return StartupBootstrapManager::readParallelBootstrapSwitch();
        };
        wiring.bootstrapTimeout = bootstrapTimeout;
        wiring.preloadTimeout = preloadTimeout;
        manager = std::make_unique<StartupBootstrapManager>(wiring);
        QObject::connect(manager.get(), &StartupBootstrapManager::progressChanged, manager.get(),
                         [this] { progressSeen.append(manager->progress()); });
        QObject::connect(manager.get(), &StartupBootstrapManager::messageChanged, manager.get(),
                         [this] {
                             messagesSeen.append(manager->message());
                             reportsSeen.append({manager->message(), manager->progress()});
                         });
        QObject::connect(manager.get(), &StartupBootstrapManager::phaseChanged, manager.get(),
                         [this] { phasesSeen.append(manager->phase()); });
    }
    // Lets every run, late preload and sleeping timer end before the fakes
    // go, so that no suspended task outlives what it points at.
    ~BootstrapTestRun()
    {
        services.releaseAll();
        test::runUntil(clock, [this] { return clock.pendingSleepers() == 0; }, std::chrono::hours(1),
                       std::chrono::seconds(1));
        setLocalizationLanguage(std::nullopt);
    }

    // Lines after the run's first one ("초기화 시작").
    QStringList linesAfterStart() const { return manager->detailLines().mid(1); }

    bool runUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::minutes(10))
    {
        return test::runUntil(clock, done, limit);
    }
    bool runToOutcome(std::chrono::milliseconds limit = std::chrono::minutes(10))
    {
        return runUntil([this] { return !manager->hasRunInProgress(); }, limit);
    }
};

} // namespace rc::test
