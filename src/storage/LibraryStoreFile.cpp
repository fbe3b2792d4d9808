#include "storage/LibraryStoreFile.h"

#include "core/JsonStreamCodec.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>

namespace rc {
namespace {

json::DecodeError invalid(const QString &detail, qsizetype offset)
{
    return {json::DecodeError::Kind::InvalidJson, {}, detail + QStringLiteral(" at offset ") + QString::number(offset)};
}

// Reads the file a chunk at a time and finds where each member of the root
// object begins and ends without building values: strings (with their
// escapes) are skipped whole, and an object or array ends where its depth
// returns to zero. Whether a member's own text is valid JSON is left to the
// parser of that member. Consumed text is dropped, so the buffer holds about
// one record.
class MemberScanner
{
public:
    static constexpr qint64 kChunk = 4 * 1024 * 1024;

    explicit MemberScanner(QIODevice &device) : m_device(device) {}

    // Whether byte i is there, reading more of the file when needed.
    bool has(qsizetype i)
    {
        while (i >= m_buffer.size() && !m_atEnd) {
            const QByteArray chunk = m_device.read(kChunk);
            if (chunk.isEmpty()) {
                m_atEnd = true;
                // An empty read before the end is a read error, not the end.
                m_readFailed = !m_device.atEnd();
            } else {
                m_buffer.append(chunk);
            }
        }
        return i < m_buffer.size();
    }
    char at(qsizetype i) { return has(i) ? m_buffer.at(i) : '\0'; }

    qsizetype skipSpace(qsizetype i)
    {
        while (has(i) && isSpace(m_buffer.at(i)))
            ++i;
        return i;
    }

    // The end (one past the closing quote) of the string that starts at i, or -1.
    qsizetype stringEnd(qsizetype i)
    {
        for (++i; has(i); ++i) {
            const char c = m_buffer.at(i);
            if (c == '\\')
                ++i;
            else if (c == '"')
                return i + 1;
        }
        return -1;
    }

    // The end of the value that starts at i, or -1 when the file ends first.
    qsizetype valueEnd(qsizetype i)
    {
        const char first = at(i);
        if (first == '"')
            return stringEnd(i);
        if (first == '{' || first == '[') {
            int depth = 0;
            while (has(i)) {
                const char c = m_buffer.at(i);
                if (c == '"') {
                    i = stringEnd(i);
                    if (i < 0)
                        return -1;
                    continue;
                }
                if (c == '{' || c == '[')
                    ++depth;
                else if ((c == '}' || c == ']') && --depth == 0)
                    return i + 1;
                ++i;
            }
            return -1;
        }
        while (has(i) && !isSpace(m_buffer.at(i)) && m_buffer.at(i) != ',' && m_buffer.at(i) != '}' &&
               m_buffer.at(i) != ']')
            ++i;
        return i;
    }

    // The bytes [begin, end); valid until the scanner reads or drops text.
    QByteArray slice(qsizetype begin, qsizetype end) const
    {
        return QByteArray::fromRawData(m_buffer.constData() + begin, end - begin);
    }

