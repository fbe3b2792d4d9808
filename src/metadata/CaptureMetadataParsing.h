#pragma once

#include "model/VideoMetadata.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace rc {

// The instant of an RFC 3339 date-time without fractional seconds
// ("2023-05-01T12:34:56Z", "...+09:00"); a four-digit zone offset at the very
// end ("+0900") is read as "+09:00". A blank in place of the T, fractional
// seconds or a missing zone give nothing. Thread-safe.
std::optional<QDateTime> parseCaptureDate(const QString &text);

// Latitude and longitude (decimal degrees) of an ISO 6709 text such as
// "+37.5665+126.9780+012.345/". The text is cut before every sign; pieces
// that are not whole numbers are dropped and the next number moves up; a third
// number (the altitude) is ignored. No range test is made.
std::pair<std::optional<double>, std::optional<double>> parseISO6709(const QString &text);

// One metadata item of a video container, named by its identifier (the key
// space, a slash and the key). Either value may be missing.
struct CaptureMetadataItem {
    QString identifier;
    std::optional<QString> text;
    std::optional<QDateTime> date;
};

// The identifiers the capture record reads.
namespace captureIdentifier {
inline constexpr char make[] = "common/make";
inline constexpr char model[] = "common/model";
inline constexpr char software[] = "common/software";
inline constexpr char creationDate[] = "common/creationDate";
inline constexpr char locationISO6709[] = "mdta/com.apple.quicktime.location.ISO6709";
inline constexpr char manufacturer[] = "mdta/com.apple.proapps.manufacturer";
} // namespace captureIdentifier

// The camera, date and place of a video from its items, walked in order: a
// later item with the same identifier replaces an earlier one (also when it
// brings no text), a creation date's text is parsed and only a missing text
// falls back to the instant, and a location without text leaves earlier
// coordinates as they were. The pro-apps manufacturer wins over the make.
VideoCaptureMetadata captureMetadataFromItems(const QList<CaptureMetadataItem> &items);

} // namespace rc
