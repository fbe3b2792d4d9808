#include "bootstrap/BootstrapLimiter.h"

namespace rc {

QCoro::Task<> BootstrapLimiter::acquire()
{
    // No token: a wait is never abandoned, so every acquire ends holding a
    // permit and its caller always releases one.
    const CancellationToken never = CancellationToken::none();
    const bool granted = co_await m_semaphore.wait(never);
    Q_UNUSED(granted);
}

} // namespace rc
