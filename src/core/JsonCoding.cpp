#include "core/JsonCoding.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QVariant>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rc::json {

QString DecodeError::toString() const
{
    static const char *names[] = {"invalid JSON", "missing key", "type mismatch", "corrupted value"};
    QString text = QString::fromLatin1(names[int(kind)]);
    if (!path.isEmpty())
        text += QStringLiteral(" at ") + path;
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return text;
}

QString EncodeError::toString() const
{
    return path.isEmpty() ? detail : detail + QStringLiteral(" at ") + path;
}

DecodeError missingKey(const QString &path)
{
    return {DecodeError::Kind::MissingKey, path, {}};
}

DecodeError typeMismatch(const QString &path, const QString &expected)
{
    return {DecodeError::Kind::TypeMismatch, path, QStringLiteral("expected ") + expected};
}

DecodeError corrupted(const QString &path, const QString &detail)
{
    return {DecodeError::Kind::DataCorrupted, path, detail};
}

QString joinPath(const QString &path, const QString &key)
{
    return path.isEmpty() ? key : path + u'.' + key;
}

QString joinPath(const QString &path, qsizetype index)
{
    return path + u'[' + QString::number(index) + u']';
}

// ---- dates -------------------------------------------------------------------

QDateTime truncatedToSecond(const QDateTime &date)
{
    if (!date.isValid())
        return date;
    const qint64 ms = date.toMSecsSinceEpoch();
    const qint64 secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
}

