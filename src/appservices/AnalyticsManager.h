#pragma once

#include "appservices/AnalyticsEvent.h"
#include "appservices/AppVersionInfo.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace rc {

class AnalyticsClient;
class AppPreferences;

// The one place where usage events leave the application. Drops every event
// while the analyticsEnabled preference is off, adds "app_version" and
// "build_number" to every event and hands it to the client. Main thread only.
//
// Events carry no file paths or names: of the caller's parameters only
// numbers, Booleans and texts that are lower-case tokens (letters, digits and
// "_", at most 64 characters, such as "quick_scan" or "page2") are sent; any
// other parameter is left out of the event.
class AnalyticsManager : public QObject
{
    Q_OBJECT

public:
    // `preferences` and `client` must outlive the manager. Every later change
    // of analyticsEnabled switches the client's collection to match.
    AnalyticsManager(AppPreferences &preferences, AnalyticsClient &client, const AppVersionInfo &version,
                     QObject *parent = nullptr);
    ~AnalyticsManager() override;
    Q_DISABLE_COPY_MOVE(AnalyticsManager)

    // The process's manager: AppPreferences::shared() and an
    // HttpAnalyticsClient on appSettings(). Created on first use, kept.
    static AnalyticsManager &shared();

    // "unknown" when the build states none.
    const QString &appVersion() const { return m_appVersion; }
    const QString &buildNumber() const { return m_buildNumber; }

    // Primary instance, once launch has finished: configures the client and
    // switches its collection to the current analyticsEnabled.
    void configureClientAtLaunch();

    void logEvent(AnalyticsEvent event, const QVariantMap &parameters = {});

private:
    AppPreferences &m_preferences;
    AnalyticsClient &m_client;
    QString m_appVersion;
    QString m_buildNumber;
};

} // namespace rc
