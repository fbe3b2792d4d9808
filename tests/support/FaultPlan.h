#pragma once

#include "platform/FileOperationFaults.h"

#include <QMutex>

#include <functional>
#include <optional>

namespace rc::test {

// Makes the Nth step (counted from 1) of one kind of file operation fail
// with `code`, or, with no kind, the Nth step of any kind. Counts every step
// asked while it lives, so a run without the failure tells how many steps an
// operation has (the length of its "fail at step N" table).
//
//   FaultPlan plan(platform::FileOperation::copy, 3);   // the third copy step fails
class FaultPlan
{
public:
    explicit FaultPlan(std::optional<platform::FileOperation> kind = std::nullopt, int failAt = 0, int code = 5 /*EIO*/)
        : m_kind(kind), m_failAt(failAt), m_code(code)
    {
        platform::setFaultInjectorForTesting([this](platform::FileOperation operation) { return answer(operation); });
    }
    ~FaultPlan() { platform::setFaultInjectorForTesting({}); }

    // Two fake volumes: every rename answers EXDEV (and is not counted), so
    // moves take their copy-and-remove way.
    void setRenamesCrossVolumes(bool on)
    {
        QMutexLocker lock(&m_mutex);
        m_crossVolumes = on;
    }

    // Asked first at every step of any kind, on the asking thread, with the
    // step's kind, name and path (platform::currentFaultPoint()); a non-zero
    // answer fails that step. It may block, to hold one step until another
    // thread reaches its own (no lock of the plan is held meanwhile).
    void setHook(std::function<int(const platform::FaultPoint &point)> hook)
    {
        QMutexLocker lock(&m_mutex);
        m_hook = std::move(hook);
    }
    FaultPlan(const FaultPlan &) = delete;
    FaultPlan &operator=(const FaultPlan &) = delete;

    // Steps of the counted kind asked so far.
    int steps() const
    {
        QMutexLocker lock(&m_mutex);
        return m_steps;
    }
    bool fired() const
    {
        QMutexLocker lock(&m_mutex);
        return m_fired;
    }

private:
    int answer(platform::FileOperation operation)
    {
        std::function<int(const platform::FaultPoint &)> hook;
        {
            QMutexLocker lock(&m_mutex);
            hook = m_hook;
        }
        if (hook) {
            if (const int code = hook(platform::currentFaultPoint())) {
                QMutexLocker lock(&m_mutex);
                m_fired = true;
                return code;
            }
        }
        QMutexLocker lock(&m_mutex);
        if (m_crossVolumes && operation == platform::FileOperation::rename)
            return 18; // EXDEV
        if (m_kind && *m_kind != operation)
            return 0;
        ++m_steps;
        if (m_steps == m_failAt) {
            m_fired = true;
            return m_code;
        }
        return 0;
    }

    std::optional<platform::FileOperation> m_kind;
    int m_failAt;
    int m_code;
    mutable QMutex m_mutex;
    int m_steps = 0;
    bool m_fired = false;
    bool m_crossVolumes = false;
    std::function<int(const platform::FaultPoint &)> m_hook;
};

} // namespace rc::test