namespace {

inline void putDigits(char16_t *out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
}

// The ASCII digits at text[from, from + count), or -1.
inline int digitsAt(QStringView text, qsizetype from, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[from + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

QString dateText(const QDateTime &date)
{
    const QDateTime utc = truncatedToSecond(date).toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    if (!utc.isValid() || day.year() < 0 || day.year() > 9999)
        return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
    // Built by hand: this runs for every date of every stored record.
    QString text(20, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    putDigits(out, day.year(), 4);
    out[4] = u'-';
    putDigits(out + 5, day.month(), 2);
    out[7] = u'-';
    putDigits(out + 8, day.day(), 2);
    out[10] = u'T';
    putDigits(out + 11, time.hour(), 2);
    out[13] = u':';
    putDigits(out + 14, time.minute(), 2);
    out[16] = u':';
    putDigits(out + 17, time.second(), 2);
    out[19] = u'Z';
    return text;
}

std::optional<QDateTime> parseDateText(const QString &text)
{
    // The internet date-time form: no fraction of a second, a zone that is
    // "Z" or a numeric offset ("+09:00" or "+0900").
    const qsizetype n = text.size();
    if (n != 20 && n != 24 && n != 25)
        return std::nullopt;
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), dayOfMonth = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    if (year < 0 || month < 0 || dayOfMonth < 0 || hour < 0 || minute < 0 || second < 0 || text[4] != u'-' ||
        text[7] != u'-' || text[10] != u'T' || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    int offset = 0;
    if (n == 20) {
        if (text[19] != u'Z')
            return std::nullopt;
    } else {
        const QChar sign = text[19];
        if (sign != u'+' && sign != u'-')
            return std::nullopt;
        const int hours = digitsAt(text, 20, 2);
        if (n == 25 && text[22] != u':')
            return std::nullopt;
        const int minutes = digitsAt(text, n == 25 ? 23 : 22, 2);
        if (hours < 0 || minutes < 0 || hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (sign == u'-' ? -1 : 1);
    }
    const QDate date(year, month, dayOfMonth);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime result(date, time, Qt::UTC);
    if (offset != 0)
        result = result.addSecs(-offset);
    return result;
}

// ---- UUIDs -------------------------------------------------------------------

QString uuidText(const QUuid &uuid)
{
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    const QByteArray bytes = uuid.toRfc4122();
    QString text(36, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (int i = 0, o = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out[o++] = u'-';
        const uchar b = uchar(bytes[i]);
        out[o++] = hex[b >> 4];
        out[o++] = hex[b & 0xF];
    }
    return text;
}

std::optional<QUuid> parseUuidText(const QString &text)
{
    if (text.size() != 36)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}

// ---- scalar codecs -----------------------------------------------------------

Decoded<bool> ValueCodec<bool>::decode(const QJsonValue &v, const QString &path)
{
    if (!v.isBool())
        return std::unexpected(typeMismatch(path, QStringLiteral("bool")));
    return v.toBool();
}

Decoded<qint64> ValueCodec<qint64>::decode(const QJsonValue &v, const QString &path)
{
    if (!v.isDouble())
        return std::unexpected(typeMismatch(path, QStringLiteral("integer")));
    // Qt keeps integers that fit 64 bits exactly; a JSON number with a
    // fraction, or beyond the range, is not an integer.
    const QVariant variant = v.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9.223372036854775808e18 || d >= 9.223372036854775808e18)
        return std::unexpected(corrupted(path, QStringLiteral("number is not a 64-bit integer")));
    return qint64(d);
}

Decoded<int> ValueCodec<int>::decode(const QJsonValue &v, const QString &path)
{
    auto wide = ValueCodec<qint64>::decode(v, path);
    if (!wide)
        return std::unexpected(wide.error());
    if (*wide < std::numeric_limits<int>::min() || *wide > std::numeric_limits<int>::max())
        return std::unexpected(corrupted(path, QStringLiteral("number does not fit")));
    return int(*wide);
}

Decoded<double> ValueCodec<double>::decode(const QJsonValue &v, const QString &path)
{
    if (!v.isDouble())
        return std::unexpected(typeMismatch(path, QStringLiteral("number")));
    return v.toDouble();
}

Decoded<QString> ValueCodec<QString>::decode(const QJsonValue &v, const QString &path)
{
    if (!v.isString())
        return std::unexpected(typeMismatch(path, QStringLiteral("string")));
    return v.toString();
}

Decoded<QDateTime> ValueCodec<QDateTime>::decode(const QJsonValue &v, const QString &path)
{
    if (!v.isString())
        return std::unexpected(typeMismatch(path, QStringLiteral("date string")));
    if (auto date = parseDateText(v.toString()))
        return *date;
    return std::unexpected(corrupted(path, QStringLiteral("date is not in ISO-8601 format")));
}

Decoded<QUuid> ValueCodec<QUuid>::decode(const QJsonValue &v, const QString &path)
{
    if (!v.isString())
        return std::unexpected(typeMismatch(path, QStringLiteral("UUID string")));
    if (auto uuid = parseUuidText(v.toString()))
        return *uuid;
    return std::unexpected(corrupted(path, QStringLiteral("attempted to decode UUID from invalid UUID string")));
}

Decoded<QByteArray> ValueCodec<QByteArray>::decode(const QJsonValue &v, const QString &path)
{
    if (!v.isString())
        return std::unexpected(typeMismatch(path, QStringLiteral("Base64 string")));
    auto result = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::unexpected(corrupted(path, QStringLiteral("encountered Data is not valid Base64")));
    return result.decoded;
}

Decoded<QUrl> ValueCodec<QUrl>::decode(const QJsonValue &v, const QString &path)
{
    if (!v.isString())
        return std::unexpected(typeMismatch(path, QStringLiteral("URL string")));
    const QUrl url(v.toString(), QUrl::StrictMode);
    if (v.toString().isEmpty() || !url.isValid())
        return std::unexpected(corrupted(path, QStringLiteral("invalid URL string")));
    return url;
}

namespace {

using detail::isPlainPathChar;

inline int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// The common absolute path ("/Volumes/Media/A 001.mov") without QUrl's
// parser; nothing when the path needs QUrl's full rules.
std::optional<QString> fastFileURLText(const QString &path)
{
    if (!path.startsWith(u'/') || path.startsWith(QLatin1StringView("//")))
        return std::nullopt;
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    QString out;
    out.reserve(path.size() + 16);
    out += QLatin1StringView("file://");
    for (QChar qc : path) {
        const char16_t c = qc.unicode();
        if (isPlainPathChar(c)) {
            out += qc;
        } else if (c >= 0x20 && c < 0x7F) {
            out += u'%';
            out += QChar(hex[c >> 4]);
            out += QChar(hex[c & 0xF]);
        } else {
            return std::nullopt; // non-ASCII and controls: QUrl's encoding
        }
    }
    return out;
}

// "file:///..." whose path is plain characters and %XX of printable ASCII.
std::optional<QString> fastParseFileURLText(const QString &text)
{
    static const QLatin1StringView scheme("file:///");
    if (!text.startsWith(scheme))
        return std::nullopt;
    QString path;
    path.reserve(text.size() - scheme.size() + 1);
    for (qsizetype i = scheme.size() - 1; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (isPlainPathChar(c)) {
            path += QChar(c);
        } else if (c == u'%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1].unicode()), lo = hexValue(text[i + 2].unicode());
            const int byte = hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
            if (byte < 0x20 || byte >= 0x7F)
                return std::nullopt;
            path += QChar(byte);
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return path;
}

} // namespace

QString fileURLText(const QString &path)
{
    if (auto fast = fastFileURLText(path))
        return *fast;
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

std::optional<QString> parseFileURLText(const QString &text)
{
    std::optional<QString> parsed = fastParseFileURLText(text);
    if (!parsed) {
        const QUrl url(text, QUrl::StrictMode);
        if (text.isEmpty() || !url.isValid() || !url.isLocalFile())
            return std::nullopt;
        parsed = url.toLocalFile();
    }
    QString path = std::move(*parsed);
    if (path.isEmpty() || !path.startsWith(u'/'))
        return std::nullopt;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

Decoded<FileURL> ValueCodec<FileURL>::decode(const QJsonValue &v, const QString &path)
{
    if (!v.isString())
        return std::unexpected(typeMismatch(path, QStringLiteral("URL string")));
    if (auto local = parseFileURLText(v.toString()))
        return FileURL{*local};
    return std::unexpected(corrupted(path, QStringLiteral("not a file URL")));
}

// ---- object reader -------------------------------------------------------------

ObjectReader::ObjectReader(const QJsonValue &value, QString path) : m_path(std::move(path))
{
    if (!value.isObject())
        m_error = typeMismatch(m_path, QStringLiteral("object"));
    else
        m_object = value.toObject();
}

// ---- the shared coder ------------------------------------------------------------

namespace {

std::optional<EncodeError> findNonFinite(const QJsonValue &value, const QString &path)
{
    switch (value.type()) {
    case QJsonValue::Double:
        if (!std::isfinite(value.toDouble()))
            return EncodeError{path, QStringLiteral("unable to encode a number that is not finite")};
        return std::nullopt;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            if (auto e = findNonFinite(array.at(i), joinPath(path, i)))
                return e;
        return std::nullopt;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (auto e = findNonFinite(it.value(), joinPath(path, it.key())))
                return e;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

namespace {

// Compact JSON text, byte for byte what QJsonDocument::toJson(Compact)
// writes (members in key order, the same escapes and number forms), written
// in one pass into one buffer. Qt's writer is the slow half of saving the
// library store. Stops at the first number that is not finite.
class CompactWriter
{
public:
    explicit CompactWriter(QByteArray &out) : m_out(out) {}

    bool write(const QJsonValue &value)
    {
        switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            m_out += "null";
            return true;
        case QJsonValue::Bool:
            m_out += value.toBool() ? "true" : "false";
            return true;
        case QJsonValue::Double:
            return writeNumber(value);
        case QJsonValue::String:
            writeString(value.toString());
            return true;
        case QJsonValue::Array:
            return writeArray(value.toArray());
        case QJsonValue::Object:
            return writeObject(value.toObject());
        }
        return true;
    }

private:
    bool writeNumber(const QJsonValue &value)
    {
        // Integers keep all 64 bits; doubles take the shortest exact form.
        const QVariant variant = value.toVariant();
        if (variant.typeId() == QMetaType::LongLong) {
            appendInteger(variant.toLongLong());
            return true;
        }
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return false;
        m_out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return true;
    }

    void appendInteger(qint64 v)
    {
        char buffer[24];
        char *end = buffer + sizeof buffer;
        const char *p = detail::decimalDigits(v, end);
        m_out.append(p, end - p);
    }

    bool writeArray(const QJsonArray &array)
    {
        m_out += '[';
        bool first = true;
        for (const QJsonValue &element : array) {
            if (!first)
                m_out += ',';
            first = false;
            if (!write(element))
                return false;
        }
        m_out += ']';
        return true;
    }

    bool writeObject(const QJsonObject &object)
    {
        m_out += '{';
        bool first = true;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (!first)
                m_out += ',';
            first = false;
            writeString(it.key());
            m_out += ':';
            if (!write(it.value()))
                return false;
        }
        m_out += '}';
        return true;
    }

    void writeString(const QString &text) { appendJsonString(m_out, text); }

    QByteArray &m_out;
};

} // namespace

namespace {

// One character of `text` (a surrogate pair: both) at `src`, as Qt writes it.
inline char *putJsonCharacter(char *p, const char16_t *&src, const char16_t *end)
{
    static constexpr char hex[] = "0123456789abcdef";
    const char16_t u = *src++;
    if (u < 0x80) {
        if (u >= 0x20 && u != '"' && u != '\\') {
            *p++ = char(u);
            return p;
        }
        *p++ = '\\';
        switch (u) {
        case '"': *p++ = '"'; break;
        case '\\': *p++ = '\\'; break;
        case 0x08: *p++ = 'b'; break;
        case 0x0C: *p++ = 'f'; break;
        case 0x0A: *p++ = 'n'; break;
        case 0x0D: *p++ = 'r'; break;
        case 0x09: *p++ = 't'; break;
        default:
            *p++ = 'u';
            *p++ = '0';
            *p++ = '0';
            *p++ = hex[u >> 4];
            *p++ = hex[u & 0xF];
        }
    } else if (u < 0x800) {
        *p++ = char(0xC0 | (u >> 6));
        *p++ = char(0x80 | (u & 0x3F));
    } else if (!QChar::isSurrogate(u)) {
        *p++ = char(0xE0 | (u >> 12));
        *p++ = char(0x80 | ((u >> 6) & 0x3F));
        *p++ = char(0x80 | (u & 0x3F));
    } else if (QChar::isHighSurrogate(u) && src != end && QChar::isLowSurrogate(*src)) {
        const char32_t c = QChar::surrogateToUcs4(u, *src++);
        *p++ = char(0xF0 | (c >> 18));
        *p++ = char(0x80 | ((c >> 12) & 0x3F));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
    } else {
        // A lone surrogate has no UTF-8 form: written as an escape.
        *p++ = '\\';
        *p++ = 'u';
        *p++ = hex[(u >> 12) & 0xF];
        *p++ = hex[(u >> 8) & 0xF];
        *p++ = hex[(u >> 4) & 0xF];
        *p++ = hex[u & 0xF];
    }
    return p;
}

#if defined(__SSE2__)
// Of eight characters: all-ones in the 16-bit lane of each one that is not
// printable ASCII other than '"' and '\\' (one that is takes one byte as
// it is).
inline __m128i specialOfEight(__m128i units)
{
    // Any unit from 0x80 up sets a bit of 0xFF80; below it the signed
    // comparison is the unsigned one.
    const __m128i wide = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
    const __m128i control = _mm_cmplt_epi16(units, _mm_set1_epi16(0x20));
    const __m128i quote = _mm_cmpeq_epi16(units, _mm_set1_epi16('"'));
    const __m128i backslash = _mm_cmpeq_epi16(units, _mm_set1_epi16('\\'));
    return _mm_or_si128(_mm_andnot_si128(wide, _mm_set1_epi16(-1)), _mm_or_si128(control, _mm_or_si128(quote, backslash)));
}

inline __m128i loadEight(const char16_t *src)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
}

// Whether the sixteen characters at `src` are all plain (as above); if so
// they are written to `p`, a byte each.
inline bool putPlainSixteen(char *p, const char16_t *src)
{
    const __m128i low = loadEight(src);
    const __m128i high = loadEight(src + 8);
    if (_mm_movemask_epi8(_mm_or_si128(specialOfEight(low), specialOfEight(high))) != 0)
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(low, high));
    return true;
}

// The same for eight to sixteen characters: the first eight and the last
// eight, which overlap below sixteen.
inline bool putPlainEightToSixteen(char *p, const char16_t *src, qsizetype count)
{
    const __m128i first = loadEight(src);
    const __m128i last = loadEight(src + count - 8);
    if (_mm_movemask_epi8(_mm_or_si128(specialOfEight(first), specialOfEight(last))) != 0)
        return false;
    _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm_packus_epi16(first, first));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(p + count - 8), _mm_packus_epi16(last, last));
    return true;
}
#endif

} // namespace

char *writeJsonString(char *p, QStringView text)
{
    *p++ = '"';
    const char16_t *src = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = src + text.size();
#if defined(__SSE2__)
    // Paths and names are nearly all plain ASCII: sixteen characters at a
    // time while they are, one at a time through the next sixteen where
    // they are not. What is left after the last sixteen is taken with the
    // characters before it: when all are plain, those took a byte each and
    // are written again as they were. A text of eight to sixteen characters
    // goes in two overlapping halves.
    if (text.size() >= 16) {
        while (end - src >= 16) {
            if (putPlainSixteen(p, src)) {
                p += 16;
                src += 16;
                continue;
            }
            for (const char16_t *const stop = src + 16; src < stop;)
                p = putJsonCharacter(p, src, end);
        }
        const qsizetype rest = end - src;
        if (rest > 0 && putPlainSixteen(p - (16 - rest), end - 16)) {
            p += rest;
            src = end;
        }
    } else if (text.size() >= 8 && putPlainEightToSixteen(p, src, text.size())) {
        p += text.size();
        src = end;
    }
#endif
    while (src != end) {
        const char16_t u = *src;
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
            *p++ = char(u);
            ++src;
        } else {
            p = putJsonCharacter(p, src, end);
        }
    }
    *p++ = '"';
    return p;
}

void appendJsonString(QByteArray &out, QStringView text)
{
    // Room for the worst case (6 bytes per unit), grown geometrically.
    const qsizetype start = out.size();
    const qsizetype needed = start + 2 + text.size() * 6;
    if (needed > out.capacity())
        out.reserve(std::max(needed, out.capacity() * 2));
    out.resize(needed);
    char *end = writeJsonString(out.data() + start, text);
    out.resize(end - out.constData());
}

bool appendCompactJson(QByteArray &out, const QJsonValue &value)
{
    return CompactWriter(out).write(value);
}

std::expected<QByteArray, EncodeError> JSONEncoder::encodeJson(const QJsonValue &value) const
{
    QByteArray out;
    out.reserve(1 << 16);
    if (!CompactWriter(out).write(value)) {
        if (auto error = findNonFinite(value, QString()))
            return std::unexpected(*error);
        return std::unexpected(EncodeError{{}, QStringLiteral("unable to encode a number that is not finite")});
    }
    return out;
}

Decoded<QJsonValue> JSONDecoder::parse(const QByteArray &bytes) const
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        // Qt refuses bare scalars at the top level; accept them as JSON does.
        QJsonParseError inner{};
        const QJsonDocument wrapped = QJsonDocument::fromJson('[' + bytes + ']', &inner);
        if (inner.error == QJsonParseError::NoError && wrapped.array().size() == 1)
            return wrapped.array().at(0);
        return std::unexpected(DecodeError{DecodeError::Kind::InvalidJson, {},
                                           error.errorString() + QStringLiteral(" at offset ") +
                                               QString::number(error.offset)});
    }
    if (document.isArray())
        return QJsonValue(document.array());
    return QJsonValue(document.object());
}

const JSONEncoder &sharedJSONEncoder()
{
    static const JSONEncoder encoder;
    return encoder;
}

const JSONDecoder &sharedJSONDecoder()
{
    static const JSONDecoder decoder;
    return decoder;
}

} // namespace rc::json
