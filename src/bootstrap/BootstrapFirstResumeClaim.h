#pragma once

#include <QMutex>

namespace rc {

// Decides which of two racing tasks (the work and its timer) may resume the
// one waiting caller: the first to claim wins, the other does nothing. The
// test and the set are one step under the lock, so a finish and a timeout at
// the same moment still resume the caller once.
class BootstrapFirstResumeClaim
{
public:
    bool tryClaim()
    {
        QMutexLocker lock(&m_lock);
        if (m_taken)
            return false;
        m_taken = true;
        return true;
    }

private:
    QMutex m_lock;
    bool m_taken = false;
};

} // namespace rc
