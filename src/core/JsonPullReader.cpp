#include "core/JsonPullReader.h"

#include "core/JsonByteScan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace rc::json {
namespace {

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One UTF-8 sequence at p, as strict as Qt's JSON parser (no overlong
// forms, no surrogates, nothing above U+10FFFF) and stricter on
// noncharacters, which go to Qt's parser. 0 when the text ends inside the
// sequence, -1 when it is invalid; else its length, the code point in `cp`.
inline int utf8Sequence(const char *p, const char *end, char32_t &cp)
{
    const unsigned char b0 = static_cast<unsigned char>(*p);
    int length;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return -1;
    }
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char b = static_cast<unsigned char>(p[i]);
        if ((b & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE)
        return -1;
    return length;
}

inline int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void PullReader::truncate()
{
    m_error = true;
    m_truncated = true;
}

bool PullReader::atEnd()
{
    return !m_error && !skipSpace();
}

bool PullReader::expectLiteral(const char *word, qsizetype size)
{
    if (m_end - m_p < size) {
        if (std::memcmp(m_p, word, size_t(m_end - m_p)) == 0)
            truncate();
        else
            m_error = true;
        return false;
    }
    if (std::memcmp(m_p, word, size_t(size)) != 0) {
        m_error = true;
        return false;
    }
    m_p += size;
    return true;
}

bool PullReader::readBool(bool &out)
{
    switch (peek()) {
    case Kind::True:
        out = true;
        return expectLiteral("true", 4);
    case Kind::False:
        out = false;
        return expectLiteral("false", 5);
    default:
        skipValue();
        return false;
    }
}

bool PullReader::takeDigits(const char *&p)
{
    if (p == m_end)
        return truncate(), false;
    if (!isDigit(*p))
        return m_error = true, false;
    while (p != m_end && isDigit(*p))
        ++p;
    return true;
}

bool PullReader::scanNumber(const char *&end, bool &isInteger)
{
    const char *p = m_p;
    isInteger = true;
    if (*p == '-')
        ++p;
    if (p == m_end)
        return truncate(), false;
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        while (p != m_end && isDigit(*p))
            ++p;
    } else {
        return m_error = true, false;
    }
    if (p != m_end && *p == '.') {
        isInteger = false;
        if (!takeDigits(++p))
            return false;
    }
    if (p != m_end && (*p == 'e' || *p == 'E')) {
        isInteger = false;
        ++p;
        if (p != m_end && (*p == '+' || *p == '-'))
            ++p;
        if (!takeDigits(p))
            return false;
    }
    // A number that runs to the end of the text may go on in more text.
    if (p == m_end)
        return truncate(), false;
    end = p;
    return true;
}

