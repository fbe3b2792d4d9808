#include "storage/StoredFileDuplicationCache.h"

#include "core/JsonMembers.h"
#include "core/JsonStreamCodec.h"
#include "core/Log.h"
#include "storage/FileWindow.h"
#include "storage/ParallelMemberReader.h"
#include "storage/StreamedRecordMembers.h"

#include <QFile>

#include <algorithm>

namespace rc {
namespace {

using Cache = StoredFileDuplicationCache;
constexpr std::string_view kVersionKey = "version";
constexpr std::string_view kDuplicationsKey = "duplications";
constexpr std::string_view kStoredAtKey = "storedAt";
constexpr auto kMembers = json::members<Cache>(json::required(kVersionKey, &Cache::version),
                                               json::required(kDuplicationsKey, &Cache::duplications).entryByEntry(),
                                               json::required(kStoredAtKey, &Cache::storedAt));

QByteArray keyText(std::string_view key)
{
    return '"' + QByteArray(key.data(), qsizetype(key.size())) + "\":";
}

// Either form's file, record by record through one reused buffer.
template<typename File>
std::expected<void, json::EncodeError> writeWholeFile(const File &file, QIODevice &device, qsizetype bufferSize)
{
    // The members in the tree's (sorted) order, so that a small file reads
    // as the tree would have written it.
    static_assert(kDuplicationsKey < kStoredAtKey && kStoredAtKey < kVersionKey);
    static const QByteArray head = '{' + keyText(kDuplicationsKey) + '{';
    static const QByteArray storedAtHead = "}," + keyText(kStoredAtKey);
    static const QByteArray versionHead = ',' + keyText(kVersionKey);

    // One buffer, reused: only about one chunk of the text is held at a time.
    QByteArray buffer;
    buffer.reserve(bufferSize + 4096);
    json::StreamWriter writer(buffer);
    writer.append(head.constData(), head.size());
    static const QString path = QString::fromLatin1(kDuplicationsKey.data(), qsizetype(kDuplicationsKey.size()));
    const auto drain = [&]() -> std::expected<void, json::EncodeError> {
        return writer.size() < bufferSize ? std::expected<void, json::EncodeError>() : writeHeldText(writer, device);
    };
    const auto written = writeRecordMembers(writer, file.duplications, path, drain);
    if (!written)
        return written;
    writer.append(storedAtHead.constData(), storedAtHead.size());
    writer.writeDate(file.storedAt);
    writer.append(versionHead.constData(), versionHead.size());
    writer.writeInteger(file.version);
    writer.append('}');
    return writeHeldText(writer, device);
}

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

std::optional<StoredFileDuplicationCache> StoredFileDuplicationCache::readWhole(QByteArrayView text)
{
    json::PullReader in(text);
    StoredFileDuplicationCache cache;
    if (json::readJson<kMembers>(in, cache) && in.atEnd())
        return cache;
    return std::nullopt;
}

std::expected<void, json::EncodeError> StoredFileDuplicationCache::writeFile(QIODevice &device,
                                                                            qsizetype bufferSize) const
{
    return writeWholeFile(*this, device, bufferSize);
}

std::optional<CompactFileDuplicationCache> CompactFileDuplicationCache::readWhole(
    QByteArrayView text, const std::function<void(qsizetype)> &readUpTo)
{
    // The members read by hand, as the member list reads them (required,
    // any order, unknown ones skipped, a key put twice: the last one
    // counts), so that the records' progress through the text can be told.
    constexpr qsizetype kReportEvery = 4096;
    json::PullReader in(text);
    CompactFileDuplicationCache cache;
    bool hasVersion = false, hasRecords = false, hasStoredAt = false;
    bool first = true;
    QByteArrayView key;
    if (!in.beginObject())
        return std::nullopt;
    while (in.nextMember(first, key)) {
        if (key == QByteArrayView(kDuplicationsKey.data(), qsizetype(kDuplicationsKey.size()))) {
            if (!in.beginObject())
                return std::nullopt;
            QHash<QString, CompactDuplicationRecord> records;
            bool firstRecord = true;
            QByteArrayView recordKey;
            qsizetype count = 0;
            while (in.nextMember(firstRecord, recordKey)) {
                QString name = QString::fromUtf8(recordKey.data(), recordKey.size());
                CompactDuplicationRecord record;
                if (!CompactDuplicationRecord::readJson(in, record))
                    return std::nullopt;
                records.insert(std::move(name), std::move(record));
                if (readUpTo && ++count % kReportEvery == 0)
                    readUpTo(in.offset());
            }
            if (in.syntaxError())
                return std::nullopt;
            cache.duplications = std::move(records);
            hasRecords = true;
        } else if (key == QByteArrayView(kVersionKey.data(), qsizetype(kVersionKey.size()))) {
            if (!in.readInteger(cache.version))
                return std::nullopt;
            hasVersion = true;
        } else if (key == QByteArrayView(kStoredAtKey.data(), qsizetype(kStoredAtKey.size()))) {
            if (!json::StreamCodec<QDateTime>::read(in, cache.storedAt))
                return std::nullopt;
            hasStoredAt = true;
        } else {
            in.skipValue();
        }
    }
    if (in.syntaxError() || !in.atEnd() || !hasVersion || !hasRecords || !hasStoredAt)
        return std::nullopt;
    return cache;
}

namespace {

// What follows the records in the writer's form, `,"storedAt":...,"version":N}`
// (other members skipped, as readWhole skips them), read from the text after
// the records' closing brace. False for anything else.
bool readTail(QByteArrayView afterRecords, CompactFileDuplicationCache &cache)
{
    QByteArray object = afterRecords.toByteArray();
    if (!object.startsWith(','))
        return false;
    object[0] = '{';
    json::PullReader in(object);
    bool hasVersion = false, hasStoredAt = false;
    bool first = true;
    QByteArrayView key;
    if (!in.beginObject())
        return false;
    while (in.nextMember(first, key)) {
        if (key == QByteArrayView(kDuplicationsKey.data(), qsizetype(kDuplicationsKey.size()))) {
            return false; // the records twice: readWhole decides
        } else if (key == QByteArrayView(kVersionKey.data(), qsizetype(kVersionKey.size()))) {
            if (!in.readInteger(cache.version))
                return false;
            hasVersion = true;
        } else if (key == QByteArrayView(kStoredAtKey.data(), qsizetype(kStoredAtKey.size()))) {
            if (!json::StreamCodec<QDateTime>::read(in, cache.storedAt))
                return false;
            hasStoredAt = true;
        } else {
            in.skipValue();
        }
    }
    return !in.syntaxError() && in.atEnd() && hasVersion && hasStoredAt;
}

} // namespace

std::optional<CompactFileDuplicationCache> CompactFileDuplicationCache::readInParallel(const QString &path,
                                                                                      qint64 chunkSize)
{
    static const QByteArray head = '{' + keyText(kDuplicationsKey) + '{';
    static const QByteArray tailHead = "}," + keyText(kStoredAtKey);
    // The members after the records are small: their text is found from
    // the end. A record whose text happens to end in the same bytes makes
    // the records' object end in the wrong place; its framing then fails
    // and readWhole reads the file.
    constexpr qint64 kTailBytes = 4096;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    if (size < head.size() + tailHead.size() || file.read(head.size()) != head)
        return std::nullopt;
    const qint64 tailFrom = std::max<qint64>(head.size(), size - kTailBytes);
    if (!file.seek(tailFrom))
        return std::nullopt;
    const QByteArray tail = file.read(size - tailFrom);
    const qsizetype at = tail.lastIndexOf(tailHead);
    if (tail.size() != size - tailFrom || at < 0)
        return std::nullopt;
    CompactFileDuplicationCache cache;
    if (!readTail(QByteArrayView(tail).sliced(at + 1), cache))
        return std::nullopt;

    // The records' object, from its opening brace to its closing one.
    FileWindow records(file, head.size() - 1, tailFrom + at + 1);
    if (!records.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const auto decodeValue = [](json::PullReader &in,
                                const QString &) -> std::optional<json::Decoded<CompactDuplicationRecord>> {
        CompactDuplicationRecord record;
        if (!CompactDuplicationRecord::readJson(in, record))
            return std::nullopt;
        return json::Decoded<CompactDuplicationRecord>(std::move(record));
    };
    const bool read = readMembersAsRecords<CompactDuplicationRecord>(
        records, chunkSize, decodeValue, [&cache](DecodedMember<CompactDuplicationRecord> &member) {
            // In the file's order: a key given twice keeps its last record.
            cache.duplications.insert(std::move(member.key), std::move(*member.record));
        });
    if (!read)
        return std::nullopt;
    return cache;
}

std::expected<void, json::EncodeError> CompactFileDuplicationCache::writeFile(QIODevice &device,
                                                                             qsizetype bufferSize) const
{
    return writeWholeFile(*this, device, bufferSize);
}

} // namespace rc
