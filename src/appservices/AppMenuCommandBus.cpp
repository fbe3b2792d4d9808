#include "appservices/AppMenuCommandBus.h"

namespace rc {

AppMenuCommandBus &AppMenuCommandBus::shared()
{
    static AppMenuCommandBus *const instance = new AppMenuCommandBus;
    return *instance;
}

} // namespace rc
