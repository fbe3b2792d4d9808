#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace rc {

// A date with its time of day as the panels show it: the locale's short
// date, a blank, and its short time without seconds, in local time. Some
// locales' short time carries seconds (the C locale's is "HH:mm:ss"); a
// panel never shows them.
QString formatDateTimeShort(const QDateTime &date, const QLocale &locale = QLocale());

// A date alone as the panels show it: the locale's short date, in local time.
QString formatDateShort(const QDateTime &date, const QLocale &locale = QLocale());

// The locale's short time format with its seconds taken out.
QString shortTimeFormatWithoutSeconds(const QLocale &locale);

} // namespace rc
