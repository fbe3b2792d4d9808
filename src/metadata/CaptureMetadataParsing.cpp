#include "metadata/CaptureMetadataParsing.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace rc {

namespace {

bool isDigits(QStringView text)
{
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return !text.isEmpty();
}

// Strict "yyyy-MM-ddTHH:mm:ss" followed by "Z" or "+HH:MM"/"-HH:MM".
std::optional<QDateTime> parseInternetDateTime(QStringView text)
{
    if (text.size() != 20 && text.size() != 25)
        return std::nullopt;
    const auto at = [&](qsizetype i) { return text[i]; };
    if (at(4) != u'-' || at(7) != u'-' || at(10) != u'T' || at(13) != u':' || at(16) != u':')
        return std::nullopt;
    const auto number = [&](qsizetype from, qsizetype length) -> std::optional<int> {
        const QStringView part = text.sliced(from, length);
        if (!isDigits(part))
            return std::nullopt;
        return part.toInt();
    };
    const auto year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const auto hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    const QTime time(*hour, *minute, *second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (text.size() == 20) {
        if (at(19) != u'Z')
            return std::nullopt;
    } else {
        const QChar sign = at(19);
        if ((sign != u'+' && sign != u'-') || at(22) != u':')
            return std::nullopt;
        const auto offsetHours = number(20, 2), offsetMinutes = number(23, 2);
        if (!offsetHours || !offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = (*offsetHours * 3600 + *offsetMinutes * 60) * (sign == u'-' ? -1 : 1);
    }
    const QDateTime parsed(date, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toUTC();
}

bool isCSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == QChar(0);
}

// strtod in the C locale, accepted only when it consumes the whole piece.
std::optional<double> wholeNumber(const QString &piece)
{
    if (piece.isEmpty() || isCSpace(piece.front()))
        return std::nullopt;
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = piece.toUtf8();
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QDateTime> parseCaptureDate(const QString &text)
{
    if (auto parsed = parseInternetDateTime(text))
        return parsed;
    // A zone written "+0900" gains its colon.
    const qsizetype n = text.size();
    if (n < 5)
        return std::nullopt;
    const QChar sign = text[n - 5];
    if ((sign != u'+' && sign != u'-') || !isDigits(QStringView(text).sliced(n - 4)))
        return std::nullopt;
    const QString rewritten = text.left(n - 2) + u':' + text.right(2);
    return parseInternetDateTime(rewritten);
}

std::pair<std::optional<double>, std::optional<double>> parseISO6709(const QString &input)
{
    QString text = input;
    if (text.endsWith(u'/'))
        text.chop(1);
    QStringList pieces;
    QString current;
    for (const QChar c : std::as_const(text)) {
        if ((c == u'+' || c == u'-') && !current.isEmpty()) {
            pieces.append(current);
            current.clear();
        }
        current.append(c);
    }
    if (!current.isEmpty())
        pieces.append(current);
    QList<double> numbers;
    for (const QString &piece : std::as_const(pieces)) {
        if (const auto value = wholeNumber(piece))
            numbers.append(*value);
        if (numbers.size() == 2)
            break;
    }
    std::pair<std::optional<double>, std::optional<double>> result;
    if (!numbers.isEmpty())
        result.first = numbers[0];
    if (numbers.size() > 1)
        result.second = numbers[1];
    return result;
}

VideoCaptureMetadata captureMetadataFromItems(const QList<CaptureMetadataItem> &items)
{
    std::optional<QString> make, model, software, manufacturer;
    std::optional<QDateTime> captureDate;
    std::optional<double> latitude, longitude;
    for (const CaptureMetadataItem &item : items) {
        const QString &id = item.identifier;
        if (id == QLatin1StringView(captureIdentifier::make)) {
            make = item.text;
        } else if (id == QLatin1StringView(captureIdentifier::model)) {
            model = item.text;
        } else if (id == QLatin1StringView(captureIdentifier::software)) {
            software = item.text;
        } else if (id == QLatin1StringView(captureIdentifier::manufacturer)) {
            manufacturer = item.text;
        } else if (id == QLatin1StringView(captureIdentifier::creationDate)) {
            if (item.text)
                captureDate = parseCaptureDate(*item.text);
            else if (item.date)
                captureDate = item.date;
        } else if (id == QLatin1StringView(captureIdentifier::locationISO6709)) {
            if (item.text)
                std::tie(latitude, longitude) = parseISO6709(*item.text);
        }
    }
    return VideoCaptureMetadata({
        .cameraMake = manufacturer ? manufacturer : make,
        .cameraModel = model,
        .software = software,
        .captureDate = captureDate,
        .gpsLatitude = latitude,
        .gpsLongitude = longitude,
    });
}

} // namespace rc
