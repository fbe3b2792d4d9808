#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <type_traits>
#include <utility>

namespace rc::platform {

// Calls `handler` from `context`'s event loop once `future` has finished,
// with its result (none for a QFuture<void>); never when the future was
// cancelled, nor once `context` is gone. Call it on `context`'s thread.
//
// In place of QFuture::then(context, ...): that one posts to the context from
// the thread that finishes the future, which races with the context's
// destruction on its own thread and can leave an event queued for a
// destroyed object. Here the watcher, a child of the context, is told through
// the future's own locked call-outs and is disconnected when it goes.
template<typename T, typename Handler>
void whenFinished(const QFuture<T> &future, QObject *context, Handler handler)
{
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, handler = std::move(handler)]() mutable {
                         watcher->deleteLater();
                         if (watcher->isCanceled())
                             return;
                         if constexpr (std::is_void_v<T>)
                             handler();
                         else
                             handler(watcher->result());
                     });
    // Even a future that has finished already is reported from the event
    // loop, never inside this call.
    watcher->setFuture(future);
}

} // namespace rc::platform
