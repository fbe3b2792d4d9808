#include "storage/StoredGlobalFileMetadataCache.h"

#include "core/JsonMembers.h"
#include "storage/StreamedRecordMembers.h"

#include <QBuffer>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <vector>

namespace rc {
namespace {

using Cache = StoredGlobalFileMetadataCache;

// The file's own members. The scan below and the streaming writer work on
// the file's text directly, and take these names from here.
constexpr std::string_view kVersionKey = "version";
constexpr std::string_view kFilesKey = "files";
constexpr std::string_view kStoredAtKey = "storedAt";

constexpr auto kMembers = json::members<Cache>(json::required(kVersionKey, &Cache::version),
                                               json::required(kFilesKey, &Cache::files).entryByEntry(),
                                               json::required(kStoredAtKey, &Cache::storedAt));

constexpr QLatin1StringView latin1(std::string_view key)
{
    return QLatin1StringView(key.data(), qsizetype(key.size()));
}

const QString kFiles = latin1(kFilesKey);

// Decodes one record into `out`, or lists it as skipped.
bool takeRecord(const QString &key, const json::Decoded<QJsonValue> &value, Cache &out, Cache::DecodeReport &report)
{
    const QString path = json::joinPath(kFiles, key);
    if (!value) {
        json::DecodeError error = value.error();
        error.path = path;
        report.skipped.append({key, error});
        return false;
    }
    auto record = StoredFileMetadata::fromJson(*value, path);
    if (!record) {
        report.skipped.append({key, record.error()});
        return false;
    }
    out.files.insert(key, std::move(*record));
    return true;
}

// ---- the scan of the file's text ------------------------------------------------
// Reads the file in chunks and notes, for every member of "files", where its
// key and value lie and the date its "modificationDate" names, without
// keeping the text or building a tree: a tree of the whole file costs several
// times its size, and most records are dropped by the cut anyway. Only the
// records kept are read again and parsed in full. Strings, nesting and the
// separators between members are checked here; the text inside a record is
// checked when the record is parsed.

struct Range {
    qint64 begin = -1;
    qint64 end = -1;
    bool isNull() const { return begin < 0; }
};

// The text of a JSON string's raw contents (between the quotes).
QString unescaped(const QByteArray &raw)
{
    if (!raw.contains('\\'))
        return QString::fromUtf8(raw);
    return QJsonDocument::fromJson("[\"" + raw + "\"]").array().at(0).toString();
}

bool rawEquals(const QByteArray &raw, QLatin1StringView text)
{
    if (raw == QByteArrayView(text.data(), text.size()))
        return true;
    return raw.contains('\\') && unescaped(raw) == text;
}

class ChunkedScanner
{
public:
    struct Member {
        Range key; // the contents between the quotes
        Range value;
        std::optional<qint64> dateMsecs;
    };

    ChunkedScanner(QIODevice &device, qsizetype chunkSize) : m_device(device), m_buffer(chunkSize, Qt::Uninitialized)
    {
        m_p = m_end = m_buffer.constData();
    }

    std::optional<json::DecodeError> scanFile()
    {
        skipWs();
        if (!consume('{'))
            return fail("the file is not a JSON object");
        skipWs();
        if (consume('}'))
            return atEnd();
        for (;;) {
            QByteArray key;
            skipWs();
            if (!scanString(&key))
                return fail("a member name was expected");
            skipWs();
            if (!consume(':'))
                return fail("':' was expected");
            skipWs();
            const bool isFiles = rawEquals(key, latin1(kFilesKey));
            if (isFiles && peek() == '{') {
                filesFound = true;
                if (!scanFiles())
                    return fail("the records are cut short or malformed");
            } else {
                const qint64 begin = offset();
                if (!skipValue())
                    return fail("a value was expected");
                const Range value{begin, offset()};
                if (isFiles)
                    filesValue = value;
                else if (rawEquals(key, latin1(kVersionKey)))
                    version = value;
                else if (rawEquals(key, latin1(kStoredAtKey)))
                    storedAt = value;
            }
            skipWs();
            if (consume(','))
                continue;
            if (consume('}'))
                return atEnd();
            return fail("',' or '}' was expected");
        }
    }

