#include "core/JsonStreamCodec.h"

#include <array>
#include <cstring>

namespace rc::json {
namespace {

// The ASCII digits at text[from, from + count), or -1.
inline int digitsAt(const char *text, int from, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[from + i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

inline bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 1970-01-01 to a proleptic Gregorian date.
inline qint64 daysFromCivil(qint64 year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// "yyyy-MM-ddTHH:mm:ssZ" as parseDateText reads it; nothing for any other
// form (the caller then asks parseDateText itself).
std::optional<QDateTime> fastDate(QByteArrayView text)
{
    if (text.size() != 20)
        return std::nullopt;
    const char *t = text.data();
    const int year = digitsAt(t, 0, 4), month = digitsAt(t, 5, 2), day = digitsAt(t, 8, 2);
    const int hour = digitsAt(t, 11, 2), minute = digitsAt(t, 14, 2), second = digitsAt(t, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || t[4] != '-' || t[7] != '-' ||
        t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != 'Z')
        return std::nullopt;
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // QDate has no year 0.
    if (year < 1 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    if (day > monthDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0))
        return std::nullopt;
    const qint64 secs = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return QDateTime::fromMSecsSinceEpoch(secs * 1000, Qt::UTC);
}

// Hex digit values, 0xFF for any other byte.
constexpr std::array<uchar, 256> kHexValues = [] {
    std::array<uchar, 256> table{};
    table.fill(0xFF);
    for (int c = 0; c < 10; ++c)
        table['0' + c] = uchar(c);
    for (int c = 0; c < 6; ++c) {
        table['a' + c] = uchar(10 + c);
        table['A' + c] = uchar(10 + c);
    }
    return table;
}();

std::optional<QUuid> fastUuid(QByteArrayView text)
{
    if (text.size() != 36)
        return std::nullopt;
    const auto *t = reinterpret_cast<const uchar *>(text.data());
    if (t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-')
        return std::nullopt;
    static constexpr int starts[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    uchar bytes[16];
    uchar bad = 0;
    for (int i = 0; i < 16; ++i) {
        const uchar hi = kHexValues[t[starts[i]]], lo = kHexValues[t[starts[i] + 1]];
        bad |= hi | lo;
        bytes[i] = uchar((hi << 4) | (lo & 0x0F));
    }
    if (bad & 0xF0)
        return std::nullopt;
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char *>(bytes), 16));
}

inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "file:///..." of plain characters and %XX of printable ASCII, as
// parseFileURLText's own fast reading takes it, into `path` (in its own
// buffer when that is large enough and not shared); false for anything
// else, `path` then left in no particular state.
bool fastFileURL(QByteArrayView text, QString &path)
{
    static constexpr char scheme[] = "file:///";
    constexpr qsizetype schemeSize = sizeof scheme - 1;
    if (text.size() < schemeSize || std::memcmp(text.data(), scheme, schemeSize) != 0)
        return false;
    const qsizetype room = text.size() - schemeSize + 1;
    if (!path.isDetached() || path.capacity() < room)
        path = QString(room, Qt::Uninitialized);
    else
        path.resize(room);
    char16_t *out = reinterpret_cast<char16_t *>(path.data());
    char16_t *const begin = out;
    const char *t = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = schemeSize - 1; i < n; ++i) {
        const char c = t[i];
        if (detail::isPlainPathChar(char16_t(c))) {
            *out++ = char16_t(c);
        } else if (c == '%' && i + 2 < n) {
            const int hi = hexValue(t[i + 1]), lo = hexValue(t[i + 2]);
            const int byte = hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
            if (byte < 0x20 || byte >= 0x7F)
                return false;
            *out++ = char16_t(byte);
            i += 2;
        } else {
            return false;
        }
    }
    path.truncate(out - begin);
    if (path.isEmpty() || !path.startsWith(u'/'))
        return false;
    qsizetype size = path.size();
    while (size > 1 && path.at(size - 1) == u'/')
        --size;
    path.truncate(size);
    return true;
}

} // namespace

bool StreamCodec<QDateTime>::read(PullReader &in, QDateTime &out)
{
    PullReader::StringRef text;
    if (!in.readStringRef(text))
        return false;
    std::optional<QDateTime> date = text.isAscii ? fastDate(text.ascii) : std::nullopt;
    if (!date)
        date = parseDateText(text.toString());
    if (!date)
        return false;
    out = *date;
    return true;
}

bool StreamCodec<QUuid>::read(PullReader &in, QUuid &out)
{
    PullReader::StringRef text;
    if (!in.readStringRef(text))
        return false;
    std::optional<QUuid> uuid = text.isAscii ? fastUuid(text.ascii) : std::nullopt;
    if (!uuid)
        uuid = parseUuidText(text.toString());
    if (!uuid)
        return false;
    out = *uuid;
    return true;
}

bool StreamCodec<QByteArray>::read(PullReader &in, QByteArray &out)
{
    PullReader::StringRef text;
    if (!in.readStringRef(text))
        return false;
    const QByteArray latin1 = text.isAscii ? text.ascii.toByteArray() : text.text.toLatin1();
    auto result = QByteArray::fromBase64Encoding(latin1, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    out = std::move(result.decoded);
    return true;
}

bool StreamCodec<FileURL>::read(PullReader &in, FileURL &out)
{
    PullReader::StringRef text;
    if (!in.readStringRef(text))
        return false;
    if (text.isAscii && fastFileURL(text.ascii, out.path))
        return true;
    std::optional<QString> path = parseFileURLText(text.toString());
    if (!path)
        return false;
    out.path = std::move(*path);
    return true;
}

// ---- member reader ---------------------------------------------------------------

int MemberReader::find(QByteArrayView key)
{
    const auto same = [&](std::string_view name) {
        return qsizetype(name.size()) == key.size() && std::memcmp(name.data(), key.data(), name.size()) == 0;
    };
    if (m_hint < m_count && same(m_names[m_hint]))
        return m_hint++;
    for (int i = 0; i < m_count; ++i) {
        if (same(m_names[i])) {
            m_hint = i + 1;
            return i;
        }
    }
    return -1;
}

bool MemberReader::next()
{
    QByteArrayView key;
    if (m_failed) {
        // Whatever is left of the object is consumed, so the reader stands
        // after the record.
        if (!m_closed)
            while (m_in.nextMember(m_first, key))
                m_in.skipValue();
        m_closed = true;
        return false;
    }
    while (m_in.nextMember(m_first, key)) {
        const int i = find(key);
        if (i >= 0) {
            m_index = i;
            return true;
        }
        m_in.skipValue();
    }
    m_closed = true;
    return false;
}

bool MemberReader::takeNull()
{
    if (m_in.peek() != PullReader::Kind::Null)
        return false;
    m_in.skipValue();
    return true;
}

} // namespace rc::json
