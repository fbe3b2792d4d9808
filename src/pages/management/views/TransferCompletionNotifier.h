#pragma once

#include "model/TransferResultData.h"

#include <QString>

namespace rc {

namespace platform {
class DesktopNotifications;
}

// The notice posted when a page 3 run ends while the application is not the
// active one: the result's title and a one-line summary.
class TransferCompletionNotifier
{
public:
    // "N files · size · destination"; the size only from one byte on.
    static QString summaryText(const TransferResultData &result);
    // Whether the application is the active one (QGuiApplication's state).
    static bool isApplicationActive();
    // Asks the service, then posts when it answered.
    static void notify(const TransferResultData &result, const platform::DesktopNotifications &notifications);
};

} // namespace rc