    bool filesFound = false;
    Range filesValue; // a "files" that is not an object
    Range version;
    Range storedAt;
    std::vector<Member> members;

private:
    static constexpr qsizetype kCaptureLimit = 64; // member names and dates looked at are short

    bool fill()
    {
        if (m_eof)
            return false;
        m_bufferStart += m_end - m_buffer.constData();
        const qint64 n = m_device.read(m_buffer.data(), m_buffer.size());
        m_p = m_buffer.constData();
        m_end = m_p + std::max<qint64>(n, 0);
        m_eof = n <= 0;
        return !m_eof;
    }
    int peek()
    {
        if (m_p == m_end && !fill())
            return -1;
        return static_cast<unsigned char>(*m_p);
    }
    bool consume(char c)
    {
        if (peek() != static_cast<unsigned char>(c))
            return false;
        ++m_p;
        return true;
    }
    qint64 offset() const { return m_bufferStart + (m_p - m_buffer.constData()); }
    void skipWs()
    {
        for (int c = peek(); c == ' ' || c == '\n' || c == '\r' || c == '\t'; c = peek())
            ++m_p;
    }
    std::optional<json::DecodeError> fail(const char *what) const
    {
        return json::DecodeError{json::DecodeError::Kind::InvalidJson, {},
                                 QString::fromLatin1(what) + QStringLiteral(" at offset ") + QString::number(offset())};
    }
    std::optional<json::DecodeError> atEnd()
    {
        skipWs();
        if (peek() != -1)
            return fail("text follows the file's object");
        return std::nullopt;
    }

    static void capture(QByteArray *out, const char *from, qsizetype n)
    {
        if (out && out->size() < kCaptureLimit)
            out->append(from, std::min(n, kCaptureLimit - out->size()));
    }

    // The raw contents (escapes kept) go to `contents`, cut at kCaptureLimit.
    bool scanString(QByteArray *contents)
    {
        if (!consume('"'))
            return false;
        for (;;) {
            if (m_p == m_end && !fill())
                return false;
            const qsizetype n = m_end - m_p;
            const char *quote = static_cast<const char *>(std::memchr(m_p, '"', size_t(n)));
            const char *limit = quote ? quote : m_end;
            const char *escape = static_cast<const char *>(std::memchr(m_p, '\\', size_t(limit - m_p)));
            const char *stop = escape ? escape : limit;
            capture(contents, m_p, stop - m_p);
            m_p = stop;
            if (m_p == m_end)
                continue;
            if (*m_p == '"') {
                ++m_p;
                return true;
            }
            capture(contents, m_p, 1); // the backslash, then the character it escapes
            ++m_p;
            if (m_p == m_end && !fill())
                return false;
            capture(contents, m_p, 1);
            ++m_p;
        }
    }

    static bool endsScalar(int c)
    {
        return c < 0 || c == ',' || c == '}' || c == ']' || c == ':' || c == ' ' || c == '\n' || c == '\r' ||
               c == '\t' || c == '"' || c == '{' || c == '[';
    }

    bool skipValue()
    {
        int c = peek();
        if (c == '"')
            return scanString(nullptr);
        if (c != '{' && c != '[') {
            qsizetype length = 0;
            for (; !endsScalar(c); c = peek(), ++length)
                ++m_p;
            return length > 0;
        }
        QVarLengthArray<char, 16> closers;
        for (c = peek(); c >= 0; c = peek()) {
            if (c == '"') {
                if (!scanString(nullptr))
                    return false;
                continue;
            }
            ++m_p;
            if (c == '{' || c == '[') {
                closers.append(c == '{' ? '}' : ']');
            } else if (c == '}' || c == ']') {
                if (closers.isEmpty() || closers.last() != c)
                    return false;
                closers.removeLast();
                if (closers.isEmpty())
                    return true;
            }
        }
        return false;
    }

