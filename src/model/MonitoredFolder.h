#pragma once

#include "core/JsonDecoded.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// A folder the user registered on page 1 to find editor libraries in.
// Identified and compared by `id` alone. Only `id`, `bookmarkData`, `addedAt`,
// `isOffline` and the two last-known fields are stored; a folder read back
// starts expanded, unresolved and accessible until its bookmark resolves.
struct MonitoredFolder {
    QUuid id;
    QByteArray bookmarkData;
    QDateTime addedAt;
    bool isExpanded = true;
    std::optional<QString> resolvedURL; // absolute path; run-time only
    bool isAccessible = true;
    bool isOffline = false;
    std::optional<QString> lastKnownVolumeName;
    std::optional<QString> lastKnownPath;

    QString displayName() const;
    QString displayPath() const;

    bool operator==(const MonitoredFolder &other) const { return id == other.id; }

    QJsonValue toJson() const;
    static json::Decoded<MonitoredFolder> fromJson(const QJsonValue &value, const QString &path);
};

inline size_t qHash(const MonitoredFolder &folder, size_t seed = 0) noexcept { return ::qHash(folder.id, seed); }

} // namespace rc
