#include "platform/FirstFrameGate.h"

#include <QList>
#include <QMutex>
#include <QPromise>

#include <memory>

namespace rc::platform {
namespace {

struct GateState {
    QMutex mutex;
    bool held = false;
    QList<std::function<void()>> waiting;
};

GateState &gate()
{
    static GateState state;
    return state;
}

} // namespace

void FirstFrameGate::hold()
{
    QMutexLocker lock(&gate().mutex);
    gate().held = true;
}

void FirstFrameGate::open()
{
    QList<std::function<void()>> waiting;
    {
        QMutexLocker lock(&gate().mutex);
        gate().held = false;
        waiting.swap(gate().waiting);
    }
    for (const std::function<void()> &work : std::as_const(waiting))
        work();
}

bool FirstFrameGate::isHeld()
{
    QMutexLocker lock(&gate().mutex);
    return gate().held;
}

void FirstFrameGate::afterFirstFrame(std::function<void()> work)
{
    {
        QMutexLocker lock(&gate().mutex);
        if (gate().held) {
            gate().waiting.append(std::move(work));
            return;
        }
    }
    work();
}

QFuture<void> FirstFrameGate::opened()
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    afterFirstFrame([promise] { promise->finish(); });
    return future;
}

} // namespace rc::platform
