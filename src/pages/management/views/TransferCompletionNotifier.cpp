#include "pages/management/views/TransferCompletionNotifier.h"

#include "pages/management/views/Page3ViewRules.h"
#include "platform/DesktopNotifications.h"

#include <QGuiApplication>

namespace rc {

QString TransferCompletionNotifier::summaryText(const TransferResultData &result)
{
    return page3::notificationBody(result);
}

bool TransferCompletionNotifier::isApplicationActive()
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void TransferCompletionNotifier::notify(const TransferResultData &result,
                                        const platform::DesktopNotifications &notifications)
{
    // The texts are captured as plain values; the answer may come later.
    const QString title = result.title.text();
    const QString body = summaryText(result);
    const platform::DesktopNotifications *service = &notifications;
    notifications.ensureAuthorization([service, title, body](bool granted) { service->post(granted, title, body); });
}

} // namespace rc
