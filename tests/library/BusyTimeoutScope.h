#pragma once

#include "library/FCPEventDatabase.h"

#include <chrono>

namespace rc::test {

// Shortens how long event database reads wait for a lock, so that a locked
// database fails quickly; the timeout before it comes back at the end.
class BusyTimeoutScope
{
public:
    explicit BusyTimeoutScope(std::chrono::milliseconds timeout = std::chrono::milliseconds(20))
        : m_saved(FCPMissingReferenceParser::busyTimeout())
    {
        FCPMissingReferenceParser::setBusyTimeout(timeout);
    }
    ~BusyTimeoutScope() { FCPMissingReferenceParser::setBusyTimeout(m_saved); }
    BusyTimeoutScope(const BusyTimeoutScope &) = delete;
    BusyTimeoutScope &operator=(const BusyTimeoutScope &) = delete;

private:
    std::chrono::milliseconds m_saved;
};

} // namespace rc::test
