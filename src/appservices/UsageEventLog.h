#pragma once

#include "appservices/AnalyticsEvent.h"

#include <QVariantMap>

#include <functional>

namespace rc {

// Where a model's usage events go: the function the wiring hands in, or
// nowhere when it handed in none (tests, a model built without it).
class UsageEventLog
{
public:
    using Function = std::function<void(AnalyticsEvent, QVariantMap)>;

    UsageEventLog() = default;
    UsageEventLog(Function log) : m_log(std::move(log)) {}

    void operator()(AnalyticsEvent event, QVariantMap parameters = {}) const
    {
        if (m_log)
            m_log(event, std::move(parameters));
    }

private:
    Function m_log;
};

} // namespace rc