bool PullReader::parseInteger(const char *begin, const char *end, qint64 &out) const
{
    const bool negative = *begin == '-';
    const char *p = negative ? begin + 1 : begin;
    if (end - p > 19)
        return false;
    quint64 magnitude = 0;
    for (; p != end; ++p) {
        const quint64 digit = quint64(*p - '0');
        if (magnitude > (~quint64(0) - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        if (magnitude > quint64(1) << 63)
            return false;
        out = magnitude == quint64(1) << 63 ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    } else {
        if (magnitude > quint64(std::numeric_limits<qint64>::max()))
            return false;
        out = qint64(magnitude);
    }
    return true;
}

bool PullReader::takeNumber(NumberText &number)
{
    if (peek() != Kind::Number) {
        skipValue();
        return false;
    }
    if (!scanNumber(number.end, number.isInteger))
        return false;
    number.begin = m_p;
    m_p = number.end;
    return true;
}

bool PullReader::numberAsDouble(const NumberText &number, double &out)
{
    bool ok = false;
    out = QByteArrayView(number.begin, number.end - number.begin).toDouble(&ok);
    if (!ok) // out of the double range: Qt's parser refuses the text
        m_error = true;
    return ok;
}

bool PullReader::readInteger(qint64 &out)
{
    NumberText number;
    if (!takeNumber(number))
        return false;
    if (number.isInteger && parseInteger(number.begin, number.end, out))
        return true;
    double d;
    if (!numberAsDouble(number, d))
        return false;
    if (d != std::trunc(d) || d < -9.223372036854775808e18 || d >= 9.223372036854775808e18)
        return false;
    out = qint64(d);
    return true;
}

bool PullReader::readDouble(double &out)
{
    NumberText number;
    if (!takeNumber(number))
        return false;
    qint64 integer;
    if (number.isInteger && parseInteger(number.begin, number.end, integer)) {
        out = double(integer);
        return true;
    }
    double d;
    if (!numberAsDouble(number, d))
        return false;
    // Qt keeps an integral number as an integer, so "-0.0" reads back as 0.
    out = d == 0 ? 0.0 : d;
    return true;
}

bool PullReader::takePlainString(QByteArrayView &text)
{
    const char *contents = m_p + 1;
    const char *stop = plainStringEnd(contents, m_end);
    if (stop == m_end || *stop != '"')
        return false;
    text = QByteArrayView(contents, stop - contents);
    m_p = stop + 1;
    return true;
}

bool PullReader::readString(QString &out)
{
    if (peek() != Kind::String) {
        skipValue();
        return false;
    }
    QByteArrayView plain;
    if (takePlainString(plain)) {
        assignAscii(out, plain);
        return true;
    }
    return readStringSlow(m_p + 1, out);
}

void PullReader::assignAscii(QString &out, QByteArrayView text)
{
    // A string read again and again (a decoder's scratch record) keeps its
    // buffer: no allocation per value when it holds it alone.
    if (!out.isDetached() || out.capacity() < text.size()) {
        out = QString::fromLatin1(text.data(), text.size());
        return;
    }
    out.resize(text.size());
    char16_t *const to = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        to[i] = char16_t(uchar(text[i]));
}

bool PullReader::readStringRef(StringRef &out)
{
    if (peek() != Kind::String) {
        skipValue();
        return false;
    }
    out.isAscii = takePlainString(out.ascii);
    return out.isAscii || readStringSlow(m_p + 1, out.text);
}

// Strings with escapes or non-ASCII text. Escapes as Qt reads them: each
// \uXXXX is one UTF-16 unit (a pair of them makes one character, a lone one
// stays lone); escapes Qt takes beyond JSON's own ("\q") go to Qt's parser.
bool PullReader::readStringSlow(const char *contents, QString &out)
{
    const char *p = contents;
    // Text without escapes: validate, then convert in one go.
    const char *q = p;
    while (q != m_end && *q != '"' && *q != '\\') {
        char32_t cp;
        const int n = utf8Sequence(q, m_end, cp);
        if (n == 0)
            return truncate(), false;
        if (n < 0)
            return m_error = true, false;
        q += n;
    }
    if (q == m_end)
        return truncate(), false;
    if (*q == '"') {
        out = QString::fromUtf8(p, q - p);
        m_p = q + 1;
        return true;
    }
    QString text = QString::fromUtf8(p, q - p);
    p = q;
    while (p != m_end && *p != '"') {
        if (*p != '\\') {
            char32_t cp;
            const int n = utf8Sequence(p, m_end, cp);
            if (n == 0)
                return truncate(), false;
            if (n < 0)
                return m_error = true, false;
            if (cp < 0x80) {
                text.append(QChar(char16_t(cp)));
            } else if (QChar::requiresSurrogates(cp)) {
                text.append(QChar(QChar::highSurrogate(cp)));
                text.append(QChar(QChar::lowSurrogate(cp)));
            } else {
                text.append(QChar(char16_t(cp)));
            }
            p += n;
            continue;
        }
        if (m_end - p < 2)
            return truncate(), false;
        const char e = p[1];
        p += 2;
        switch (e) {
        case '"': text.append(u'"'); break;
        case '\\': text.append(u'\\'); break;
        case '/': text.append(u'/'); break;
        case 'b': text.append(QChar(0x08)); break;
        case 'f': text.append(QChar(0x0C)); break;
        case 'n': text.append(QChar(0x0A)); break;
        case 'r': text.append(QChar(0x0D)); break;
        case 't': text.append(QChar(0x09)); break;
        case 'u': {
            if (m_end - p < 4)
                return truncate(), false;
            int unit = 0;
            for (int i = 0; i < 4; ++i) {
                const int h = hexDigit(p[i]);
                if (h < 0)
                    return m_error = true, false;
                unit = unit * 16 + h;
            }
            p += 4;
            text.append(QChar(char16_t(unit)));
            break;
        }
        default:
            return m_error = true, false;
        }
    }
    if (p == m_end)
        return truncate(), false;
    m_p = p + 1;
    out = std::move(text);
    return true;
}

void PullReader::skipValue()
{
    switch (peek()) {
    case Kind::Object: {
        if (!beginObject())
            return;
        bool first = true;
        QByteArrayView key;
        while (nextMember(first, key))
            skipValue();
        return;
    }
    case Kind::Array: {
        if (!beginArray())
            return;
        bool first = true;
        while (nextElement(first))
            skipValue();
        return;
    }
    case Kind::String: {
        // Skipped strings are validated like read ones.
        QByteArrayView plain;
        QString ignored;
        if (!takePlainString(plain))
            readStringSlow(m_p + 1, ignored);
        return;
    }
    case Kind::Number: {
        NumberText number;
        double ignored;
        if (takeNumber(number) && !number.isInteger)
            numberAsDouble(number, ignored);
        return;
    }
    case Kind::True:
        expectLiteral("true", 4);
        return;
    case Kind::False:
        expectLiteral("false", 5);
        return;
    case Kind::Null:
        expectLiteral("null", 4);
        return;
    case Kind::Invalid:
        if (!m_error) {
            if (m_p == m_end)
                truncate();
            else
                m_error = true;
        }
        return;
    }
}

bool PullReader::enter(Kind kind)
{
    if (peek() != kind) {
        skipValue();
        return false;
    }
    if (++m_depth > kMaxDepth)
        return m_error = true, false;
    ++m_p;
    return true;
}

bool PullReader::beginObject()
{
    return enter(Kind::Object);
}

bool PullReader::beginArray()
{
    return enter(Kind::Array);
}

bool PullReader::readKey(QByteArrayView &key)
{
    if (takePlainString(key))
        return true;
    if (!readStringSlow(m_p + 1, m_scratch))
        return false;
    m_keyScratch = m_scratch.toUtf8();
    key = m_keyScratch;
    return true;
}

bool PullReader::nextItem(bool &first, char close)
{
    if (m_error)
        return false;
    if (!skipSpace())
        return truncate(), false;
    const bool wasFirst = std::exchange(first, false);
    if (*m_p == close) {
        ++m_p;
        --m_depth;
        return false;
    }
    if (!wasFirst) {
        if (*m_p != ',')
            return m_error = true, false;
        ++m_p;
    }
    return true;
}

bool PullReader::nextMember(bool &first, QByteArrayView &key)
{
    if (!nextItem(first, '}'))
        return false;
    if (!skipSpace())
        return truncate(), false;
    if (*m_p != '"')
        return m_error = true, false;
    if (!readKey(key))
        return false;
    if (!skipSpace())
        return truncate(), false;
    if (*m_p != ':')
        return m_error = true, false;
    ++m_p;
    return true;
}

bool PullReader::nextElement(bool &first)
{
    return nextItem(first, ']');
}

std::optional<QJsonValue> PullReader::treeOf(const char *begin, const char *end)
{
    while (begin != end && isSpace(*begin))
        ++begin;
    const QByteArray text = QByteArray::fromRawData(begin, end - begin);
    QJsonParseError error{};
    if (begin != end && (*begin == '{' || *begin == '[')) {
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + text + ']', &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().at(0);
}

} // namespace rc::json
