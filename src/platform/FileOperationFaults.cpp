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

} // namespace

int injectedFault(FileOperation operation)
{
    if (!g_installed.load(std::memory_order_acquire))
        return 0;
    FaultInjector current;
    {
        QMutexLocker lock(&injectorLock());
        current = injector();
    }
    return current ? current(operation) : 0;
}

void setFaultInjectorForTesting(FaultInjector next)
{
    QMutexLocker lock(&injectorLock());
    g_installed.store(bool(next), std::memory_order_release);
    injector() = std::move(next);
}

} // namespace rc::platform
