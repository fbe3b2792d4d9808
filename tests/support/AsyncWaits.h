#pragma once

#include <QSignalSpy>

#include <qcoro/qcorotask.h>

#include <utility>

namespace rc::test {

// The task's result, the event loop running until it is there.
template<typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Waits for the spy's count to reach `count`: work that finished before the
// wait began has already emitted its marker. Gives up after 10 s without a
// signal (the work on a loaded machine).
inline bool reached(QSignalSpy &spy, int count)
{
    while (spy.size() < count) {
        if (!spy.wait(10000))
            return false;
    }
    return true;
}

} // namespace rc::test
