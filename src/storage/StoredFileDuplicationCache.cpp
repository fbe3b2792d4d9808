#include "storage/StoredFileDuplicationCache.h"

#include "core/Log.h"

namespace rc {

QJsonValue StoredFileDuplicationCache::toJson() const
{
    return json::ObjectWriter().put("version", version).put("duplications", duplications).put("storedAt", storedAt);
}

json::Decoded<StoredFileDuplicationCache>
StoredFileDuplicationCache::fromJson(const QJsonValue &value, const QString &path,
                                     QList<std::pair<QString, json::DecodeError>> *skipped)
{
    json::ObjectReader r(value, path);
    StoredFileDuplicationCache cache;
    cache.version = r.required<qint64>("version");
    const QString entriesPath = json::joinPath(path, QStringLiteral("duplications"));
    const QJsonValue entries = r.object().value(QLatin1StringView("duplications"));
    if (r.ok()) {
        if (entries.isUndefined() || entries.isNull())
            r.fail(json::missingKey(entriesPath));
        else if (!entries.isObject())
            r.fail(json::typeMismatch(entriesPath, QStringLiteral("object")));
    }
    cache.storedAt = r.required<QDateTime>("storedAt");
    if (!r.ok())
        return std::unexpected(r.error());

    const QJsonObject object = entries.toObject();
    cache.duplications.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto info = FileDuplicationInfo::fromJson(it.value(), json::joinPath(entriesPath, it.key()));
        if (info) {
            cache.duplications.insert(it.key(), std::move(*info));
            continue;
        }
        logLine(QStringLiteral("⚠️ [FileDuplicationCache] 읽을 수 없는 기록 건너뜀: %1 (%2)")
                    .arg(it.key(), info.error().toString()));
        if (skipped)
            skipped->append({it.key(), info.error()});
    }
    return cache;
}

} // namespace rc