    // One record's object, noting the date its "modificationDate" names.
    bool scanRecord(Member &member)
    {
        if (peek() != '{')
            return skipValue(); // not a record: its decode says why
        ++m_p;
        skipWs();
        if (consume('}'))
            return true;
        for (;;) {
            QByteArray key;
            skipWs();
            if (!scanString(&key))
                return false;
            skipWs();
            if (!consume(':'))
                return false;
            skipWs();
            if (peek() == '"' && rawEquals(key, latin1(StoredFileMetadata::kModificationDateKey))) {
                QByteArray date;
                if (!scanString(&date))
                    return false;
                const auto parsed = date.size() < kCaptureLimit ? json::parseDateText(unescaped(date)) : std::nullopt;
                member.dateMsecs = parsed ? std::optional(parsed->toMSecsSinceEpoch()) : std::nullopt;
            } else if (!skipValue()) {
                return false;
            }
            skipWs();
            if (consume(','))
                continue;
            return consume('}');
        }
    }

    bool scanFiles()
    {
        ++m_p; // '{'
        skipWs();
        if (consume('}'))
            return true;
        for (;;) {
            Member member;
            skipWs();
            if (peek() != '"')
                return false;
            member.key.begin = offset() + 1;
            if (!scanString(nullptr))
                return false;
            member.key.end = offset() - 1;
            skipWs();
            if (!consume(':'))
                return false;
            skipWs();
            member.value.begin = offset();
            if (!scanRecord(member))
                return false;
            member.value.end = offset();
            members.push_back(member);
            skipWs();
            if (consume(','))
                continue;
            return consume('}');
        }
    }

    QIODevice &m_device;
    QByteArray m_buffer;
    qint64 m_bufferStart = 0;
    const char *m_p = nullptr;
    const char *m_end = nullptr;
    bool m_eof = false;
};

QByteArray readRange(QIODevice &device, Range range)
{
    if (!device.seek(range.begin))
        return {};
    return device.read(range.end - range.begin);
}

// A member of the file's own object, read with the shared codec.
template<typename T>
json::Decoded<T> envelopeMember(QIODevice &device, Range range, const QString &key)
{
    if (range.isNull())
        return std::unexpected(json::missingKey(key));
    auto value = json::sharedJSONDecoder().parse(readRange(device, range));
    if (!value)
        return std::unexpected(json::corrupted(key, value.error().detail));
    if (value->isNull())
        return std::unexpected(json::missingKey(key));
    return json::decodeValue<T>(*value, key);
}

} // namespace

QJsonValue StoredGlobalFileMetadataCache::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<StoredGlobalFileMetadataCache> StoredGlobalFileMetadataCache::fromJson(const QJsonValue &value,
                                                                                     const QString &path,
                                                                                     DecodeReport *reportOut)
{
    QList<json::SkippedEntry> entries;
    auto out = json::fromJsonEachEntry<kMembers>(value, path, entries);
    if (!out)
        return out;
    DecodeReport local;
    DecodeReport &report = reportOut ? *reportOut : local;
    report = {};
    for (const json::SkippedEntry &entry : std::as_const(entries))
        report.skipped.append({entry.key, entry.error});
    report.recordsInFile = out->files.size();
    return out;
}

json::Decoded<StoredGlobalFileMetadataCache>
StoredGlobalFileMetadataCache::decodeFile(const QByteArray &bytes, qsizetype keepNewest, DecodeReport *report)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeFile(buffer, keepNewest, report);
}

