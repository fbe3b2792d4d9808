#include "appservices/AnalyticsEvent.h"

namespace rc {

QString analyticsEventName(AnalyticsEvent event)
{
    return json::enumText(event);
}

} // namespace rc