    // Drops the text before `end`; positions then count from there.
    void consume(qsizetype end)
    {
        m_buffer.remove(0, end);
        m_consumed += end;
    }
    qint64 fileOffset(qsizetype i) const { return m_consumed + i; }
    bool readFailed() const { return m_readFailed; }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    QIODevice &m_device;
    QByteArray m_buffer;
    qint64 m_consumed = 0;
    bool m_atEnd = false;
    bool m_readFailed = false;
};

std::optional<QString> memberKey(const QByteArray &text)
{
    if (!text.contains('\\'))
        return QString::fromUtf8(text.constData() + 1, text.size() - 2);
    const auto parsed = json::sharedJSONDecoder().parse(text);
    if (!parsed || !parsed->isString())
        return std::nullopt;
    return parsed->toString();
}

} // namespace

// Each record's text is found by the scanner, parsed into a tree by Qt and
// decoded from it.
std::expected<LibraryFileContent, json::DecodeError> decodeLibraryFileThroughTrees(QIODevice &device)
{
    MemberScanner scanner(device);
    const auto invalidAt = [&](const QString &detail, qsizetype i) {
        if (scanner.readFailed())
            return std::unexpected(json::DecodeError{json::DecodeError::Kind::InvalidJson, {}, device.errorString()});
        return std::unexpected(invalid(detail, scanner.fileOffset(i)));
    };
    LibraryFileContent content;
    qsizetype i = scanner.skipSpace(0);
    if (scanner.at(i) != '{')
        return invalidAt(QStringLiteral("the file is not a JSON object"), i);
    i = scanner.skipSpace(i + 1);
    if (scanner.at(i) == '}') {
        i = scanner.skipSpace(i + 1);
    } else {
        for (;;) {
            if (scanner.at(i) != '"')
                return invalidAt(QStringLiteral("a member name was expected"), i);
            const qsizetype keyEnd = scanner.stringEnd(i);
            if (keyEnd < 0)
                return invalidAt(QStringLiteral("unterminated string"), i);
            const auto key = memberKey(scanner.slice(i, keyEnd));
            if (!key)
                return invalidAt(QStringLiteral("invalid member name"), i);
            i = scanner.skipSpace(keyEnd);
            if (scanner.at(i) != ':')
                return invalidAt(QStringLiteral("a colon was expected"), i);
            const qsizetype valueBegin = scanner.skipSpace(i + 1);
            const qsizetype valueEnd = scanner.valueEnd(valueBegin);
            if (valueEnd < 0 || valueEnd == valueBegin)
                return invalidAt(QStringLiteral("the file ends inside a record"), valueBegin);

            // The record's tree lives only for this iteration.
            auto value = json::sharedJSONDecoder().parse(scanner.slice(valueBegin, valueEnd));
            if (!value) {
                json::DecodeError error = value.error();
                error.path = *key;
                content.skipped.append(error);
            } else if (auto record = StoredLibraryData::fromJson(*value, *key)) {
                content.records.insert(*key, std::move(*record));
            } else {
                content.skipped.append(record.error());
            }
            scanner.consume(valueEnd);

            i = scanner.skipSpace(0);
            if (scanner.at(i) == ',') {
                i = scanner.skipSpace(i + 1);
                continue;
            }
            if (scanner.at(i) != '}')
                return invalidAt(QStringLiteral("a comma or the end of the object was expected"), i);
            i = scanner.skipSpace(i + 1);
            break;
        }
    }
    if (scanner.has(i))
        return invalidAt(QStringLiteral("garbage after the object"), i);
    if (scanner.readFailed())
        return std::unexpected(json::DecodeError{json::DecodeError::Kind::InvalidJson, {}, device.errorString()});
    return content;
}

namespace {

// Reads the records straight from the text, a chunk of the file at a time,
// each record where it lies in the buffer. A record whose text ends past the
// buffer is read again once more of the file is in (the window at least
// doubles, so no record is read more than about twice). Nothing when the
// file is not plain strict JSON of the expected shape, or cannot be read:
// the reference reading then gives its own result and error.
std::optional<LibraryFileContent> decodeStreamed(QIODevice &device, qint64 chunkSize)
{
    const qint64 kChunk = std::max<qint64>(chunkSize, 1);
    // One buffer for the whole reading, read into in place: a fresh buffer
    // per chunk costs a page fault per page every time.
    QByteArray buffer;
    qsizetype filled = 0; // bytes of the file in the buffer
    qsizetype pos = 0;    // where the next unit (the root's '{', then one member) starts
    bool atEnd = false;
    const auto readMore = [&] {
        if (pos > 0) {
            std::memmove(buffer.data(), buffer.constData() + pos, size_t(filled - pos));
            filled -= pos;
            pos = 0;
        }
        const qint64 wanted = std::max<qint64>(kChunk, filled);
        if (buffer.size() < filled + wanted)
            buffer.resize(filled + wanted);
        const qint64 n = device.read(buffer.data() + filled, wanted);
        if (n <= 0) {
            atEnd = true;
            return n == 0 && device.atEnd(); // else a read error
        }
        filled += n;
        return true;
    };
    if (!readMore())
        return std::nullopt;

    // The root's opening brace.
    for (;;) {
        json::PullReader in(buffer.constData() + pos, buffer.constData() + filled);
        const json::PullReader::Kind kind = in.peek();
        if (kind == json::PullReader::Kind::Object) {
            pos += in.offset() + 1;
            break;
        }
        if (kind != json::PullReader::Kind::Invalid || atEnd || in.position() != buffer.constData() + filled)
            return std::nullopt;
        if (!readMore())
            return std::nullopt;
    }

    LibraryFileContent content;
    bool first = true;
    for (;;) {
        json::PullReader in(buffer.constData() + pos, buffer.constData() + filled);
        bool firstHere = first;
        QByteArrayView rawKey;
        const bool member = in.nextMember(firstHere, rawKey);
        std::optional<json::Decoded<StoredLibraryData>> record;
        QString key;
        if (member) {
            key = QString::fromUtf8(rawKey.data(), rawKey.size());
            record = json::decodeStreamedAt<StoredLibraryData>(in, key);
        }
        if (in.syntaxError()) {
            if (!in.truncated() || atEnd)
                return std::nullopt;
            if (!readMore())
                return std::nullopt;
            continue;
        }
        if (!member) {
            pos += in.offset(); // the root's closing brace
            break;
        }
        if (!record)
            return std::nullopt;
        if (*record)
            content.records.insert(key, std::move(**record));
        else
            content.skipped.append(record->error());
        first = false;
        pos += in.offset();
    }
    // Nothing but white space may follow the root.
    for (;;) {
        json::PullReader in(buffer.constData() + pos, buffer.constData() + filled);
        if (!in.atEnd())
            return std::nullopt;
        if (atEnd)
            return content;
        pos = filled;
        if (!readMore())
            return std::nullopt;
    }
}

} // namespace

std::expected<LibraryFileContent, json::DecodeError> decodeLibraryFile(QIODevice &device, qint64 chunkSize)
{
    if (!device.isSequential()) {
        const qint64 start = device.pos();
        if (auto content = decodeStreamed(device, chunkSize))
            return std::move(*content);
        if (!device.seek(start))
            return std::unexpected(json::DecodeError{json::DecodeError::Kind::InvalidJson, {}, device.errorString()});
    }
    return decodeLibraryFileThroughTrees(device);
}

std::expected<LibraryFileContent, json::DecodeError> decodeLibraryFile(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeLibraryFile(buffer);
}

namespace {

// The file's text into `writer`; `drain` is called after each record and
// may take what the writer holds so far.
template<typename Drain>
std::expected<void, QString> writeRecords(json::StreamWriter &writer, const LibraryRecords &records, Drain drain)
{
    writer.append('{');
    bool first = true;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        if (!first)
            writer.append(',');
        first = false;
        writer.writeString(it.key());
        writer.append(':');
        it.value().writeJson(writer);
        if (writer.failed()) {
            // The tree form names the member that cannot be written.
            auto bytes = json::sharedJSONEncoder().encode(it.value());
            return std::unexpected(bytes ? QStringLiteral("unable to encode a number that is not finite")
                                         : bytes.error().toString());
        }
        if (auto drained = drain(); !drained)
            return drained;
    }
    writer.append('}');
    return {};
}

} // namespace

