#include "appservices/AppCacheEvents.h"

namespace rc {

AppCacheEvents &AppCacheEvents::shared()
{
    static AppCacheEvents events;
    return events;
}

} // namespace rc
