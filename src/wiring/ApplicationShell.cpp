#include "wiring/ApplicationShell.h"

#include "appservices/AnalyticsManager.h"
#include "appservices/AppMenuCommandBus.h"
#include "appservices/AppPreferences.h"
#include "appservices/AppSettings.h"
#include "core/Log.h"
#include "platform/DesktopNotifications.h"
#include "shell/StartupScreenSource.h"
#include "wiring/ProcessMaintenanceTargets.h"

#include <QElapsedTimer>
#include <QPointer>

namespace rc {

ReelcaskApp::LaunchServices applicationLaunchServices()
{
    return {appSettings(),
            [] {
                QElapsedTimer elapsed;
                elapsed.start();
                AppPreferences::shared();
                AnalyticsManager::shared().configureClientAtLaunch();
                logLine(QStringLiteral("⏱️ [Startup] AnalyticsManager.configureClientAtLaunch: %1ms")
                            .arg(elapsed.elapsed()));
            },
            []() -> platform::DesktopNotifications & { return platform::DesktopNotifications::shared(); }};
}

ReelcaskApp::WindowServices applicationWindowServices(StartupScreenSource &bootstrap)
{
    setProcessBootstrapCancel([source = QPointer<StartupScreenSource>(&bootstrap)] {
        if (source)
            source->cancel();
    });
    return {AppPreferences::shared(), AnalyticsManager::shared(), processMaintenanceTargets(),
            AppMenuCommandBus::shared()};
}

} // namespace rc
