#include "storage/StoredGlobalFileMetadataCache.h"

#include <algorithm>
#include <vector>

namespace rc {
namespace {

using Cache = StoredGlobalFileMetadataCache;

struct Envelope {
    qint64 version = 0;
    QDateTime storedAt;
    QJsonObject files;
};

json::Decoded<Envelope> readEnvelope(const QJsonValue &value, const QString &path)
{
    json::ObjectReader r(value, path);
    Envelope envelope;
    envelope.version = r.required<qint64>("version");
    const QString filesPath = json::joinPath(path, QStringLiteral("files"));
    const QJsonValue files = r.object().value(QLatin1StringView("files"));
    if (r.ok()) {
        if (files.isUndefined() || files.isNull())
            r.fail(json::missingKey(filesPath));
        else if (!files.isObject())
            r.fail(json::typeMismatch(filesPath, QStringLiteral("object")));
        else
            envelope.files = files.toObject();
    }
    envelope.storedAt = r.required<QDateTime>("storedAt");
    return r.finish(std::move(envelope));
}

// Decodes one member of "files" into `out`, or lists it as skipped.
bool decodeMember(const QString &key, const QJsonValue &value, const QString &filesPath, Cache &out,
                  Cache::DecodeReport &report)
{
    auto record = StoredFileMetadata::fromJson(value, json::joinPath(filesPath, key));
    if (!record) {
        report.skipped.append({key, record.error()});
        return false;
    }
    out.files.insert(key, std::move(*record));
    return true;
}

json::Decoded<Cache> decode(const QJsonValue &value, const QString &path, qsizetype keepNewest,
                            Cache::DecodeReport *reportOut)
{
    auto envelope = readEnvelope(value, path);
    if (!envelope)
        return std::unexpected(envelope.error());
    Cache::DecodeReport local;
    Cache::DecodeReport &report = reportOut ? *reportOut : local;
    report = {};
    Cache out;
    out.version = envelope->version;
    out.storedAt = envelope->storedAt;
    const QJsonObject &files = envelope->files;
    const QString filesPath = json::joinPath(path, QStringLiteral("files"));

    if (keepNewest < 0 || files.size() <= keepNewest) {
        out.files.reserve(files.size());
        for (auto it = files.begin(); it != files.end(); ++it)
            if (decodeMember(it.key(), it.value(), filesPath, out, report))
                ++report.recordsInFile;
        return out;
    }

    // Rank by date first; a record whose date cannot be read cannot be ranked
    // and is skipped (its full decode names the fault).
    struct Candidate {
        qint64 msecs;
        QJsonObject::const_iterator it;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(size_t(files.size()));
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        const QJsonValue date = it.value().toObject().value(QLatin1StringView("modificationDate"));
        const auto parsed = date.isString() ? json::parseDateText(date.toString()) : std::nullopt;
        if (parsed)
            candidates.push_back({parsed->toMSecsSinceEpoch(), it});
        else
            decodeMember(it.key(), it.value(), filesPath, out, report);
    }
    report.recordsInFile = qsizetype(candidates.size());
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate &a, const Candidate &b) { return a.msecs > b.msecs; });
    out.files.reserve(keepNewest);
    // A ranked record that still fails gives its place to the next one.
    for (const Candidate &c : candidates) {
        if (out.files.size() >= keepNewest)
            break;
        if (!decodeMember(c.it.key(), c.it.value(), filesPath, out, report))
            --report.recordsInFile;
    }
    return out;
}

} // namespace

QJsonValue StoredGlobalFileMetadataCache::toJson() const
{
    return json::ObjectWriter().put("version", version).put("files", files).put("storedAt", storedAt);
}

json::Decoded<StoredGlobalFileMetadataCache> StoredGlobalFileMetadataCache::fromJson(const QJsonValue &value,
                                                                                     const QString &path,
                                                                                     DecodeReport *report)
{
    return decode(value, path, -1, report);
}

json::Decoded<StoredGlobalFileMetadataCache>
StoredGlobalFileMetadataCache::fromJsonKeepingNewest(const QJsonValue &value, const QString &path,
                                                     qsizetype keepNewest, DecodeReport *report)
{
    return decode(value, path, std::max<qsizetype>(keepNewest, 0), report);
}

std::expected<QByteArray, json::EncodeError> StoredGlobalFileMetadataCache::encodeFile() const
{
    const json::JSONEncoder &encoder = json::sharedJSONEncoder();
    QByteArray out;
    // Records of this cache run to a few hundred bytes each.
    out.reserve(64 + files.size() * 512);
    out += "{\"version\":";
    out += QByteArray::number(version);
    out += ",\"files\":{";
    bool first = true;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        auto key = encoder.encodeJson(QJsonValue(it.key()));
        auto record = encoder.encodeJson(it.value().toJson());
        if (!record)
            return std::unexpected(json::EncodeError{json::joinPath(QStringLiteral("files"), it.key()) +
                                                         (record.error().path.isEmpty() ? QString()
                                                                                        : u'.' + record.error().path),
                                                     record.error().detail});
        if (!first)
            out += ',';
        first = false;
        out += *key;
        out += ':';
        out += *record;
    }
    out += "},\"storedAt\":";
    out += *encoder.encodeJson(json::encodeValue(storedAt));
    out += '}';
    return out;
}

} // namespace rc
