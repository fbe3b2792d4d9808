#include "repositories/MainThreadCheck.h"

#include <QCoreApplication>
#include <QThread>

namespace rc {

void assertOnMainThread(const char *what)
{
    Q_ASSERT_X(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread(),
               what, "released off the main thread");
    Q_UNUSED(what);
}

} // namespace rc
