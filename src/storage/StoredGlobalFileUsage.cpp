#include "storage/StoredGlobalFileUsage.h"

#include <QJsonArray>

namespace rc {

QJsonValue StoredGlobalFileUsage::toJson() const
{
    QJsonArray paths;
    for (const QString &path : usedFilePaths)
        paths.append(path);
    return json::ObjectWriter()
        .put("version", version)
        .put("libraryCount", libraryCount)
        .put("mediaFolderCount", mediaFolderCount)
        .put("totalFileCount", totalFileCount)
        .putRaw(QStringLiteral("usedFilePaths"), paths)
        .put("cachedFolderStatus", cachedFolderStatus)
        .put("cachedAt", storedAt);
}

json::Decoded<StoredGlobalFileUsage> StoredGlobalFileUsage::fromJson(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    StoredGlobalFileUsage usage;
    // The version comes first: an older snapshot is refused before anything
    // else of it is read.
    usage.version = r.withDefault<qint64>("version", 1);
    if (r.ok() && usage.version < currentVersion)
        r.fail(json::corrupted(path, QStringLiteral("저장소 버전 불일치: %1 < %2").arg(usage.version).arg(currentVersion)));
    usage.libraryCount = r.required<qint64>("libraryCount");
    usage.mediaFolderCount = r.required<qint64>("mediaFolderCount");
    usage.totalFileCount = r.required<qint64>("totalFileCount");
    const QList<QString> paths = r.required<QList<QString>>("usedFilePaths");
    usage.usedFilePaths = QSet<QString>(paths.cbegin(), paths.cend());
    usage.cachedFolderStatus = r.withDefault<QHash<QString, bool>>("cachedFolderStatus", {});
    usage.storedAt = r.required<QDateTime>("cachedAt");
    return r.finish(std::move(usage));
}

} // namespace rc
