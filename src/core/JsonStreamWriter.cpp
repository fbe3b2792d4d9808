#include "core/JsonStreamWriter.h"

#include <QLocale>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rc::json {
namespace {

inline char *putDigits(char *out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + count;
}

// The proleptic Gregorian date of a day count from 1970-01-01.
void civilFromDays(qint64 days, qint64 &year, int &month, int &day)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

StreamWriter::StreamWriter(QByteArray &out) : m_out(out)
{
    const qsizetype used = out.size();
    out.resize(std::max<qsizetype>(out.capacity(), used + 256));
    m_begin = out.data();
    m_p = m_begin + used;
    m_end = m_begin + out.size();
}

void StreamWriter::finish()
{
    m_out.resize(size());
    m_begin = m_out.data();
    m_p = m_begin + m_out.size();
    m_end = m_p;
}

void StreamWriter::grow(qsizetype n)
{
    const qsizetype used = size();
    const qsizetype wanted = std::max<qsizetype>(used + n, 2 * (m_end - m_begin));
    m_out.resize(used);
    m_out.reserve(wanted);
    m_out.resize(m_out.capacity());
    m_begin = m_out.data();
    m_p = m_begin + used;
    m_end = m_begin + m_out.size();
}

void StreamWriter::append(const char *text, qsizetype size)
{
    char *p = reserve(size);
    std::memcpy(p, text, size_t(size));
    m_p = p + size;
}

void StreamWriter::writeInteger(qint64 v)
{
    char buffer[24];
    char *end = buffer + sizeof buffer;
    const char *p = detail::decimalDigits(v, end);
    append(p, end - p);
}

void StreamWriter::writeDouble(double v)
{
    if (!std::isfinite(v)) {
        m_failed = true;
        writeNull();
        return;
    }
    // The tree holds the number as QJsonValue does: an integral double that
    // fits is an integer there and is written without an exponent.
    const QVariant held = QJsonValue(v).toVariant();
    if (held.typeId() == QMetaType::LongLong) {
        writeInteger(held.toLongLong());
        return;
    }
    const QByteArray text = QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
    append(text.constData(), text.size());
}

void StreamWriter::writeString(QStringView text)
{
    char *p = reserve(2 + 6 * text.size());
    m_p = writeJsonString(p, text);
}

void StreamWriter::writePlainAscii(QLatin1StringView text)
{
    char *p = reserve(text.size() + 2);
    *p++ = '"';
    std::memcpy(p, text.data(), size_t(text.size()));
    p += text.size();
    *p++ = '"';
    m_p = p;
}

void StreamWriter::writeDate(const QDateTime &date)
{
    if (!date.isValid()) {
        writeString(dateText(date));
        return;
    }
    const qint64 secs = floorDiv(date.toMSecsSinceEpoch(), 1000);
    const qint64 days = floorDiv(secs, 86400);
    const int secondOfDay = int(secs - days * 86400);
    // The files of a folder were mostly made on a few days: the date part of
    // the last day written is kept.
    DayText &last = m_lastDay;
    if (days != last.days) {
        qint64 year;
        int month, day;
        civilFromDays(days, year, month, day);
        last.days = days;
        last.inRange = year >= 1 && year <= 9999;
        if (last.inRange) {
            char *t = putDigits(last.text, int(year), 4);
            *t++ = '-';
            t = putDigits(t, month, 2);
            *t++ = '-';
            putDigits(t, day, 2);
        }
    }
    if (!last.inRange) {
        writeString(dateText(date));
        return;
    }
    static constexpr char kTwoDigits[] = "00010203040506070809101112131415161718192021222324252627282930313233343536"
                                         "37383940414243444546474849505152535455565758596061626364656667686970717273"
                                         "7475767778798081828384858687888990919293949596979899";
    const auto putTwo = [](char *out, int value) {
        out[0] = kTwoDigits[2 * value];
        out[1] = kTwoDigits[2 * value + 1];
    };
    char *p = reserve(22);
    p[0] = '"';
    std::memcpy(p + 1, last.text, sizeof last.text);
    p[11] = 'T';
    putTwo(p + 12, secondOfDay / 3600);
    p[14] = ':';
    putTwo(p + 15, secondOfDay / 60 % 60);
    p[17] = ':';
    putTwo(p + 18, secondOfDay % 60);
    p[20] = 'Z';
    p[21] = '"';
    m_p = p + 22;
}

void StreamWriter::writeUuid(const QUuid &uuid)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    uchar bytes[16];
    for (int i = 0; i < 4; ++i)
        bytes[i] = uchar(uuid.data1 >> (24 - 8 * i));
    bytes[4] = uchar(uuid.data2 >> 8);
    bytes[5] = uchar(uuid.data2);
    bytes[6] = uchar(uuid.data3 >> 8);
    bytes[7] = uchar(uuid.data3);
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = uuid.data4[i];
    char *p = reserve(38);
    *p++ = '"';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *p++ = '-';
        *p++ = hex[bytes[i] >> 4];
        *p++ = hex[bytes[i] & 0xF];
    }
    *p++ = '"';
    m_p = p;
}

