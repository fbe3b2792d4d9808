#pragma once

#include "core/JsonDecoded.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace rc {

// The version feed: one JSON object naming the latest version and the page
// that describes it, {"version": "1.4.0", "url": "https://.../1.4.0"}.
// The feed only tells; the application downloads and runs nothing.
struct UpdateFeed {
    QString version;
    QString url;

    QJsonValue toJson() const;
    static json::Decoded<UpdateFeed> fromJson(const QJsonValue &value, const QString &path);
};

// What one check found.
struct UpdateCheckResult {
    enum class Outcome { updateAvailable, upToDate, failed };
    Outcome outcome = Outcome::failed;
    QString latestVersion; // the feed's version, when it was read
    QUrl pageUrl;          // updateAvailable: the page to open (http or https only)
    QString failure;       // failed: why, for the log and the alert
    bool userInitiated = false;
};

// Reads a feed body against the running version. A newer version needs a
// page URL that is an absolute http or https URL, so that the link the user
// is offered can never open a local file or start another program. Versions
// are dotted numbers ("1.10.0" is newer than "1.9.2"); a feed version with
// anything else, or a body that is not such an object, is a failed check.
UpdateCheckResult evaluateUpdateFeed(const QByteArray &body, const QString &currentVersion);

} // namespace rc
