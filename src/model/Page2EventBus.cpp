#include "model/Page2EventBus.h"

namespace rc {

Page2EventBus &Page2EventBus::shared()
{
    static Page2EventBus bus;
    return bus;
}

} // namespace rc
