#pragma once

#include "core/Continuation.h"

#include <QFuture>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace rc {

// Pool work in the usage state follows one shape:
//
//     QFuture<R> running = QtConcurrent::run(work);
//     R result = co_await running;
//     co_await nextTurn();
//
// The future is held in a local (GCC 12 ends a temporary awaited in place
// before its result is read, and a coroutine taking the work's closure by
// value corrupts it), and nextTurn() resumes the caller in a later turn of
// its event loop: a future that was done before the caller looked would
// otherwise apply its result inside the call that started it, under a
// caller that has just changed the state.
inline auto nextTurn()
{
    return suspendUntilResumed([](Continuation continuation) { continuation.resume(); });
}

} // namespace rc
