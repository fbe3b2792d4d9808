#include "platform/FileOperationFaults.h"

#include <QMutex>

#include <atomic>

namespace rc::platform {
namespace {

QMutex &injectorLock()
{
    static QMutex lock;
    return lock;
}

FaultInjector &injector()
{
    static FaultInjector installed;
    return installed;
}

// Lets the copy loop skip the lock entirely in the process's normal life.
std::atomic<bool> g_installed{false};

thread_local FaultPoint t_point;

} // namespace

int injectedFault(FileOperation operation) { return injectedFault(operation, FaultStep::other, QString()); }

int injectedFault(FileOperation operation, FaultStep step, const QString &path)
{
    if (!g_installed.load(std::memory_order_acquire))
        return 0;
    FaultInjector current;
    {
        QMutexLocker lock(&injectorLock());
        current = injector();
    }
    if (!current)
        return 0;
    t_point = FaultPoint{operation, step, path};
    const int answer = current(operation);
    t_point = FaultPoint{};
    return answer;
}

const FaultPoint &currentFaultPoint() { return t_point; }

void setFaultInjectorForTesting(FaultInjector next)
{
    QMutexLocker lock(&injectorLock());
    g_installed.store(bool(next), std::memory_order_release);
    injector() = std::move(next);
}

} // namespace rc::platform
