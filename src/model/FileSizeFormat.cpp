#include "model/FileSizeFormat.h"

#include <QRegularExpression>

#include <cmath>

namespace rc {
namespace {

QString byteCountText(qint64 bytes, const QLocale &locale)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    const qint64 magnitude = bytes < 0 ? -bytes : bytes;
    if (magnitude < 1000)
        return locale.toString(bytes) + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));

    static const char *units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static const int decimals[] = {0, 1, 2, 2, 2, 2};
    double value = double(magnitude) / 1000.0;
    int unit = 0;
    for (;;) {
        // Round first: 999,999 bytes is "1 MB", not "1,000 KB".
        const double scale = std::pow(10.0, decimals[unit]);
        const double rounded = std::round(value * scale) / scale;
        if (rounded < 1000.0 || unit == 5) {
            value = rounded;
            break;
        }
        value /= 1000.0;
        ++unit;
    }
    QString number = locale.toString(value, 'f', decimals[unit]);
    if (decimals[unit] > 0) {
        // Drop zero fraction digits, and the separator when none remain.
        const QString point = locale.decimalPoint();
        const qsizetype at = number.lastIndexOf(point);
        if (at >= 0) {
            qsizetype end = number.size();
            while (end > at + point.size() && number.at(end - 1) == locale.zeroDigit().at(0))
                --end;
            if (end == at + point.size())
                end = at;
            number.truncate(end);
        }
    }
    if (bytes < 0)
        number.prepend(locale.negativeSign());
    return number + u' ' + QLatin1StringView(units[unit]);
}

} // namespace

QString formatFileSize(qint64 bytes, const QLocale &locale)
{
    return adjustedByteCountText(byteCountText(bytes, locale));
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
