#include "model/FileSizeFormat.h"

#include <QRegularExpression>

#include <cmath>

namespace rc {
namespace {

// Appends `value`, already rounded to `decimals` fraction digits, with the
// zero digits at the end of its fraction dropped (and the separator when
// none remain), in the locale's digits and decimal point.
void appendNumber(QString &text, double value, int decimals, const QLocale &locale)
{
    const QString zero = locale.zeroDigit();
    if (zero == u"0" && value < 1000.0) {
        // Latin digits and no grouping below 1000: only the decimal point is
        // the locale's. Written from integers, this costs a fraction of the
        // locale's floating-point formatting, which a library's thousands of
        // file sizes would otherwise pay each time.
        const int scale = decimals == 0 ? 1 : decimals == 1 ? 10 : 100;
        const qint64 scaled = std::llround(value * double(scale));
        const qint64 whole = scaled / scale;
        int fraction = int(scaled % scale);
        if (whole >= 100)
            text += QChar(u'0' + int(whole / 100));
        if (whole >= 10)
            text += QChar(u'0' + int(whole / 10 % 10));
        text += QChar(u'0' + int(whole % 10));
        if (fraction == 0)
            return;
        int digits = decimals;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        text += locale.decimalPoint();
        if (digits == 2) {
            text += QChar(u'0' + fraction / 10);
            fraction %= 10;
        }
        text += QChar(u'0' + fraction);
        return;
    }
    QString number = locale.toString(value, 'f', decimals);
    if (decimals > 0) {
        // Drop zero fraction digits, and the separator when none remain.
        const QString point = locale.decimalPoint();
        const qsizetype at = number.lastIndexOf(point);
        if (at >= 0) {
            qsizetype end = number.size();
            while (end > at + point.size() && number.at(end - 1) == zero.at(0))
                --end;
            if (end == at + point.size())
                end = at;
            number.truncate(end);
        }
    }
    text += number;
}

QString byteCountText(qint64 bytes, const QLocale &locale, ByteUnit largestUnit)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    const qint64 magnitude = bytes < 0 ? -bytes : bytes;
    if (magnitude < 1000 || largestUnit == ByteUnit::bytes)
        return locale.toString(bytes) + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));

    static const char *units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static const int decimals[] = {0, 1, 2, 2, 2, 2};
    double value = double(magnitude) / 1000.0;
    int unit = 0;
    const int lastUnit = int(largestUnit) - 1;
    for (;;) {
        // Round first: 999,999 bytes is "1 MB", not "1,000 KB".
        const double scale = std::pow(10.0, decimals[unit]);
        const double rounded = std::round(value * scale) / scale;
        if (rounded < 1000.0 || unit == lastUnit) {
            value = rounded;
            break;
        }
        value /= 1000.0;
        ++unit;
    }
    QString text;
    text.reserve(16);
    if (bytes < 0)
        text += locale.negativeSign();
    appendNumber(text, value, decimals[unit], locale);
    text += u' ';
    text += QLatin1StringView(units[unit]);
    return text;
}

} // namespace

QString formatFileSize(qint64 bytes, const QLocale &locale)
{
    // The two adjustments would find nothing in this formatter's own text
    // (a blank always precedes the unit, which is never Korean), so they are
    // left to texts of other formatters.
    return byteCountText(bytes, locale, ByteUnit::EB);
}

QString formatFileSize(qint64 bytes, ByteUnit largestUnit, const QLocale &locale)
{
    return byteCountText(bytes, locale, largestUnit);
}

QString formatFileSize(qint64 bytes, NoSizeText noSize, const QLocale &locale)
{
    switch (noSize) {
    case NoSizeText::emptyBelowOne:
        if (bytes < 1)
            return QString();
        break;
    case NoSizeText::unknownBelowOne:
        if (bytes < 1)
            return QStringLiteral("?");
        break;
    case NoSizeText::unknownBelowZero:
        if (bytes < 0)
            return QStringLiteral("?");
        break;
    case NoSizeText::dashBelowOne:
        if (bytes < 1)
            return QStringLiteral("-");
        break;
    case NoSizeText::zeroKBAtZero:
        if (bytes == 0)
            return QStringLiteral("0 KB");
        break;
    }
    return byteCountText(bytes, locale, ByteUnit::EB);
}

const QLocale &threadLocale()
{
    static thread_local const QLocale locale;
    return locale;
}

QString shownFileSize(qint64 bytes, const QString &stored, const QLocale &locale)
{
    if (bytes > 0 || (bytes == 0 && stored.isEmpty()))
        return formatFileSize(bytes, locale);
    return stored;
}

QString adjustedByteCountText(QString text)
{
    text.replace(QStringLiteral("바이트"), QStringLiteral("Byte"));
    static const QRegularExpression digitThenLetter(QStringLiteral("(?<=[0-9])(?=[A-Za-z])"));
    const auto match = digitThenLetter.match(text);
    if (match.hasMatch())
        text.insert(match.capturedStart(), u' ');
    return text;
}

} // namespace rc