void StreamWriter::writeFileURL(const QString &path)
{
    // The common absolute path, percent-encoded as fileURLText does it;
    // anything else (non-ASCII, controls, "//host") takes QUrl's text.
    static constexpr char hex[] = "0123456789ABCDEF";
    if (path.startsWith(u'/') && !path.startsWith(QLatin1StringView("//"))) {
        char *out = reserve(9 + path.size() * 3);
        std::memcpy(out, "\"file://", 8);
        out += 8;
        const char16_t *src = reinterpret_cast<const char16_t *>(path.constData());
        const char16_t *const end = src + path.size();
        for (; src != end; ++src) {
            const char16_t c = *src;
            if (detail::isPlainPathChar(c)) {
                *out++ = char(c);
            } else if (c >= 0x20 && c < 0x7F) {
                *out++ = '%';
                *out++ = hex[c >> 4];
                *out++ = hex[c & 0xF];
            } else {
                break;
            }
        }
        if (src == end) {
            *out++ = '"';
            m_p = out;
            return;
        }
    }
    writeString(fileURLText(path));
}

void StreamWriter::writeBase64(const QByteArray &data)
{
    const QByteArray text = data.toBase64();
    char *p = reserve(text.size() + 2);
    *p++ = '"';
    std::memcpy(p, text.constData(), size_t(text.size()));
    p += text.size();
    *p++ = '"';
    m_p = p;
}

void StreamWriter::writeTree(const QJsonValue &value)
{
    QByteArray text;
    if (!appendCompactJson(text, value)) {
        m_failed = true;
        writeNull();
        return;
    }
    append(text.constData(), text.size());
}

// ---- objects ---------------------------------------------------------------------

StreamObject::StreamObject(StreamWriter &out) : m_out(out), m_start(out.size())
{
    m_out.append('{');
}

void StreamObject::beginMember(QLatin1StringView key)
{
    if (!m_members.isEmpty()) {
        // For ASCII keys byte order is QJsonObject's order; any other key
        // is placed by end() with Qt's own comparison.
        if (!keyLess(m_members.last().key, key))
            m_ordered = false;
        m_out.append(',');
    }
    m_members.append({key, m_out.size()});
    bool plain = true;
    for (char c : key) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\')
            plain = false;
    }
    if (plain) {
        char *p = m_out.reserve(key.size() + 3);
        *p++ = '"';
        std::memcpy(p, key.data(), size_t(key.size()));
        p += key.size();
        *p++ = '"';
        *p++ = ':';
        m_out.advance(p);
        return;
    }
    m_ordered = false;
    m_out.writeString(QString::fromUtf8(key.data(), key.size()));
    m_out.append(':');
}

void StreamObject::end()
{
    if (!m_ordered)
        reorder();
    m_out.append('}');
}

// Members put out of order or twice: sorted as QJsonObject sorts its keys,
// the last value of a key kept, as QJsonObject::insert keeps it.
void StreamObject::reorder()
{
    struct Span {
        QString key;
        qsizetype begin;
        qsizetype end;
    };
    QList<Span> spans;
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        const qsizetype end = i + 1 < m_members.size() ? m_members[i + 1].begin - 1 : m_out.size();
        spans.append({QString::fromUtf8(m_members[i].key.data(), m_members[i].key.size()), m_members[i].begin, end});
    }
    std::stable_sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.key < b.key; });
    const qsizetype base = m_start + 1;
    const QByteArray members(m_out.data() + base, m_out.size() - base);
    m_out.truncate(base);
    bool first = true;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        if (i + 1 < spans.size() && spans[i + 1].key == spans[i].key)
            continue; // a later put of the same key wins
        if (!first)
            m_out.append(',');
        first = false;
        m_out.append(members.constData() + (spans[i].begin - base), spans[i].end - spans[i].begin);
    }
}

} // namespace rc::json