std::expected<QByteArray, QString> encodeLibraryFile(const LibraryRecords &records)
{
    QByteArray out;
    {
        json::StreamWriter writer(out);
        if (auto written = writeRecords(writer, records, [] { return std::expected<void, QString>(); }); !written)
            return std::unexpected(written.error());
    }
    return out;
}

std::expected<void, QString> writeLibraryFile(QIODevice &device, const LibraryRecords &records, qsizetype bufferSize)
{
    // One buffer, reused: only about one record's text is held at a time.
    QByteArray buffer;
    buffer.reserve(bufferSize + 4096);
    json::StreamWriter writer(buffer);
    const auto put = [&]() -> std::expected<void, QString> {
        if (device.write(writer.data(), writer.size()) != writer.size())
            return std::unexpected(device.errorString());
        writer.truncate(0);
        return {};
    };
    auto written = writeRecords(writer, records, [&]() -> std::expected<void, QString> {
        if (writer.size() < bufferSize)
            return {};
        return put();
    });
    if (!written)
        return written;
    return put();
}

std::expected<QByteArray, QString> encodeLibraryFileThroughTrees(const LibraryRecords &records)
{
    QByteArray out;
    out.append('{');
    bool first = true;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        auto bytes = json::sharedJSONEncoder().encode(it.value());
        if (!bytes)
            return std::unexpected(bytes.error().toString());
        if (!first)
            out.append(',');
        first = false;
        json::appendJsonString(out, it.key());
        out.append(':');
        out.append(*bytes);
    }
    out.append('}');
    return out;
}

} // namespace rc
