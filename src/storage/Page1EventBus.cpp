#include "storage/Page1EventBus.h"

namespace rc {

Page1EventBus &Page1EventBus::shared()
{
    static Page1EventBus bus;
    return bus;
}

Page1EventBus::Page1EventBus(QObject *parent) : QObject(parent) {}

} // namespace rc
