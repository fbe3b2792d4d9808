#include "model/DateTimeFormat.h"

#include <QRegularExpression>

namespace rc {

QString shortTimeFormatWithoutSeconds(const QLocale &locale)
{
    // The seconds with the separator before them ("HH:mm:ss", "h.mm.ss"),
    // and any fraction after them.
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+(?:[.,]z+)?"));
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    return format.simplified();
}

QString formatDateShort(const QDateTime &date, const QLocale &locale)
{
    return locale.toString(date.toLocalTime().date(), QLocale::ShortFormat);
}

QString formatDateTimeShort(const QDateTime &date, const QLocale &locale)
{
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + u' '
           + locale.toString(local.time(), shortTimeFormatWithoutSeconds(locale));
}

} // namespace rc
