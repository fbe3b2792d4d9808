#pragma once

#include <QString>
#include <QVariantMap>

namespace rc {

// The usage-analytics reporting client: the three calls the application makes
// of it, all on the main thread. AnalyticsManager is its only caller.
class AnalyticsClient
{
public:
    virtual ~AnalyticsClient() = default;

    // Once, when the primary instance has finished launching.
    virtual void configure() = 0;
    // At launch and on every change of the analyticsEnabled preference.
    virtual void setCollectionEnabled(bool enabled) = 0;
    // One named event with its parameters (texts, numbers, Booleans).
    virtual void logEvent(const QString &name, const QVariantMap &parameters) = 0;
};

} // namespace rc
