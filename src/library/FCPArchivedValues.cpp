#include "library/FCPArchivedValues.h"

#include <QStringList>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace rc::FCPMissingReferenceParser {

using platform::ArchivedValue;

const QSet<QString> &allowedArchiveClasses()
{
    static const QSet<QString> classes{
        QStringLiteral("NSDictionary"), QStringLiteral("NSMutableDictionary"), QStringLiteral("NSArray"),
        QStringLiteral("NSMutableArray"), QStringLiteral("NSString"), QStringLiteral("NSNumber"),
        QStringLiteral("NSData"), QStringLiteral("NSDate"), QStringLiteral("NSURL"),
        QStringLiteral("NSUUID"), QStringLiteral("NSNull")};
    return classes;
}

std::optional<ArchivedDictionary> unarchiveDictionary(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    platform::KeyedArchiveOptions options;
    options.allowedClasses = allowedArchiveClasses();
    const auto decoded = platform::decodeKeyedArchive(bytes, options);
    if (!decoded || decoded->kind() != ArchivedValue::Kind::dictionary)
        return std::nullopt;
    ArchivedDictionary result;
    for (const platform::ArchivedEntry &entry : decoded->dictionaryEntries()) {
        if (const std::optional<QString> key = entry.key.toString())
            result.insert(*key, entry.value);
    }
    return result;
}

std::optional<ArchivedDictionary> textKeyedDictionary(const ArchivedValue &value)
{
    if (value.kind() != ArchivedValue::Kind::dictionary)
        return std::nullopt;
    ArchivedDictionary result;
    for (const platform::ArchivedEntry &entry : value.dictionaryEntries()) {
        const std::optional<QString> key = entry.key.toString();
        if (!key)
            return std::nullopt;
        result.insert(*key, entry.value);
    }
    return result;
}

std::optional<QString> stringValue(const ArchivedValue *value)
{
    if (!value)
        return std::nullopt;
    if (const std::optional<QString> text = value->toString())
        return text;
    if (value->kind() != ArchivedValue::Kind::array)
        return std::nullopt;
    QStringList texts;
    for (const ArchivedValue &element : value->arrayElements()) {
        if (const std::optional<QString> text = element.toString())
            texts.append(*text);
    }
    if (texts.isEmpty())
        return std::nullopt;
    return texts.join(QLatin1String(", "));
}

namespace {

// A sign and decimal digits, nothing else (no blanks, no grouping).
std::optional<qint64> decimalText(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulated negatively so that the minimum value fits.
    qint64 value = 0;
    constexpr qint64 minimum = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (value < (minimum + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == minimum)
            return std::nullopt;
        value = -value;
    }
    return value;
}

} // namespace

std::optional<qint64> int64Value(const ArchivedValue *value)
{
    if (!value)
        return std::nullopt;
    if (const std::optional<qint64> integer = value->toInteger())
        return integer;
    if (const std::optional<bool> flag = value->toBool())
        return *flag ? 1 : 0;
    if (const std::optional<double> real = value->toReal()) {
        const double truncated = std::trunc(*real);
        // 2^63 is exactly representable; anything at or beyond it is out of range.
        if (!std::isfinite(truncated) || truncated >= 9223372036854775808.0 || truncated < -9223372036854775808.0)
            return std::nullopt;
        return qint64(truncated);
    }
    if (const std::optional<QString> text = value->toString())
        return decimalText(*text);
    return std::nullopt;
}

std::optional<int> intValue(const ArchivedValue *value)
{
    const std::optional<qint64> wide = int64Value(value);
    if (!wide || *wide < std::numeric_limits<int>::min() || *wide > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*wide);
}

namespace {

bool isCBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// strtod in the C locale, independent of whatever locale the process runs in.
std::optional<double> parseCDouble(const QByteArray &bytes)
{
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    if (!cLocale)
        return std::nullopt;
    char *end = nullptr;
    const double result = strtod_l(bytes.constData(), &end, cLocale);
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return result;
}

} // namespace

std::optional<double> doubleValue(const ArchivedValue *value)
{
    if (!value)
        return std::nullopt;
    if (const std::optional<double> real = value->toReal())
        return real;
    if (const std::optional<qint64> integer = value->toInteger())
        return double(*integer);
    if (const std::optional<bool> flag = value->toBool())
        return *flag ? 1.0 : 0.0;
    const std::optional<QString> text = value->toString();
    if (!text || text->isEmpty() || isCBlank(text->front().unicode()))
        return std::nullopt;
    const QByteArray bytes = text->toUtf8();
    // An embedded NUL would end strtod's view of the text early.
    if (bytes.contains('\0'))
        return std::nullopt;
    return parseCDouble(bytes);
}

} // namespace rc::FCPMissingReferenceParser
