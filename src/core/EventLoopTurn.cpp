#include "core/EventLoopTurn.h"

namespace rc {

QCoro::Task<> eventLoopTurn()
{
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await TimerTimeout(turn);
}

} // namespace rc
