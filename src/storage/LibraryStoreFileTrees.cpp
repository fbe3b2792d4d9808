#include "storage/LibraryStoreFile.h"

#include "core/JsonCoding.h"

#include <QJsonDocument>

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