json::Decoded<StoredGlobalFileMetadataCache> StoredGlobalFileMetadataCache::decodeFile(QIODevice &device,
                                                                                       qsizetype keepNewest,
                                                                                       DecodeReport *reportOut,
                                                                                       qsizetype chunkSize)
{
    ChunkedScanner scan(device, std::max<qsizetype>(chunkSize, 1));
    if (auto error = scan.scanFile())
        return std::unexpected(*error);
    auto version = envelopeMember<qint64>(device, scan.version, latin1(kVersionKey));
    if (!version)
        return std::unexpected(version.error());
    if (!scan.filesFound) {
        const bool isNull = scan.filesValue.isNull() || readRange(device, scan.filesValue) == "null";
        return std::unexpected(isNull ? json::missingKey(kFiles) : json::typeMismatch(kFiles, QStringLiteral("object")));
    }
    auto storedAt = envelopeMember<QDateTime>(device, scan.storedAt, latin1(kStoredAtKey));
    if (!storedAt)
        return std::unexpected(storedAt.error());
    Cache out;
    out.version = *version;
    out.storedAt = *storedAt;

    DecodeReport local;
    DecodeReport &report = reportOut ? *reportOut : local;
    report = {};
    using Member = ChunkedScanner::Member;
    auto take = [&](const Member &m) {
        const QString key = unescaped(readRange(device, m.key));
        const QByteArray text = readRange(device, m.value);
        // Straight from the text when it is strict JSON; Qt's tree decides
        // for anything else.
        json::PullReader in(text);
        if (auto record = json::decodeStreamedAt<StoredFileMetadata>(in, json::joinPath(kFiles, key));
            record && in.atEnd()) {
            if (!*record) {
                report.skipped.append({key, record->error()});
                return false;
            }
            out.files.insert(key, std::move(**record));
            return true;
        }
        return takeRecord(key, json::sharedJSONDecoder().parse(text), out, report);
    };
    const qsizetype count = qsizetype(scan.members.size());

    if (keepNewest < 0 || count <= keepNewest) {
        out.files.reserve(count);
        for (const Member &m : scan.members)
            if (take(m))
                ++report.recordsInFile;
        return out;
    }

    // Rank by date first; a record whose date cannot be read cannot be ranked
    // and is skipped (its full decode names the fault).
    std::vector<const Member *> ranked;
    ranked.reserve(size_t(count));
    for (const Member &m : scan.members) {
        if (m.dateMsecs)
            ranked.push_back(&m);
        else
            take(m);
    }
    report.recordsInFile = qsizetype(ranked.size());
    std::sort(ranked.begin(), ranked.end(),
              [](const Member *a, const Member *b) { return *a->dateMsecs > *b->dateMsecs; });
    out.files.reserve(keepNewest);
    // A ranked record that still fails gives its place to the next one.
    for (const Member *m : ranked) {
        if (out.files.size() >= keepNewest)
            break;
        if (!take(*m))
            --report.recordsInFile;
    }
    return out;
}

namespace {

// The file's text into `writer`; `drain` is called after each record and
// may take what the writer holds so far.
template<typename Drain>
std::expected<void, json::EncodeError> writeCache(const Cache &cache, json::StreamWriter &writer, Drain drain)
{
    // The version, the records, the date: the order this file has always
    // had (the tree form sorts its keys; readers take either).
    const auto key = [](std::string_view name) { return '"' + QByteArray(name.data(), qsizetype(name.size())) + "\":"; };
    static const QByteArray versionHead = '{' + key(kVersionKey);
    static const QByteArray filesHead = ',' + key(kFilesKey) + '{';
    static const QByteArray storedAtHead = "}," + key(kStoredAtKey);
    writer.append(versionHead.constData(), versionHead.size());
    const QByteArray version = QByteArray::number(cache.version);
    writer.append(version.constData(), version.size());
    writer.append(filesHead.constData(), filesHead.size());
    if (auto written = writeRecordMembers(writer, cache.files, kFiles, drain); !written)
        return written;
    writer.append(storedAtHead.constData(), storedAtHead.size());
    writer.writeDate(cache.storedAt);
    writer.append('}');
    return {};
}

} // namespace

std::expected<QByteArray, json::EncodeError> StoredGlobalFileMetadataCache::encodeFile() const
{
    QByteArray out;
    {
        json::StreamWriter writer(out);
        bool sized = false;
        const auto written = writeCache(*this, writer, [&]() -> std::expected<void, json::EncodeError> {
            // Sized once from the first record: growing a buffer of tens of
            // megabytes step by step copies it over and over.
            if (!sized)
                writer.reserve(64 + (writer.size() + 1) * files.size() * 5 / 4);
            sized = true;
            return {};
        });
        if (!written)
            return std::unexpected(written.error());
    }
    return out;
}

std::expected<void, json::EncodeError> StoredGlobalFileMetadataCache::writeFile(QIODevice &device,
                                                                                 qsizetype bufferSize) const
{
    // One buffer, reused: only about one chunk of the text is held at a time.
    QByteArray buffer;
    buffer.reserve(bufferSize + 4096);
    json::StreamWriter writer(buffer);
    const auto written = writeCache(*this, writer, [&]() -> std::expected<void, json::EncodeError> {
        return writer.size() < bufferSize ? std::expected<void, json::EncodeError>() : writeHeldText(writer, device);
    });
    if (!written)
        return written;
    return writeHeldText(writer, device);
}

} // namespace rc
