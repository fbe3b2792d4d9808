#include "storage/StoredFileDuplicationCache.h"

#include "core/JsonMembers.h"
#include "core/Log.h"

namespace rc {
namespace {

using Cache = StoredFileDuplicationCache;
constexpr auto kMembers = json::members<Cache>(json::required("version", &Cache::version),
                                               json::required("duplications", &Cache::duplications).entryByEntry(),
                                               json::required("storedAt", &Cache::storedAt));

} // namespace

QJsonValue StoredFileDuplicationCache::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<StoredFileDuplicationCache>
StoredFileDuplicationCache::fromJson(const QJsonValue &value, const QString &path,
                                     QList<std::pair<QString, json::DecodeError>> *skipped)
{
    QList<json::SkippedEntry> entries;
    auto cache = json::fromJsonEachEntry<kMembers>(value, path, entries);
    for (const json::SkippedEntry &entry : std::as_const(entries)) {
        logLine(QStringLiteral("⚠️ [FileDuplicationCache] 읽을 수 없는 기록 건너뜀: %1 (%2)")
                    .arg(entry.key, entry.error.toString()));
        if (skipped)
            skipped->append({entry.key, entry.error});
    }
    return cache;
}

} // namespace rc
