#pragma once

#include "core/AsyncSemaphore.h"

namespace rc {

// Gives a held permit back when the scope ends, on every co_return path.
class PermitRelease
{
public:
    explicit PermitRelease(AsyncSemaphore &semaphore) : m_semaphore(semaphore) {}
    ~PermitRelease() { m_semaphore.signal(); }
    PermitRelease(const PermitRelease &) = delete;
    PermitRelease &operator=(const PermitRelease &) = delete;

private:
    AsyncSemaphore &m_semaphore;
};

} // namespace rc
